// Finding the executable to patch: the current directory, MORINST's own directory (DOS 3.0
// and later, from the program path after its environment) and each directory of PATH.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace installer {

// The full DOS name of the first place that holds `name`; nullopt when none does.
std::optional<std::string> locateExecutable(pc::Machine& m, std::string_view name);

// The directories of a PATH value in order: empty entries skipped, each ending in '\'.
std::vector<std::string> pathDirectories(std::string_view path);

}  // namespace installer
