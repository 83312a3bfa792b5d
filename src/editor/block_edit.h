// Changing the marked block in place: moving it to the cursor, deleting it, changing its
// letters' case and indenting or unindenting its lines.
#pragma once
#include <cstdint>

#include "editor/edwin_core.h"

namespace editor {

struct BlockEdits {
    static void moveBlock(EdwinCore& e, pc::Machine& m);
    static void deleteBlock(EdwinCore& e, pc::Machine& m);
    // Upper, lower or toggled case (by `command`), over the block when the cursor is in it,
    // else the character at the cursor.
    static void changeCase(EdwinCore& e, pc::Machine& m, uint8_t command);
    static void indentBlock(EdwinCore& e, pc::Machine& m, bool indent);
};

}  // namespace editor
