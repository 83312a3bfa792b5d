/*
 * Drives the text screen: cells are read and written directly in video memory, while mode, font
 * and cursor changes go through INT 10h. The screen geometry is cached in ToolkitData, where
 * known() fills it on first use and cellAddress turns 1-based rows and columns into addresses. An
 * address of 0 means off the screen, which is how put() clips single cells; block copies clip
 * their rectangle beforehand. Functions here that change the mode, size or page refresh the cache,
 * but after a change made elsewhere refreshScreen must run before the next write.
 */
#include "toolkit/screen.h"

#include <algorithm>
#include <cstring>

#include "pc/bios/bios_data.h"
#include "pc/image_heap.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr uint16_t kColorSeg = 0xB800;
constexpr uint16_t kMonoSeg = 0xB000;

ToolkitData& known(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    // The BIOS is asked only while screenKnown is 0; later calls use the cached values until
    // refreshScreen runs again.
    if (!d.screenKnown) refreshScreen(m);
    return d;
}

// Linear address of a cell, or 0 when it lies off the screen.
uint32_t cellAddress(pc::Machine& m, int r, int c) {
    // With 80 columns at B800h and page offset 0, row 2, column 3 is (80 + 2) * 2 = 164 bytes in,
    // or B80A4h. Both video segments are nonzero, so 0 cannot be a real cell.
    ToolkitData& d = known(m);
    if (r < 1 || c < 1 || r > d.screenRows || c > d.screenCols) return 0;
    return uint32_t(d.videoSeg) * 16 + d.pageOffset + uint32_t(((r - 1) * d.screenCols + (c - 1)) * 2);
}

void put(pc::Machine& m, int r, int c, uint8_t ch, uint8_t attr) {
    if (uint32_t a = cellAddress(m, r, c)) {
        uint8_t* p = m.mem().ptr(a);
        p[0] = ch;
        p[1] = attr;
    }
}

bool egaOrBetter(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(0x12);
    // An EGA or VGA BIOS replaces BL with its memory size code; an older one leaves 10h there.
    r.b = 0x0010;
    m.interrupt(0x10, r);
    return r.bl() != 0x10;
}
}  // namespace

// Covers the standard BIOS text modes only; an adapter's extended text modes give false.
bool isTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

void refreshScreen(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    pc::BiosData& b = pc::bda(m);
    // Bit 7 is the keep-memory flag of a mode set, not part of the mode number: 83h counts as mode
    // 3.
    d.videoMode = b.videoMode & 0x7F;
    // Zero would make every cell off screen, so it becomes 80; the cap is what the byte field can
    // hold.
    d.screenCols = uint8_t(b.columns ? std::min<int>(b.columns, 255) : 80);
    // CGA and MDA BIOSes leave 0040:0084 at 0: 25 rows.
    d.screenRows = uint8_t(b.rowsMinus1 ? b.rowsMinus1 + 1 : 25);
    d.activePage = b.activePage;
    d.pageOffset = b.pageOffset;
    d.videoSeg = d.videoMode == 7 ? kMonoSeg : kColorSeg;
    // Display combination (VGA/MCGA BIOS): a monochrome display makes Auto choose mono bytes.
    pc::Regs r;
    r.a = 0x1A00;
    m.interrupt(0x10, r);
    // AL comes back as 1Ah only where the BIOS has this function, so BL is not read otherwise.
    if (r.al() == 0x1A) {
        uint8_t active = r.bl();
        // The codes of the MDA and of EGA, VGA and MCGA adapters with a monochrome display.
        d.monoDisplay = active == 0x01 || active == 0x05 || active == 0x07 || active == 0x0B;
    } else {
        // Older BIOSes: both equipment bits set mean the machine started on a monochrome adapter.
        d.monoDisplay = (b.equipment & 0x30) == 0x30;
    }
    d.screenKnown = 1;
}

int screenWidth(pc::Machine& m) { return known(m).screenCols; }
int screenHeight(pc::Machine& m) { return known(m).screenRows; }
uint8_t videoMode(pc::Machine& m) { return known(m).videoMode; }

bool font8x8(pc::Machine& m) {
    pc::BiosData& b = pc::bda(m);
    // Both tests are needed, since 200-line modes also use 8-line characters but show just 25
    // rows. Read from the BIOS data directly, not from the cache.
    return b.charHeight == 8 && b.rowsMinus1 + 1 > 25;
}

