// Booting DOS: its data, vectors, INT 21h functions, memory arena and the first process.
#pragma once
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::dos {

// Installs the kernel: DOS data, INT 20h-2Fh, the INT 21h functions of the kernel and an
// empty memory arena up to the top of conventional memory (BIOS data 0040:0013).
void install(Machine& m, const Settings& s);

// Creates the command interpreter's process (the first PSP, its own parent, with the
// master environment) and makes it current. The last step of booting, after the file
// system has set its process hooks.
void startCommandInterpreter(Machine& m);

}  // namespace pc::dos
