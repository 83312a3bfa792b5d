// The title line (row 1) with the file being patched on row 3, the prompt line (the bottom row) of MORINST's screen,
// and the messages and yes/no questions shown on the prompt line. Both lines use pair 15 of MORINST's own colour set.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "toolkit/command_window.h"

namespace installer {

constexpr char kTitle[] = "MORVA Installation Program 2.01";

uint8_t promptAttr(pc::Machine& m);
// The title, and under it the full name of the file being patched.
void drawTitle(pc::Machine& m, std::string_view target);
// Clears the prompt line and writes `text` centred on it.
void showPrompt(pc::Machine& m, std::string_view text);
// Shows `text` + ". Press any key...", beeps and waits for a key or a mouse button, then
// puts back what the prompt line held.
void showMessage(pc::Machine& m, std::string_view text);
// Asks `question` + " [Y]" (or " [N]"): Y yes, N or Esc no, Enter or a left click the
// default; every other key is ignored.
bool askYesNo(pc::Machine& m, std::string_view question, bool defaultYes);
// The error procedure of MORINST's windows: the toolkit's text as a message, or
// "Internal error " and the number when it gives none.
void reportToolkitError(pc::Machine& m, toolkit::CommandWindow* owner, uint16_t code, std::string_view message);
// The message shown when an editor's window cannot be created.
constexpr char kNoMemory[] = "Insufficient memory";

}  // namespace installer
