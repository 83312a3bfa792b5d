// MORVA run once answers the PC's power-off notice while its editor runs: INT 65h hooked by a
// code entry in the data segment, which gives every notice to shell::answerPowerOff (BL bit 0
// the terminal flag), sets BH bit 0 when the user keeps the PC on, and chains.
#pragma once
#include "pc/machine.h"
#include "pc/vector_hook.h"
#include "startup/morva_data.h"

namespace startup {

// The hook for as long as the returned object lives (the editor's run).
pc::ScopedVectorHook hookPowerOffWhileRunning(pc::Machine& m, MorvaData& d);

// A console line naming the recovery files in the current directory (nothing when there are
// none), for the start-up lines of every road that shows the editor.
void announceRecoveryFiles(pc::Machine& m, MorvaData& d);

}  // namespace startup
