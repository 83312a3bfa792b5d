// What `vpc mem` and `vpc dir` print about a PC: its memory map and a directory as DOS
// sees it. Both look at the machine's memory and DOS the way a DOS utility would.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace pc::host {

// The arena chain with owners and sizes, free conventional memory and the EMS pages in use.
std::string memoryReport(Machine& m);

}  // namespace pc::host
