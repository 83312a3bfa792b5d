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

// Text screen sizes beyond the modes' own: a VGA's 80-column colour text screen (modes 2
// and 3) can be made any size from 80x24 up to 255 columns by 255 rows of at most 32640
// cells. Its cells start at B800:0000 whatever the size; a screen of more than 16384 cells
// goes on past BFFFFh, so one segment reaches all of it (this PC's video memory spans
// B8000h-C7FFFh, its video ROM tables lie above that). A mode set gives the mode's own size.
struct TextSize {
    int columns = 80, rows = 25;
    constexpr bool operator==(const TextSize&) const = default;
};
constexpr int kMinTextColumns = 80, kMinTextRows = 24;
constexpr int kMaxTextColumns = 255, kMaxTextRows = 255, kMaxTextCells = 32640;
// The size the PC shows for a display of `want`: at least the smallest, columns and then rows
// cut to the limits.
TextSize supportedTextSize(TextSize want);
// The size of the display the PC's screen is shown on (the host terminal; 80x25 until the
// host says), as the text-size service (INT 10h AH=E0h) reports it; stored, nothing redrawn.
void setDisplaySize(Machine& m, TextSize s);
TextSize displaySize(Machine& m);
// Makes the current text screen `s`, keeping video memory and page 0 active; false when the
// screen is no 80-column colour text mode with the 16-line VGA font or `s` is not supported.
bool setTextSize(Machine& m, TextSize s);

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
