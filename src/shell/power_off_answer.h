// MORVA's answer to the PC's power-off notice (INT 65h): the save question while a terminal
// is there, the recovery file when nobody can be asked.
#pragma once
#include <string_view>

#include "pc/machine.h"

namespace shell {

class Shell;

// MORVA's answer to the PC's power-off notice for the shell `sh` (its data segment current, its
// image in memory, the editor window created). Unmodified text: nothing. With a terminal: asks
// "File modified. Save it?" — Yes saves under the current name (a failed save shows its error
// and asks again with the file-name prompt), No discards, Esc keeps the PC on. Without a
// terminal: writes the recovery file. Returns true when the user chose to keep the PC on.
// The question is asked over whatever is on screen, inside whatever wait the notice came in:
// on Esc the bottom row, the cursor and the active window are as they were. When the notice's
// time runs out during the question (a kill came meanwhile) the recovery file is written on
// the way out. A recovery file that could be written nowhere (not even at home) leaves
// sh.unkeptAtPowerOff set: the text is then only in memory.
bool answerPowerOff(pc::Machine& m, Shell& sh, bool terminal);

// Leaves a line for the host terminal, written once the PC has gone off and given the
// terminal back (INT 65h function 01h).
void leavePowerOffWords(pc::Machine& m, Shell& sh, std::string_view line);

}  // namespace shell
