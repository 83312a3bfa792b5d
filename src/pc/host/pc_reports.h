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

// The directory, pattern or file `path` names (a DOS path, or an absolute host path inside a
// drive; empty: the current directory): 8.3 names, the host names behind aliases,
// attributes, sizes, dates. nullopt with `error` set when DOS cannot list it.
std::optional<std::string> directoryReport(Machine& m, const std::string& path, std::string& error);

}  // namespace pc::host
