// MORINST's full-screen shell: the screen and command processors set up, the main menu,
// the main loop and saving the working copies into the executable.
#pragma once
#include "installer/morinst_data.h"
#include "pc/machine.h"

namespace installer {

// Main menu item keys.
namespace item {
constexpr uint16_t Calculator = 1, Calendar = 2, Editor = 3, QuickRef = 4;
constexpr uint16_t Colors = 6, Options = 7, Quit = 8;
}  // namespace item

// Runs the shell from setting up the screen to the end; returns the exit code.
int runMainShell(pc::Machine& m, MorinstData& d);

// Asks "Save changes to disk?" and on yes writes the six working copies at their positions
// and closes the file (today's date, the time of day it had). False when the program must go
// on: the file had changed since it was read (nothing is saved, the edits stay; the next save
// asks kSaveOverQuestion and writes over the file as it now is), or it cannot be opened again.
bool save(pc::Machine& m, MorinstData& d);
constexpr char kSaveOverQuestion[] = "MORVA.EXE has changed. Save over it?";

// A command processor over one of MORVA's shipped tables that MORINST reads keys with,
// with the mouse when one is used and MORINST's error procedure; nullptr when memory is short.
toolkit::CommandProcessor* makeProcessor(pc::Machine& m, config::BlockId table);
// Creates a window's frame look: MORINST's frame characters.
void useOwnFrame(toolkit::CommandWindow& w);

}  // namespace installer
