// Video modes, fonts, pages, cursor shape and position, and the CRTC they program.
#include <algorithm>

#include "pc/bios/bios_data.h"
#include "pc/bios/video_logic.h"

namespace pc::bios {

namespace {
// Text modes leave regenBytes at 0, because setVideoMode works out their page size from the
// columns and the rows the raster allows.
constexpr ModeInfo kModes[] = {
    {0x00, true, 40, 0xB800, 0x2C, 0},       {0x01, true, 40, 0xB800, 0x28, 0},
    {0x02, true, 80, 0xB800, 0x2D, 0},       {0x03, true, 80, 0xB800, 0x29, 0},
    {0x04, false, 40, 0xB800, 0x2A, 0x4000}, {0x05, false, 40, 0xB800, 0x2E, 0x4000},
    {0x06, false, 80, 0xB800, 0x1E, 0x4000}, {0x07, true, 80, 0xB000, 0x29, 0},
    {0x0D, false, 40, 0xA000, 0x29, 0x2000}, {0x0E, false, 80, 0xA000, 0x29, 0x4000},
    {0x0F, false, 80, 0xA000, 0x29, 0x8000}, {0x10, false, 80, 0xA000, 0x29, 0x8000},
    {0x11, false, 80, 0xA000, 0x29, 0xA000}, {0x12, false, 80, 0xA000, 0x29, 0xA000},
    {0x13, false, 40, 0xA000, 0x29, 0xFA00},
};

constexpr uint8_t kDefaultPalette[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                         0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

bool supports(VideoAdapter a, uint8_t mode) {
    switch (a) {
    case VideoAdapter::Cga: return mode <= 6;
    case VideoAdapter::Mda: return mode == 7;
    case VideoAdapter::Ega: return mode <= 7 || (mode >= 0x0D && mode <= 0x10);
    // Numbers missing from kModes, such as 08h, pass here and are turned down by the search in
    // findMode.
    case VideoAdapter::Vga: return true;
    }
    return false;
}

struct Raster {
    int lines;
    int charHeight;
};

Raster rasterFor(const VideoHardware& hw, const ModeInfo& mi) {
    switch (hw.adapter) {
    case VideoAdapter::Cga: return {200, 8};
    case VideoAdapter::Mda: return {350, 14};
    case VideoAdapter::Ega:
        if (mi.text || mi.mode == 0x0F || mi.mode == 0x10) return {350, 14};
        return {200, 8};
    case VideoAdapter::Vga: break;
    }
    if (mi.text) {
        int lines = hw.selectedScanLines;
        if (mi.mode == 7 && lines == 200) lines = 350;  // no 200-line mono text
        // Each scan line count gets the font that makes 25 rows: 400/16, 350/14 and 200/8.
        return {lines, lines == 400 ? 16 : lines == 350 ? 14 : 8};
    }
    if (mi.mode == 0x11 || mi.mode == 0x12) return {480, 16};
    if (mi.mode == 0x0F || mi.mode == 0x10) return {350, 14};
    return {200, 8};
}

// Rounds up to a multiple of 256 bytes: 80x25 needs 4000 and gets 4096. The largest screen, 32640
// cells, takes exactly 65280 bytes and still fits 16 bits.
uint16_t textPageBytes(int columns, int rows) { return uint16_t((columns * rows * 2 + 0xFF) & ~0xFF); }

// Text memory the adapter has at its segment: a text screen of more than 32 KB has the whole
// 64 KB of segment B800h (setTextSize).
int textWindowBytes(VideoAdapter a, int pageBytes = 0) {
    switch (a) {
    case VideoAdapter::Mda: return 0x1000;
    case VideoAdapter::Cga: return 0x4000;
    default: return pageBytes > 0x8000 ? 0x10000 : 0x8000;
    }
}

void clearVideoMemory(Machine& m, const ModeInfo& mi) {
    uint32_t base = uint32_t(mi.segment) << 4;
    if (!mi.text) {
        m.mem().fill(base, 0, mi.segment == 0xA000 ? 0x10000 : 0x4000);
        return;
    }
    int bytes = textWindowBytes(videoHw(m).adapter);
    // Each word is a space with attribute 07h; the character is the low byte and so comes first in
    // memory.
    for (int i = 0; i < bytes; i += 2) m.mem().write16(Far(uint16_t(i), mi.segment), 0x0720);
}

// EGA/VGA cursor emulation: a shape given for an 8-line CGA cell is scaled to the font.
uint16_t emulatedShape(uint16_t cx, int height) {
    int start = cx >> 8, end = cx & 0xFF;
    // A shape passes unchanged when the cell has no more than 8 lines, when bits 5 or 6 of the
    // start are set (they carry no line number), or when a line above 7 shows it was not meant for
    // a CGA cell.
    if (height <= 8 || (start & 0x60) || start > 7 || end > 7) return cx;
    // The usual underline stays two lines thick at the bottom: in a 16-line cell it becomes 14-15,
    // where plain scaling would give 12-15.
    if (start == 6 && end == 7) return uint16_t((height - 2) << 8 | (height - 1));
    // The end is scaled from the line after it, so a full block stays full: 0-7 becomes 0-15 in a
    // 16-line cell.
    int s = start * height / 8, e = (end + 1) * height / 8 - 1;
    return uint16_t(s << 8 | e);
}

void setCrtcWord(VideoHardware& hw, int highReg, uint16_t v) {
    hw.crtc[size_t(highReg)] = uint8_t(v >> 8);
    hw.crtc[size_t(highReg) + 1] = uint8_t(v);
}
}  // namespace

const ModeInfo* findMode(uint8_t mode, VideoAdapter a) {
    if (!supports(a, mode)) return nullptr;
    for (const ModeInfo& mi : kModes)
        if (mi.mode == mode) return &mi;
    return nullptr;
}

VideoHardware& videoHw(Machine& m) { return m.component<Bios>().video; }

bool isEgaOrVga(Machine& m) {
    VideoAdapter a = videoHw(m).adapter;
    return a == VideoAdapter::Ega || a == VideoAdapter::Vga;
}

void setVideoMode(Machine& m, uint8_t al) {
    VideoHardware& hw = videoHw(m);
    uint8_t mode = al & 0x7F;
    bool keep = (al & 0x80) && isEgaOrVga(m);
    const ModeInfo* mi = findMode(mode, hw.adapter);
    // An unsupported mode returns before anything is written, so the current screen stays intact.
    if (!mi) return;
    Raster rs = rasterFor(hw, *mi);
    int rows = rs.lines / rs.charHeight;
    hw.scanLines = rs.lines;

    BiosData& d = bda(m);
    d.videoMode = mode;
    d.columns = mi->columns;
    d.pageSize = mi->text ? textPageBytes(mi->columns, rows) : mi->regenBytes;
    d.pageOffset = 0;
    d.activePage = 0;
    std::fill(std::begin(d.cursorPos), std::end(d.cursorPos), uint16_t(0));
    d.crtcPort = mode == 7 ? 0x3B4 : 0x3D4;
    d.modeSelect = mi->modeSelect;
    d.palette = mode == 6 ? 0x3F : 0x30;
    // 0607h is meant for an 8-line cell and is scaled by programCursorShape. 0B0Ch already fits
    // the 14-line mono cell, and emulatedShape leaves it alone because its start is above 7.
    d.cursorShape = (mode == 7 && rs.charHeight == 14) ? 0x0B0C : 0x0607;
    if (isEgaOrVga(m)) {
        d.rowsMinus1 = uint8_t(rows - 1);
        d.charHeight = uint16_t(rs.charHeight);
        // Bits 7 and 1 are rebuilt for this mode (memory kept, mono). The others survive, among
        // them bit 0, which programCursorShape reads.
        d.egaControl = uint8_t((d.egaControl & 0x7D) | (keep ? 0x80 : 0) | (mode == 7 ? 0x02 : 0));
    }
    hw.blink = true;
    std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), hw.palette.begin());
    setCrtcWord(hw, 0x0C, 0);
    // The CRTC calls read the character height, columns, page offset and cursor positions from the
    // data area, so they must follow the assignments above.
    programCursorShape(m);
    programCursorPosition(m);
    if (!keep) clearVideoMemory(m, *mi);
}

