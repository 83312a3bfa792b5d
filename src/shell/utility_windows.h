// The utility windows as the editor runs them: the calculator, the calendar and the
// quick-reference chart, created once at start-up and opened from the editor's keys and menu.
#pragma once
#include "pc/machine.h"

namespace shell {

class Shell;

// Creation at start-up. On failure the message is written and false returned (start-up then
// reports its own line and ends); a key that cannot be added halts the program.
bool createCalendar(pc::Machine& m, Shell& sh);
bool createCalculator(pc::Machine& m, Shell& sh);
bool createQuickRef(pc::Machine& m, Shell& sh);
// The help topics of the utility windows, once the help window exists.
void registerUtilityHelp(Shell& sh);
void releaseUtilityWindows(pc::Machine& m, Shell& sh);

// Each runs its window until it is closed (Esc), moving it on Alt+M, then removes it.
void runCalculator(pc::Machine& m, Shell& sh);
void runCalendar(pc::Machine& m, Shell& sh);
void runQuickRef(pc::Machine& m, Shell& sh);

}  // namespace shell