void setFont8x8(pc::Machine& m, bool on) {
    pc::Regs r;
    if (on) {
        // Loads the ROM 8x8 font into block 0 and makes the BIOS recompute the number of rows.
        r.a = 0x1112;
        r.b = 0x0000;
    } else {
        // A mode set with bit 7 reloads the mode's own font and keeps video memory.
        r = pc::ahRegs(0x00, uint8_t(pc::bda(m).videoMode | 0x80));
    }
    m.interrupt(0x10, r);
    // Either branch changes the row count, so the cached size would otherwise clip at the wrong
    // line.
    refreshScreen(m);
}

bool setTextSize(pc::Machine& m, int columns, int rows) {
    // Both sizes travel as single bytes in CX, rows high and columns low: 80 x 50 is 3250h.
    if (columns < 1 || columns > 255 || rows < 1 || rows > 255) return false;
    pc::Regs r = pc::ahRegs(0xE0, 0x01);
    r.c = uint16_t(rows << 8 | columns);
    r.setCf(true);  // a BIOS without the service leaves it set
    m.interrupt(0x10, r);
    refreshScreen(m);
    // Clear carry alone is not enough; AL went in as 01h and must come back as E0h.
    return !r.cf() && r.al() == 0xE0;
}

void setVideoMode(pc::Machine& m, uint8_t mode) {
    // The mode goes to the BIOS unchanged, so the screen is cleared unless bit 7 is set.
    pc::Regs r = pc::ahRegs(0x00, mode);
    m.interrupt(0x10, r);
    refreshScreen(m);
}

uint16_t readCell(pc::Machine& m, pc::Row r, pc::Col c) {
    uint32_t a = cellAddress(m, r.value, c.value);
    // Off the screen the result is 0, the same as a cell holding character 0 with attribute 0.
    if (!a) return 0;
    const uint8_t* p = m.mem().ptr(a);
    return uint16_t(p[0] | (p[1] << 8));
}

void writeCell(pc::Machine& m, pc::Row r, pc::Col c, uint16_t cell) {
    PointerGuard g(m);
    put(m, r.value, c.value, uint8_t(cell), uint8_t(cell >> 8));
}

void writeString(pc::Machine& m, pc::Row r, pc::Col c, std::string_view s, uint8_t attr) {
    PointerGuard g(m);
    // Text does not wrap: characters left of column 1 or past the right edge are dropped, and the
    // others keep their places.
    for (size_t i = 0; i < s.size(); ++i) put(m, r.value, c.value + int(i), uint8_t(s[i]), attr);
}

void writeAttrString(pc::Machine& m, pc::Row r, pc::Col c, std::string_view s, std::span<const uint8_t> attrs) {
    PointerGuard g(m);
    // The starting 07h is used only when attrs is empty; otherwise the last attribute read carries
    // on to the end of the text.
    uint8_t a = attrs.empty() ? 0x07 : attrs[0];
    for (size_t i = 0; i < s.size(); ++i) {
        if (i < attrs.size()) a = attrs[i];
        put(m, r.value, c.value + int(i), uint8_t(s[i]), a);
    }
}

int toggledWidth(std::string_view s) { return int(s.size() - std::count(s.begin(), s.end(), '\x01')); }

void writeToggled(pc::Machine& m, pc::Row r, pc::Col c, std::string_view s, uint8_t attrA, uint8_t attrB) {
    PointerGuard g(m);
    bool second = false;
    // The column advances only for characters shown, so an "a", a toggle and a "b" fill two cells,
    // the second in attrB.
    int col = c.value;
    for (char ch : s) {
        if (ch == '\x01') {
            second = !second;
            continue;
        }
        put(m, r.value, col++, uint8_t(ch), second ? attrB : attrA);
    }
}

void fillRow(pc::Machine& m, pc::Row r, pc::Col c, int count, uint8_t ch, uint8_t attr) {
    PointerGuard g(m);
    for (int i = 0; i < count; ++i) put(m, r.value, c.value + i, ch, attr);
}

void fillAttr(pc::Machine& m, pc::Row r, pc::Col c, int count, uint8_t attr) {
    PointerGuard g(m);
    // Clips for itself because put() would also overwrite the character byte.
    for (int i = 0; i < count; ++i)
        if (uint32_t a = cellAddress(m, r.value, c.value + i)) m.mem().ptr(a)[1] = attr;
}

void fillRect(pc::Machine& m, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right, uint8_t ch, uint8_t attr) {
    PointerGuard g(m);
    // A rectangle with bottom above top, or right before left, writes nothing.
    for (int r = top.value; r <= bottom.value; ++r)
        for (int c = left.value; c <= right.value; ++c) put(m, r, c, ch, attr);
}

