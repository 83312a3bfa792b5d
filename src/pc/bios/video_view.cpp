// The screen geometry and cells as other parts (the host display, the toolkit) see them.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/video.h"
#include "pc/bios/video_logic.h"

namespace pc::bios {

uint8_t currentMode(Machine& m) { return bda(m).videoMode; }

bool inTextMode(Machine& m) { return isTextMode(currentMode(m)); }

Segment videoSegment(Machine& m) {
    uint8_t mode = currentMode(m);
    if (mode == 7) return Segment(0xB000);
    // Looked up as for a VGA, whatever adapter is fitted, because that accepts every mode in the
    // table. A mode without a row falls back to B800h.
    const ModeInfo* mi = findMode(mode, VideoAdapter::Vga);
    return Segment(mi ? mi->segment : 0xB800);
}

int screenColumns(Machine& m) {
    uint16_t c = bda(m).columns;
    // Never 0, which the divisions by the column count in cursorView and writeAtCursor rely on.
    return c ? c : 80;
}

int screenRows(Machine& m) {
    uint8_t r = bda(m).rowsMinus1;
    return r ? r + 1 : 25;
}

int activePage(Machine& m) { return bda(m).activePage & 7; }

Far cellAddress(Machine& m, Row r, Col c, int page) {
    const BiosData& d = bda(m);
    // The active page uses the stored offset, a numbered page its multiple of the page size. On
    // page 1 of 80x25, row 2, column 5 is 1000h + 165 * 2 = 114Ah.
    uint32_t start = page < 0 ? d.pageOffset : uint32_t(page & 7) * d.pageSize;
    uint32_t off = start + uint32_t(r.value * screenColumns(m) + c.value) * 2;
    return Far(uint16_t(off), videoSegment(m).value);
}

Cell readCell(Machine& m, Row r, Col c, int page) {
    Far a = cellAddress(m, r, c, page);
    return Cell{m.mem().read8(a), m.mem().read8(a + 1)};
}

void writeCell(Machine& m, Row r, Col c, Cell cell, int page) {
    Far a = cellAddress(m, r, c, page);
    m.mem().write8(a, cell.ch);
    m.mem().write8(a + 1, cell.attr);
}

bool blinkEnabled(Machine& m) {
    if (Bios* b = m.find<Bios>()) return b->video.blink;
    return bda(m).modeSelect & 0x20;
}

// Without an installed BIOS or outside text modes the default view is returned, with visible
// false.
CursorView cursorView(Machine& m) {
    CursorView v;
    Bios* b = m.find<Bios>();
    if (!b || !inTextMode(m)) return v;
    const VideoHardware& hw = b->video;
    const BiosData& d = bda(m);
    bool egaVga = hw.adapter == VideoAdapter::Ega || hw.adapter == VideoAdapter::Vga;
    v.charHeight = egaVga && d.charHeight ? d.charHeight : hw.adapter == VideoAdapter::Cga ? 8 : 14;
    uint8_t start = hw.crtc[0x0A], end = hw.crtc[0x0B];
    v.startLine = start & 0x1F;
    v.endLine = end & 0x1F;
    // On EGA/VGA either of bits 5 and 6 hides the cursor; on CGA and MDA only bit 5 set with bit 6
    // clear does.
    bool hidden = egaVga ? (start & 0x60) != 0 : (start & 0x60) == 0x20;
    if (hw.adapter == VideoAdapter::Vga && v.startLine > v.endLine) hidden = true;
    if (v.startLine >= v.charHeight) hidden = true;
    int cols = screenColumns(m);
    // Both registers count from the start of video memory, so the difference is the cell on the
    // shown page: 2213 - 2048 = 165, which is row 2, column 5. A cursor before the page start
    // gives a negative number and is not visible.
    int cell = ((hw.crtc[0x0E] << 8) | hw.crtc[0x0F]) - ((hw.crtc[0x0C] << 8) | hw.crtc[0x0D]);
    v.row = Row(cell / cols);
    v.col = Col(cell % cols);
    v.visible = !hidden && cell >= 0 && v.row.value < screenRows(m);
    return v;
}

}  // namespace pc::bios
