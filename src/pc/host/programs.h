// The programs the host side gives the PC's DOS: the command interpreter (the user's shell
// in a pseudo-terminal) and the key viewer behind `vpc keys`, both built into the PC; and
// the DOS path under which a host executable (a program file of this system) is run.
#pragma once
#include <optional>
#include <string>

#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::host {

constexpr const char* kShellProgramFile = "COMMAND.COM";
constexpr const char* kKeyViewerFile = "VPCKEYS.COM";
// Where the key viewer runs from (it exists only in the program registry).
constexpr const char* kKeyViewerPath = "C:\\VPCKEYS.COM";

// Registers both as built-in programs under their file names (DOS must be installed).
void registerHostPrograms(Machine& m, const Settings& s);

// The DOS path a host executable runs under: its directory's DOS form and its upper-case
// name, with ".EXE" when it has no extension (DOS finds NAME.EXE for a host file NAME).
// nullopt when no drive of the PC reaches its directory.
std::optional<std::string> dosProgramPath(Machine& m, const std::string& hostPath);

// This process's own executable file, as the host names it.
std::string ownExecutable();

}  // namespace pc::host
