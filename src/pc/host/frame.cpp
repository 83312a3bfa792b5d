#include "pc/host/frame.h"

#include <algorithm>
#include <cstring>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/video.h"

namespace pc::host {

namespace {
bool isTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

// A cursor covering half the character cell or more shows as a block.
CursorShape shapeOf(int startLine, int endLine, int charHeight) {
    return (endLine - startLine + 1) * 2 >= charHeight ? CursorShape::Block : CursorShape::Underline;
}
}  // namespace

Far videoPageAddress(Machine& m) {
    BiosData& d = bda(m);
    uint16_t seg = (d.videoMode & 0x7F) == 7 ? 0xB000 : 0xB800;
    return Far(d.pageOffset, seg);
}

void captureFrame(Machine& m, Frame& f) {
    BiosData& d = bda(m);
    uint8_t mode = d.videoMode & 0x7F;
    f.text = isTextMode(mode);
    f.mono = mode == 7;
    f.cols = std::clamp<int>(d.columns ? d.columns : 80, 1, bios::kMaxTextColumns);
    // CGA and MDA BIOSes leave the row count at 0: 25 rows.
    f.rows = d.rowsMinus1 ? d.rowsMinus1 + 1 : 25;
    if (f.rows * f.cols > bios::kMaxTextCells) f.rows = bios::kMaxTextCells / f.cols;
    f.blink = (d.modeSelect & 0x20) != 0;
    f.cells.resize(size_t(f.rows) * size_t(f.cols));

    if (!f.text) {
        std::fill(f.cells.begin(), f.cells.end(), Cell{' ', 0x07});
        f.cursorVisible = false;
        return;
    }
    // Video memory wraps within its window at the segment (32 KB, 64 KB for a screen larger
    // than that) as the adapter's address counter does.
    const Far page = videoPageAddress(m);
    const uint32_t base = uint32_t(page.seg) << 4, bytes = uint32_t(f.cells.size() * 2);
    const uint32_t mask = bytes > 0x8000 ? 0xFFFFu : 0x7FFFu;
    static_assert(sizeof(Cell) == 2, "a cell is the character and attribute bytes");
    if ((page.off & mask) + bytes <= mask + 1) {
        std::memcpy(f.cells.data(), m.mem().ptr(base + (page.off & mask)), bytes);
    } else
        for (size_t i = 0; i < f.cells.size(); ++i) {
            const uint8_t* src = m.mem().ptr(base + ((page.off + uint32_t(i) * 2) & mask));
            f.cells[i] = Cell{src[0], src[1]};
        }

    if (m.find<bios::Bios>()) {
        // The adapter's own cursor registers: what the display shows, even when a program
        // programs the CRTC itself.
        bios::CursorView v = bios::cursorView(m);
        f.cursorVisible = v.visible && v.row.value < f.rows && v.col.value < f.cols;
        f.cursorRow = v.row.value;
        f.cursorCol = v.col.value;
        f.cursorShape = shapeOf(v.startLine, v.endLine, v.charHeight);
        f.blink = bios::blinkEnabled(m);
        return;
    }
    uint16_t pos = d.cursorPos[d.activePage & 7];
    f.cursorRow = pos >> 8;
    f.cursorCol = pos & 0xFF;
    uint8_t startLine = uint8_t(d.cursorShape >> 8), endLine = uint8_t(d.cursorShape & 0xFF);
    // Bits 6-5 of the start line hide the cursor; so does a start below the end line.
    f.cursorVisible =
        !(startLine & 0x60) && (startLine & 0x1F) <= (endLine & 0x1F) && f.cursorRow < f.rows && f.cursorCol < f.cols;
    f.cursorShape = shapeOf(startLine & 0x1F, endLine & 0x1F, 8);  // CGA-style line numbers
}

Frame captureFrame(Machine& m) {
    Frame f;
    captureFrame(m, f);
    return f;
}

}  // namespace pc::host