void scrollRect(pc::Machine& m, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right, bool up, uint8_t attr) {
    PointerGuard g(m);
    // Clipped up front because the row copies below use cellAddress without testing for 0, and an
    // off-screen row would then mean low memory.
    int t = std::max(top.value, 1), b = std::min(bottom.value, screenHeight(m));
    int l = std::max(left.value, 1), rt = std::min(right.value, screenWidth(m));
    if (t > b || l > rt) return;
    size_t bytes = size_t(rt - l + 1) * 2;
    if (up) {
        // Going up, rows are copied from the top down, and going down, from the bottom up, so each
        // row is read before it is overwritten. A one-row rectangle skips the copying and is just
        // blanked.
        for (int r = t; r < b; ++r)
            std::memmove(m.mem().ptr(cellAddress(m, r, l)), m.mem().ptr(cellAddress(m, r + 1, l)), bytes);
        fillRow(m, pc::Row(b), pc::Col(l), rt - l + 1, ' ', attr);
    } else {
        for (int r = b; r > t; --r)
            std::memmove(m.mem().ptr(cellAddress(m, r, l)), m.mem().ptr(cellAddress(m, r - 1, l)), bytes);
        fillRow(m, pc::Row(t), pc::Col(l), rt - l + 1, ' ', attr);
    }
}

// --- saved rectangles -------------------------------------------------------------------
uint32_t savedRectBytes(int rows, int cols) {
    // Negative sizes count as 0, leaving the header alone. A full 80 x 25 screen takes 6 + 4000
    // bytes.
    return uint32_t(sizeof(SavedRect)) + uint32_t(std::max(rows, 0) * std::max(cols, 0)) * 2;
}

SavedRect* allocRect(pc::Machine& m, int rows, int cols) {
    void* p = imageHeap(m).allocateTagged(savedRectBytes(rows, cols));
    if (!p) return nullptr;
    auto* s = static_cast<SavedRect*>(p);
    // Starts out empty, with bottom before top, so restoring a buffer that was never captured into
    // draws nothing.
    s->top = 1;
    s->left = 1;
    s->bottom = 0;
    s->right = 0;
    s->capacity = uint16_t(std::max(rows, 0) * std::max(cols, 0));
    return s;
}

void captureRect(pc::Machine& m, SavedRect* into, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right) {
    PointerGuard g(m);
    int t = std::max(top.value, 1), b = std::min(bottom.value, screenHeight(m));
    int l = std::max(left.value, 1), rt = std::min(right.value, screenWidth(m));
    // A rectangle that is off screen or larger than the block leaves the buffer empty instead of
    // saving part of it.
    if (t > b || l > rt || (b - t + 1) * (rt - l + 1) > into->capacity) {
        into->top = 1, into->left = 1, into->bottom = 0, into->right = 0;
        return;
    }
    // The clipped bounds are stored, not the requested ones, because restoreRect derives both
    // position and row length from them. Rows are packed without gaps.
    into->top = uint8_t(t), into->left = uint8_t(l), into->bottom = uint8_t(b), into->right = uint8_t(rt);
    size_t rowBytes = size_t(rt - l + 1) * 2;
    uint8_t* out = into->cells();
    for (int r = t; r <= b; ++r, out += rowBytes) std::memcpy(out, m.mem().ptr(cellAddress(m, r, l)), rowBytes);
}

SavedRect* saveRect(pc::Machine& m, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right) {
    // Clipping before allocating keeps the block to the cells that exist. A rectangle wholly off
    // screen gives a block with capacity 0 that reads as empty.
    int t = std::max(top.value, 1), b = std::min(bottom.value, screenHeight(m));
    int l = std::max(left.value, 1), rt = std::min(right.value, screenWidth(m));
    SavedRect* s = allocRect(m, b - t + 1, rt - l + 1);
    if (s) captureRect(m, s, pc::Row(t), pc::Col(l), pc::Row(b), pc::Col(rt));
    return s;
}

SavedRect* saveRow(pc::Machine& m, pc::Row r) { return saveRect(m, r, pc::Col(1), r, pc::Col(screenWidth(m))); }

void restoreRect(pc::Machine& m, const SavedRect* s) {
    // Accepts the null of a failed saveRect. The block is left intact, so it can be restored again
    // and must still be released.
    if (!s || s->empty()) return;
    PointerGuard g(m);
    size_t rowBytes = size_t(s->right - s->left + 1) * 2;
    const uint8_t* in = s->cells();
    for (int r = s->top; r <= s->bottom; ++r, in += rowBytes) {
        // The screen may have shrunk since the save: copy only what still exists.
        for (int c = s->left; c <= s->right; ++c) {
            // Indexed from the saved left edge, so cells dropped by put() do not shift the ones
            // after them.
            const uint8_t* cell = in + (c - s->left) * 2;
            put(m, r, c, cell[0], cell[1]);
        }
    }
}

