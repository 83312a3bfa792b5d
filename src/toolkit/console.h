// The console: the programs' plain text output, written at the cursor in the current text
// attribute through video memory and the BIOS cursor, scrolling at the bottom.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace toolkit {

// Attributes of normal and high-intensity console text (defaults 0x07 and 0x0F).
void setConsoleAttrs(pc::Machine& m, uint8_t normal, uint8_t high);
void highVideo(pc::Machine& m);
void normalVideo(pc::Machine& m);
uint8_t consoleAttr(pc::Machine& m);

// Writes text at the cursor: CR, LF, BS and BEL act, other bytes are drawn; wraps at the
// right edge and scrolls the whole screen at the bottom.
void consoleWrite(pc::Machine& m, std::string_view s);
void consoleWriteLine(pc::Machine& m, std::string_view s);
void clearScreen(pc::Machine& m);
// Blanks the line from the cursor to the right edge; the cursor stays.
void clearToEndOfLine(pc::Machine& m);

}  // namespace toolkit
