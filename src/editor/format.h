// The formatting commands: word wrap at the right margin, reformatting paragraphs, centring.
#pragma once
#include <cstdint>

#include "editor/edwin_core.h"

namespace editor {

struct FormatCommands {
    // Carries out command `c` when it is a formatting command; false when it is not one.
    static bool command(EdwinCore& e, pc::Machine& m, uint8_t c);

    // Word wrap: the cursor line past the right margin is split at a word, the cursor follows.
    static void wrapLine(EdwinCore& e, pc::Machine& m);

private:
    // Reformats the paragraph at (or after) the cursor; false when memory ran out.
    static bool reformatParagraph(EdwinCore& e, pc::Machine& m);
    static void globalReformat(EdwinCore& e, pc::Machine& m);
    static void centerLine(EdwinCore& e, pc::Machine& m);
};

}  // namespace editor
