// MORVA's exit routine: the one place a fatal error ends the program. Its code sits in the
// data segment (MorvaData::exitCode) and the toolkit's exit routine names it, so the
// toolkit, the editor and the shell reach it through toolkit::exitProgram.
#pragma once
#include "pc/machine.h"
#include "startup/morva_data.h"

namespace startup {

// Writes the routine's entry into `d` and makes it the instance's exit routine.
void installExitRoutine(pc::Machine& m, MorvaData& d);

}  // namespace startup
