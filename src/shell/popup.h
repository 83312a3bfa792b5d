// The editor part of every pop-up: the saved screen, the first load, the command loop and
// what the shell does with the commands the loop hands back.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace shell {

class Shell;

// Runs the editor once, from showing the screen-saving window to giving the screen back:
// showEditor, runEditor and hideEditor in turn.
void popUpEditor(pc::Machine& m, Shell& sh);
// The screen-saving window, the first load, the editor and its menu bar on screen.
void showEditor(pc::Machine& m, Shell& sh);
// The editor's command loop, until the user leaves.
void runEditor(pc::Machine& m, Shell& sh);
// The editor off the screen: the screen as the interrupted program left it.
void hideEditor(pc::Machine& m, Shell& sh);
// The menu item whose pull-down a menu command (209-215, 217) opens; -1 for others.
int pullDownItemFor(uint8_t command);

}  // namespace shell
