// The one way out of a program on a fatal error. The program writes its exit routine as a
// code entry and names it here; every fatal stop of the toolkit, the editor and the shell
// goes through it. While the program pops up over another one, the resident kernel points
// it at its own return point, so a fatal error never unwinds the interrupted program.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace toolkit {

// The current instance's exit routine (0:0 when it has none).
pc::Far exitRoutine(pc::Machine& m);
void setExitRoutine(pc::Machine& m, pc::Far routine);

// Ends the program with return code `code` through its exit routine, called with AH = 4Ch
// and AL = code; without a routine, through INT 21h 4Ch. Does not return.
[[noreturn]] void exitProgram(pc::Machine& m, uint8_t code);

}  // namespace toolkit
