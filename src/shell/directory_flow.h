// The directory list as the editor uses it: list a mask, let the user retrieve a file.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "toolkit/counted_string.h"

namespace shell {

class Shell;

// Creates the directory list at start-up; 0 or the toolkit's status (the program then ends).
uint16_t createDirectoryList(pc::Machine& m, Shell& sh);
void releaseDirectoryList(pc::Machine& m, Shell& sh);
// Lists `mask` (upper-cased, hidden and system files included) until the user retrieves a
// file (true, its full path in upper case in `path`) or leaves with Esc (false). The list is
// removed from the screen afterwards.
bool chooseFile(pc::Machine& m, Shell& sh, std::string_view mask, toolkit::CountedString<79>& path);

}  // namespace shell
