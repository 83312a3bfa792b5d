#include "pc/host/frame.h"

#include <algorithm>

#include "pc/bios/bios_data.h"

namespace pc::host {

namespace {
bool isTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }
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
    f.cols = std::clamp<int>(d.columns ? d.columns : 80, 1, 132);
    // CGA and MDA BIOSes leave the row count at 0: 25 rows.
    f.rows = d.rowsMinus1 ? std::clamp<int>(d.rowsMinus1 + 1, 1, 60) : 25;
    f.blink = (d.modeSelect & 0x20) != 0;
    f.cells.resize(size_t(f.rows * f.cols));

    if (!f.text) {
        std::fill(f.cells.begin(), f.cells.end(), Cell{' ', 0x07});
        f.cursorVisible = false;
        return;
    }
    uint32_t start = videoPageAddress(m).linear();
    for (size_t i = 0; i < f.cells.size(); ++i) {
        // Video memory wraps within its 32 KB window as the adapter's address counter does.
        uint32_t lin = (start & ~0x7FFFu) | ((start + uint32_t(i) * 2) & 0x7FFF);
        const uint8_t* src = m.mem().ptr(lin);
        f.cells[i] = Cell{src[0], src[1]};
    }

    uint16_t pos = d.cursorPos[d.activePage & 7];
    f.cursorRow = pos >> 8;
    f.cursorCol = pos & 0xFF;
    uint8_t startLine = uint8_t(d.cursorShape >> 8), endLine = uint8_t(d.cursorShape & 0xFF);
    // Bits 6-5 of the start line hide the cursor; so does a start below the end line.
    f.cursorVisible = !(startLine & 0x60) && (startLine & 0x1F) <= (endLine & 0x1F) &&
                      f.cursorRow < f.rows && f.cursorCol < f.cols;
    f.cursorShape = (startLine & 0x1F) * 2 <= (endLine & 0x1F) ? CursorShape::Block
                                                                 : CursorShape::Underline;
}

Frame captureFrame(Machine& m) {
    Frame f;
    captureFrame(m, f);
    return f;
}

}  // namespace pc::host
