// The one editor window of the program: its place, colours, option set, keys and hooks.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace editor {
class Edwin;
}

namespace shell {

class Shell;

// Bit the option set carries from start-up on; nothing reads it.
constexpr uint32_t kStartupOptionBit = 0x00040000;

// Creates the editor's command processor (500 bytes for key definitions) and the clipboard.
// Stops the program when the processor cannot be created.
void createEditorKeys(pc::Machine& m, Shell& sh);
// Creates the editor window with its hooks, mouse, key additions and scroll bars. Failures
// stop the program with their messages.
void createEditorWindow(pc::Machine& m, Shell& sh);

// The editor's internal state bits the shell clears: Modified after its own save, and
// NameChanged once the status line took the new name.
void clearModified(editor::Edwin& ed);
bool takeNameChanged(editor::Edwin& ed);

}  // namespace shell
