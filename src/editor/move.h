// The moving commands: the cursor and the view go through the text, which none of them changes.
#pragma once
#include <cstdint>

#include "editor/edwin_core.h"

namespace editor {

struct MoveCommands {
    // Carries out command `c` when it is a moving command; false when it is not one.
    static bool command(EdwinCore& e, pc::Machine& m, uint8_t c);

    // One line up or down: the cursor moves, the view scrolls at its edges.
    static void cmdUp(EdwinCore& e);
    static void cmdDown(EdwinCore& e);
    // The view one line up or down, the cursor kept on its row while there are lines.
    static void scrollUp(EdwinCore& e);
    static void scrollDown(EdwinCore& e);
    static void fileTop(EdwinCore& e);
    static void fileEnd(EdwinCore& e);

private:
    static void wordLeft(EdwinCore& e);
    static void wordRight(EdwinCore& e);
};

}  // namespace editor