bool loadFontRecalc(Machine& m, int height) {
    VideoHardware& hw = videoHw(m);
    if (!isEgaOrVga(m) || !inTextMode(m) || height < 1 || height > 32) return false;
    int rows = hw.scanLines / height;
    // A 400-line screen at height 8 gives 50 rows. After setTextSize the screen may be large:
    // 255x100 would become 200 rows, or 51000 cells, and is refused before any field changes.
    if (rows < 1 || rows > kMaxTextRows || rows * screenColumns(m) > kMaxTextCells) return false;
    BiosData& d = bda(m);
    d.rowsMinus1 = uint8_t(rows - 1);
    d.charHeight = uint16_t(height);
    d.pageSize = textPageBytes(d.columns, rows);
    programCursorShape(m);
    return true;
}

TextSize supportedTextSize(TextSize want) {
    TextSize s;
    s.columns = std::clamp(want.columns, kMinTextColumns, kMaxTextColumns);
    // The row limit depends on the columns already chosen: 255 columns allow 128 rows, 200 allow
    // 163, and 80 are held to 255. It never falls below the minimum of 24, so the clamp's bounds
    // stay in order.
    s.rows = std::clamp(want.rows, kMinTextRows, std::min(kMaxTextRows, kMaxTextCells / s.columns));
    return s;
}

