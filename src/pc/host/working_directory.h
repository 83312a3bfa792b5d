// The PC's current drive and directory and the host's working directories: entering a host
// directory as a DOS program would, and finding the directory of the program a pty's user
// is working in.
#pragma once
#include <sys/types.h>

#include <string>

#include "pc/machine.h"

namespace pc::host {

// Makes a host directory the PC's current drive and directory (INT 21h 0Eh and 3Bh); false
// when no drive reaches it or DOS refuses it.
bool enterHostDirectory(Machine& m, const std::string& hostDir);

// The PC's current drive and directory in DOS form ("C:\HOME\ME").
std::string dosCurrentDirectory(Machine& m);

// The working directory of the pty's foreground process group (its leader), else of
// `fallback` (the shell); empty when neither can be read.
std::string foregroundDirectory(int ptyMaster, pid_t fallback);

}  // namespace pc::host
