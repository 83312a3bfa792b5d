// The editing commands: typing, splitting and joining lines, tabs, deleting and the modes.
#pragma once
#include <cstdint>

#include "editor/edwin_core.h"

namespace editor {

struct EditCommands {
    // Carries out command `c` (`ch`: the character typed) when it is an editing command; false
    // when it is not one.
    static bool command(EdwinCore& e, pc::Machine& m, uint8_t c, uint8_t ch);

private:
    static void typeChar(EdwinCore& e, pc::Machine& m, uint8_t ch);
    static void splitLine(EdwinCore& e, pc::Machine& m, bool moveCursor);
    static void insertTab(EdwinCore& e, pc::Machine& m);
    static void deletePrev(EdwinCore& e, pc::Machine& m);
    static void deleteChar(EdwinCore& e, pc::Machine& m);
    static void deleteWord(EdwinCore& e, pc::Machine& m);
    static void deleteLine(EdwinCore& e, pc::Machine& m);
    // Line l with the line after it appended; false (and told why) when they cannot join.
    static bool joinNext(EdwinCore& e, pc::Machine& m, EdLine* l);
};

}  // namespace editor