void setDisplaySize(Machine& m, TextSize s) { videoHw(m).display = supportedTextSize(s); }

TextSize displaySize(Machine& m) { return videoHw(m).display; }

bool setTextSize(Machine& m, TextSize s) {
    VideoHardware& hw = videoHw(m);
    BiosData& d = bda(m);
    uint8_t mode = d.videoMode & 0x7F;
    if (hw.adapter != VideoAdapter::Vga || (mode != 2 && mode != 3) || d.charHeight != 16) return false;
    // A size out of range is refused here, not cut to fit; callers can pass it through
    // supportedTextSize first.
    if (supportedTextSize(s) != s) return false;
    d.columns = uint16_t(s.columns);
    d.rowsMinus1 = uint8_t(s.rows - 1);
    d.pageSize = textPageBytes(s.columns, s.rows);
    d.pageOffset = 0;
    d.activePage = 0;
    for (uint16_t& pos : d.cursorPos) {
        // Saved cursors are pulled inside the new screen: row 59 becomes 24 when the screen
        // shrinks to 25 rows.
        int row = std::min(pos >> 8, s.rows - 1), col = std::min(pos & 0xFF, s.columns - 1);
        pos = uint16_t(row << 8 | col);
    }
    // loadFontRecalc divides this by the font height, so it has to follow the new row count.
    hw.scanLines = s.rows * 16;
    setCrtcWord(hw, 0x0C, 0);
    programCursorPosition(m);
    return true;
}

void setCursorShape(Machine& m, uint16_t cx) {
    bda(m).cursorShape = cx;
    programCursorShape(m);
}

void programCursorShape(Machine& m) {
    VideoHardware& hw = videoHw(m);
    const BiosData& d = bda(m);
    uint16_t shape = d.cursorShape;
    bool emulate = isEgaOrVga(m) && !(d.egaControl & 0x01);
    if (emulate) shape = emulatedShape(shape, d.charHeight);
    hw.crtc[0x0A] = uint8_t(shape >> 8);
    hw.crtc[0x0B] = uint8_t(shape);
}

void setCursorPosition(Machine& m, int page, Row r, Col c) {
    if (page < 0 || page > 7) return;
    BiosData& d = bda(m);
    d.cursorPos[page] = uint16_t((uint8_t(r.value) << 8) | uint8_t(c.value));
    // For another page the position is only stored; selectPage programs it when that page is
    // shown.
    if (page == d.activePage) programCursorPosition(m);
}

