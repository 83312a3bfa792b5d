// The pop-up procedure the resident kernel calls at every accepted hotkey, and the remote
// procedure through which `morva /U` makes the resident copy unload itself.
#pragma once
#include "pc/machine.h"
#include "startup/morva_data.h"

namespace startup {

// Writes both procedures' entries into the image (with the current data segment) and
// returns their far addresses.
pc::Far popupProcedureEntry(pc::Machine& m, MorvaData& d);
pc::Far remoteProcedureEntry(pc::Machine& m, MorvaData& d);

// The pop-up: an 80-column text screen of 25 rows (43/50 rows through the 8x8 font are
// switched to 25 and back), the interrupted program's mouse state kept, the toolkit's mouse
// set up, the editor run; anything else only sounds the bell.
void popUp(pc::Machine& m, MorvaData& d);

}  // namespace startup
