// The programs the host side gives the PC's DOS: the command interpreter (the user's shell
// in a pseudo-terminal) and the key viewer behind `vpc keys`.
#pragma once
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::host {

constexpr const char* kShellProgramFile = "COMMAND.COM";
constexpr const char* kKeyViewerFile = "VPCKEYS.COM";

// Registers both under their program file names (DOS must be installed).
void registerHostPrograms(Machine& m, const Settings& s);

}  // namespace pc::host
