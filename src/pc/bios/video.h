// The text screen as the BIOS data area and the adapter describe it: geometry of the current
// mode, cells of video memory, the cursor the display shows and the blink/intensity choice.
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "pc/types.h"

namespace pc::bios {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    constexpr bool operator==(const Cell&) const = default;
};

constexpr bool isTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

uint8_t currentMode(Machine& m);  // 0040:0049
bool inTextMode(Machine& m);
// B000h in mode 7, A000h in the EGA/VGA graphics modes, B800h otherwise.
Segment videoSegment(Machine& m);
int screenColumns(Machine& m);  // 0040:004A
int screenRows(Machine& m);     // 0040:0084 + 1 (0 there, as CGA/MDA leave it: 25)
int activePage(Machine& m);     // 0040:0062

// Address of a text cell: of the active page (page < 0) or of the given page.
Far cellAddress(Machine& m, Row r, Col c, int page = -1);
Cell readCell(Machine& m, Row r, Col c, int page = -1);
void writeCell(Machine& m, Row r, Col c, Cell cell, int page = -1);

// Attribute bit 7: blink (true) or bright background (false).
bool blinkEnabled(Machine& m);

// The hardware cursor as the display shows it, from the CRTC registers (so programs that
// program the CRTC themselves are shown right). Lines are scan lines of the character cell.
struct CursorView {
    bool visible = false;
    Row row;
    Col col;
    int startLine = 0, endLine = 0;
    int charHeight = 16;
};
CursorView cursorView(Machine& m);

}  // namespace pc::bios
