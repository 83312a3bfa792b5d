// The commands 200 and above that the editor's keys hand back to the shell: help, the
// directory list, the recent-files list and the utility windows.
#pragma once
#include <cstdint>

#include "config/commands.h"
#include "pc/machine.h"

namespace shell {

class Shell;

bool isUtilityCommand(uint8_t c);
// The help window on a topic (0: the topic index) until the user leaves it.
void showHelp(pc::Machine& m, Shell& sh, uint16_t topic);
// Runs one of the utility commands 201, 202, 203, 205, 206, 207 and 216.
void runUtilityCommand(pc::Machine& m, Shell& sh, uint8_t command);

// F5: the save question, the "Directory:  " prompt over the directory mask, the directory
// list, and loading the chosen file.
void openThroughDirectoryPrompt(pc::Machine& m, Shell& sh);
// File, Open: the directory list on the mask at once; once a file is chosen, the save
// question; the chosen name goes without its path to the current file name and the
// recent-files list.
void openFromMenu(pc::Machine& m, Shell& sh);
// "Directory:  " on the bottom row, editing the mask in place; false on Esc.
bool directoryPrompt(pc::Machine& m, Shell& sh);
// Asks "File modified. Save it?" when the text is modified and saves on Yes.
enum class SaveAnswer : uint8_t { Saved, NotSaved, Cancelled, Failed };
// A failed save has shown its error and leaves the text modified.
SaveAnswer offerToSave(pc::Machine& m, Shell& sh);
// The save question before the text is left or replaced: true when the text is saved or the
// user chose not to save it; false on Esc or when the save failed, and then the caller keeps
// the user in the text.
bool mayLeaveText(pc::Machine& m, Shell& sh);

}  // namespace shell