Row cursorRow(Machine& m, int page) { return Row(bda(m).cursorPos[page & 7] >> 8); }
Col cursorCol(Machine& m, int page) { return Col(bda(m).cursorPos[page & 7] & 0xFF); }

void programCursorPosition(Machine& m) {
    const BiosData& d = bda(m);
    int page = d.activePage & 7;
    // The CRTC counts cells, not bytes, from the start of video memory. On page 1 of an 80x25
    // screen, row 2 and column 5 give 2048 + 160 + 5 = 2213.
    int cell = d.pageOffset / 2 + cursorRow(m, page).value * screenColumns(m) + cursorCol(m, page).value;
    setCrtcWord(videoHw(m), 0x0E, uint16_t(cell));
}

int pageCount(Machine& m) {
    const BiosData& d = bda(m);
    if (!inTextMode(m) || d.pageSize == 0) return 1;
    // 80x25 on a VGA gives 32768 / 4096 = 8 pages, on a CGA 4. 40x25 would give 16 but is cut to
    // 8, the number of pages whose cursor is addressed.
    int n = textWindowBytes(videoHw(m).adapter, d.pageSize) / d.pageSize;
    return std::clamp(n, 1, 8);
}

void selectPage(Machine& m, int page) {
    if (page < 0 || page >= pageCount(m)) return;
    BiosData& d = bda(m);
    d.activePage = uint8_t(page);
    // The offset must be set before programCursorPosition, which adds it to the cursor's cell.
    d.pageOffset = uint16_t(page * d.pageSize);
    setCrtcWord(videoHw(m), 0x0C, uint16_t(d.pageOffset / 2));
    programCursorPosition(m);
}

void setBlink(Machine& m, bool blink) {
    videoHw(m).blink = blink;
    BiosData& d = bda(m);
    // Bit 5 of the data area's copy follows the adapter's blink state, so both must change
    // together.
    d.modeSelect = uint8_t(blink ? (d.modeSelect | 0x20) : (d.modeSelect & ~0x20));
}

void installVideoPorts(Machine& m) {
    // The mono and colour port pairs reach the same index and registers, so either works in any
    // mode.
    for (uint16_t base : {uint16_t(0x3B4), uint16_t(0x3D4)}) {
        m.setPort(
            base, [](Machine& mm) { return videoHw(mm).crtcIndex; },
            [](Machine& mm, uint8_t v) { videoHw(mm).crtcIndex = v; });
        m.setPort(
            uint16_t(base + 1),
            [](Machine& mm) {
                VideoHardware& hw = videoHw(mm);
                // An index beyond the register file reads as FFh, and writes to it are dropped.
                return hw.crtcIndex < hw.crtc.size() ? hw.crtc[hw.crtcIndex] : uint8_t(0xFF);
            },
            [](Machine& mm, uint8_t v) {
                VideoHardware& hw = videoHw(mm);
                if (hw.crtcIndex < hw.crtc.size()) hw.crtc[hw.crtcIndex] = v;
            });
    }
    // Input status: display enable and vertical retrace come and go on successive reads,
    // so programs that wait for the retrace never wait forever.
    for (uint16_t port : {uint16_t(0x3BA), uint16_t(0x3DA)}) {
        m.setPort(
            port,
            [](Machine& mm) {
                VideoHardware& hw = videoHw(mm);
                hw.retrace = !hw.retrace;
                return uint8_t(hw.retrace ? 0x09 : 0x00);
            },
            nullptr);
    }
    // CGA and MDA mode control registers: bit 5 chooses blink or bright background.
    VideoAdapter a = videoHw(m).adapter;
    // Both ports start without handlers, then only the one belonging to the installed adapter gets
    // its write handler.
    m.setPort(0x3D8, nullptr, nullptr);
    m.setPort(0x3B8, nullptr, nullptr);
    if (a == VideoAdapter::Cga || a == VideoAdapter::Mda) {
        uint16_t port = a == VideoAdapter::Cga ? 0x3D8 : 0x3B8;
        m.setPort(port, nullptr, [](Machine& mm, uint8_t v) { videoHw(mm).blink = v & 0x20; });
    }
}

}  // namespace pc::bios
