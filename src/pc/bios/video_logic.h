// The video BIOS operations behind INT 10h, without the register packing (internal).
#pragma once
#include <cstdint>
#include <optional>

#include "pc/bios/bios.h"
#include "pc/bios/video.h"

namespace pc::bios {

struct ModeInfo {
    uint8_t mode;
    bool text;
    uint8_t columns;
    uint16_t segment;
    uint8_t modeSelect;   // value for 0040:0065
    uint16_t regenBytes;  // graphics modes: video memory of one screen
};
// The mode as the adapter supports it, or nullptr.
const ModeInfo* findMode(uint8_t mode, VideoAdapter a);

VideoHardware& videoHw(Machine& m);
bool isEgaOrVga(Machine& m);

// AH=00h. Bit 7 of `al` keeps video memory (EGA/VGA).
void setVideoMode(Machine& m, uint8_t al);
// AH=11h AL=1xh: a ROM font of `height` scan lines, rows recalculated. False if unsupported.
bool loadFontRecalc(Machine& m, int height);
void setCursorShape(Machine& m, uint16_t cx);                // AH=01h
void setCursorPosition(Machine& m, int page, Row r, Col c);  // AH=02h
Row cursorRow(Machine& m, int page);
Col cursorCol(Machine& m, int page);
void selectPage(Machine& m, int page);  // AH=05h
int pageCount(Machine& m);
void setBlink(Machine& m, bool blink);  // AH=10h AL=03h

// The CRTC registers after a change of the BIOS data (cursor shape, position, page start).
void programCursorShape(Machine& m);
void programCursorPosition(Machine& m);
void installVideoPorts(Machine& m);

// Text output (video_text.cpp); all act on the given page.
struct Rect {
    Row top;
    Col left;
    Row bottom;
    Col right;
};
void scrollWindow(Machine& m, int page, Rect r, int lines, uint8_t attr, bool up);
void writeAtCursor(Machine& m, int page, uint8_t ch, std::optional<uint8_t> attr, int count);
Cell readAtCursor(Machine& m, int page);
// One character of console output: BEL, BS, LF and CR act, others are written (in `attr`,
// or keeping the cell's attribute), the cursor advances, wraps and scrolls the page.
void putChar(Machine& m, int page, uint8_t ch, std::optional<uint8_t> attr);

}  // namespace pc::bios
