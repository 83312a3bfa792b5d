// Moving and resizing a window from the keyboard: arrows act at once, Enter ends.
#pragma once
#include "pc/machine.h"
#include "toolkit/command_window.h"

namespace shell {

// Lets the user move w with the arrow keys until Enter (or a processor error). There is no
// cancel: every step takes effect at once. w keeps its own command processor afterwards.
void moveWindow(pc::Machine& m, toolkit::CommandWindow& w);
// The same, resizing: Up/Down one row less/more high, Left/Right one column narrower/wider.
void resizeWindow(pc::Machine& m, toolkit::CommandWindow& w);

}  // namespace shell