void releaseRect(SavedRect* s) { pc::ImageHeap::releaseTagged(s); }

// --- cursor -----------------------------------------------------------------------------
void setCursor(pc::Machine& m, pc::Row r, pc::Col c) {
    pc::Regs regs = pc::ahRegs(0x02);
    regs.b.setH(known(m).activePage);
    // The BIOS counts from 0, with the row in DH and the column in DL: row 5, column 10 becomes
    // 0409h. Nothing is clipped here.
    regs.d = uint16_t(((r.value - 1) << 8) | uint8_t(c.value - 1));
    m.interrupt(0x10, regs);
}

// The BIOS keeps one word per page, row high and column low, 0-based; the mask keeps the index
// within its eight entries.
pc::Row cursorRow(pc::Machine& m) { return pc::Row((pc::bda(m).cursorPos[known(m).activePage & 7] >> 8) + 1); }
pc::Col cursorCol(pc::Machine& m) { return pc::Col((pc::bda(m).cursorPos[known(m).activePage & 7] & 0xFF) + 1); }

void setCursorShape(pc::Machine& m, CursorShape s) {
    // Mode 7 characters have more scan lines, so the same shapes need other start and end lines,
    // held in the high and low byte.
    bool mono = known(m).videoMode == 7;
    uint16_t cx = 0;
    switch (s) {
    case CursorShape::Normal: cx = mono ? 0x0B0C : 0x0607; break;
    case CursorShape::Insert: cx = mono ? 0x060C : 0x0407; break;
    case CursorShape::Block: cx = mono ? 0x000C : 0x0007; break;
    // Bit 5 of the start line switches the cursor off.
    case CursorShape::Hidden: cx = 0x2000; break;
    }
    pc::Regs r = pc::ahRegs(0x01);
    r.c = cx;
    m.interrupt(0x10, r);
    // Kept because cursorShape answers from this value and does not ask the BIOS.
    toolkitData(m).cursorKind = uint8_t(s);
}

CursorShape cursorShape(pc::Machine& m) { return CursorShape(toolkitData(m).cursorKind); }

SavedCursor saveCursor(pc::Machine& m) {
    SavedCursor c{};
    pc::Regs state = pc::ahRegs(0x0F);
    m.interrupt(0x10, state);
    c.page = state.bh();
    for (uint8_t page = 0; page < 8; ++page) {
        pc::Regs r = pc::ahRegs(0x03);
        r.b.setH(page);
        m.interrupt(0x10, r);
        c.position[page] = r.dx();
        // The BIOS has one shape for all pages, so each pass reads the same lines and the last one
        // is kept.
        c.lines = r.cx();
    }
    return c;
}

void restoreCursor(pc::Machine& m, const SavedCursor& c) {
    pc::Regs state = pc::ahRegs(0x0F);
    m.interrupt(0x10, state);
    // The page is switched only if it differs, and the refresh then updates pageOffset so that
    // later writes reach the visible page.
    if (state.bh() != c.page) {
        pc::Regs r = pc::ahRegs(0x05, c.page);
        m.interrupt(0x10, r);
        refreshScreen(m);
    }
    for (uint8_t page = 0; page < 8; ++page) {
        // Positions are set by explicit page number, so hidden pages get theirs back too.
        pc::Regs r = pc::ahRegs(0x02);
        r.b.setH(page);
        r.d = c.position[page];
        m.interrupt(0x10, r);
    }
    pc::Regs r = pc::ahRegs(0x01);
    r.c = c.lines;
    m.interrupt(0x10, r);
}

// --- blink, beep ------------------------------------------------------------------------
void setBlink(pc::Machine& m, bool blink) {
    if (egaOrBetter(m)) {
        pc::Regs r;
        r.a = 0x1003;
        r.b = blink ? 1 : 0;
        m.interrupt(0x10, r);
        return;
    }
    pc::BiosData& b = pc::bda(m);
    // The control register cannot be read back, so its other bits come from the BIOS copy. The
    // copy is updated after the write to keep the next change, and blinkEnabled, in step.
    uint8_t v = uint8_t(blink ? (b.modeSelect | 0x20) : (b.modeSelect & ~0x20));
    m.out(known(m).videoMode == 7 ? 0x3B8 : 0x3D8, v);
    b.modeSelect = v;
}

bool blinkEnabled(pc::Machine& m) { return pc::bda(m).modeSelect & 0x20; }

void beep(pc::Machine& m) { m.host().beep(m); }

}  // namespace toolkit
