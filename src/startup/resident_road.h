// The resident road (checks, hotkey, banner, going resident) and the unload road of start-up.
#pragma once
#include "pc/dos/program.h"
#include "pc/machine.h"
#include "startup/morva_data.h"

namespace startup {

// From the check of the resident program in front of the timer to going resident; returns
// the exit code when the program does not stay resident.
int residentRoad(pc::Machine& m, MorvaData& d, pc::dos::ProgramContext& ctx);
// `morva /U`: this instance's handlers removed, the resident copy asked to unload itself.
int unloadRoad(pc::Machine& m, pc::dos::ProgramContext& ctx);

}  // namespace startup
