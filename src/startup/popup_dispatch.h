// The pop-up procedure the resident kernel calls at every accepted hotkey, the remote
// procedure through which `morva /U` makes the resident copy unload itself, and the power-off
// procedure the kernel calls when the PC raises its power-off notice.
#pragma once
#include "pc/machine.h"
#include "startup/morva_data.h"

namespace startup {

// Writes both procedures' entries into the image (with the current data segment) and
// returns their far addresses.
pc::Far popupProcedureEntry(pc::Machine& m, MorvaData& d);
pc::Far remoteProcedureEntry(pc::Machine& m, MorvaData& d);
pc::Far powerOffProcedureEntry(pc::Machine& m, MorvaData& d);

// The pop-up: an 80-column text screen of 25 rows (43/50 rows through the 8x8 font are
// switched to 25 and back), the interrupted program's mouse state kept, the toolkit's mouse
// set up, the editor run; anything else only sounds the bell.
void popUp(pc::Machine& m, MorvaData& d);

// The resident copy's answer to the power-off notice, with its image in; true: keep the PC
// on. `editorUp`: the notice came inside a pop-up, with the editor on screen, and is answered
// there. Otherwise an unmodified text gets nothing; without a terminal the answer is given with
// nothing drawn; with one the editor pops up as on the hotkey and the question is asked over
// the text (a screen the editor cannot use gets the answer without a terminal instead), and
// after Esc the editor runs until the user leaves.
bool answerPowerOff(pc::Machine& m, MorvaData& d, bool terminal, bool editorUp);

}  // namespace startup
