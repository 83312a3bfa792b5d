// INT 10h: the video service. Register unpacking and the function tables; the operations
// live in video_modes.cpp and video_text.cpp.
#include <utility>

#include "pc/bios/bios_data.h"
#include "pc/bios/bios_internal.h"
#include "pc/bios/service_table.h"
#include "pc/bios/video_logic.h"

namespace pc::bios {

namespace {
// Font tables in the video ROM (contents are not drawn; programs only ask where they are).
// The ROM lies at D000h: C0000h-C7FFFh belongs to the cells of large text screens.
constexpr uint16_t kVideoRomSeg = 0xD000;
constexpr Far kFont8x14{0x1000, kVideoRomSeg};
constexpr Far kFont8x8{0x1E00, kVideoRomSeg};
// The second half of the 8x8 font: 128 glyphs of 8 bytes are 400h, so it starts at 1E00h + 400h.
constexpr Far kFont8x8Top{0x2200, kVideoRomSeg};
constexpr Far kFont9x14{0x2600, kVideoRomSeg};
constexpr Far kFont8x16{0x2700, kVideoRomSeg};
constexpr Far kFont9x16{0x3700, kVideoRomSeg};
constexpr Far kVideoParams{0xF0A4, kBiosRomSeg};

// Masking keeps the page within the eight cursorPos slots of the BIOS data area; BH=9 becomes page
// 1.
int page(const Regs& r) { return r.bh() & 7; }

// --- AH = 00h..13h -------------------------------------------------------------------------
void setModeFn(Machine& m, Regs& r) { setVideoMode(m, r.al()); }
void cursorShapeFn(Machine& m, Regs& r) { setCursorShape(m, r.cx()); }
void setPositionFn(Machine& m, Regs& r) { setCursorPosition(m, page(r), Row(r.dh()), Col(r.dl())); }
void getPositionFn(Machine& m, Regs& r) {
    r.c = bda(m).cursorShape;
    // DX carries the row in DH and the column in DL, so row 5, column 10 comes back as 050Ah.
    r.d = uint16_t(cursorRow(m, page(r)).value << 8 | cursorCol(m, page(r)).value);
}
void lightPenFn(Machine&, Regs& r) { r.a.setH(0); }
void selectPageFn(Machine& m, Regs& r) { selectPage(m, r.al()); }
Rect rectOf(const Regs& r) { return Rect{Row(r.ch()), Col(r.cl()), Row(r.dh()), Col(r.dl())}; }
// BH holds the fill attribute here and cannot name a page, so both scrolls work on the active one.
void scrollUpFn(Machine& m, Regs& r) { scrollWindow(m, activePage(m), rectOf(r), r.al(), r.bh(), true); }
void scrollDownFn(Machine& m, Regs& r) { scrollWindow(m, activePage(m), rectOf(r), r.al(), r.bh(), false); }
void readCellFn(Machine& m, Regs& r) {
    Cell c = readAtCursor(m, page(r));
    r.a = uint16_t(c.attr << 8 | c.ch);
}
void writeCharAttrFn(Machine& m, Regs& r) { writeAtCursor(m, page(r), r.al(), r.bl(), r.cx()); }
void writeCharFn(Machine& m, Regs& r) { writeAtCursor(m, page(r), r.al(), std::nullopt, r.cx()); }
void paletteCgaFn(Machine& m, Regs& r) {
    BiosData& d = bda(m);
    // BH=0 replaces the low five bits, any other BH only bit 5. From the start value 30h, BH=0
    // with BL=01h gives 21h, and BH=1 with BL=0 then gives 01h.
    if (r.bh() == 0) d.palette = uint8_t((d.palette & 0xE0) | (r.bl() & 0x1F));
    else d.palette = uint8_t((d.palette & ~0x20) | ((r.bl() & 1) << 5));
}
void writePixelFn(Machine&, Regs&) {}
void readPixelFn(Machine&, Regs& r) { r.a.setL(0); }
void teletypeFn(Machine& m, Regs& r) {
    putChar(m, page(r), r.al(), std::nullopt);
    m.host().teletype(m, r.al());
}
void videoStateFn(Machine& m, Regs& r) {
    const BiosData& d = bda(m);
    // Bit 7 of egaControl is merged into the mode number: mode 3 on 80 columns returns 5003h, or
    // 5083h with that bit set.
    r.a = uint16_t(screenColumns(m) << 8 | d.videoMode | (d.egaControl & 0x80));
    r.b.setH(d.activePage);
}
// AH=13h: AL bit 0 moves the cursor, bit 1 means character/attribute pairs at ES:BP.
void writeStringFn(Machine& m, Regs& r) {
    int pg = page(r);
    Row savedRow = cursorRow(m, pg);
    Col savedCol = cursorCol(m, pg);
    bool pairs = r.al() & 0x02;
    setCursorPosition(m, pg, Row(r.dh()), Col(r.dl()));
    Far p(r.bp, r.es);
    // CX counts characters, not bytes: in pair mode CX=3 reads six bytes. With CX=0 nothing is
    // written, yet the cursor still ends at DH, DL if AL bit 0 is set.
    for (uint16_t i = 0; i < r.cx(); ++i) {
        uint8_t ch = m.mem().read8(p);
        p = p + 1;
        uint8_t attr = r.bl();
        if (pairs) {
            attr = m.mem().read8(p);
            p = p + 1;
        }
        putChar(m, pg, ch, attr);
    }
    // The loop relies on putChar to move the cursor, so the saved position has to be put back here
    // when AL bit 0 is clear.
    if (!(r.al() & 0x01)) setCursorPosition(m, pg, savedRow, savedCol);
}

// --- AH = 10h: palette (by AL) ------------------------------------------------------------
void setPaletteRegFn(Machine& m, Regs& r) {
    // Entry 16 is the overscan colour, which has its own function, so BL above 15 is ignored.
    if (r.bl() < 16) videoHw(m).palette[r.bl()] = r.bh();
}
void setOverscanFn(Machine& m, Regs& r) { videoHw(m).palette[16] = r.bh(); }
void setAllPaletteFn(Machine& m, Regs& r) {
    for (uint16_t i = 0; i < 17; ++i) videoHw(m).palette[i] = m.mem().read8(Far(r.dx(), r.es) + i);
}
void blinkFn(Machine& m, Regs& r) {
    if (r.bl() <= 1) setBlink(m, r.bl() == 1);
}
void readPaletteRegFn(Machine& m, Regs& r) {
    if (r.bl() < 16) r.b.setH(videoHw(m).palette[r.bl()]);
}
void readOverscanFn(Machine& m, Regs& r) { r.b.setH(videoHw(m).palette[16]); }
void readAllPaletteFn(Machine& m, Regs& r) {
    for (uint16_t i = 0; i < 17; ++i) m.mem().write8(Far(r.dx(), r.es) + i, videoHw(m).palette[i]);
}

// --- AH = 11h: fonts (by AL) --------------------------------------------------------------
void fontLoadOnlyFn(Machine&, Regs&) {}  // glyphs are not drawn; the row count stays
void userFontRecalcFn(Machine& m, Regs& r) { loadFontRecalc(m, r.bh()); }
void font8x14Fn(Machine& m, Regs&) { loadFontRecalc(m, 14); }
void font8x8Fn(Machine& m, Regs&) { loadFontRecalc(m, 8); }
void font8x16Fn(Machine& m, Regs&) {
    if (videoHw(m).adapter == VideoAdapter::Vga) loadFontRecalc(m, 16);
}
void fontInfoFn(Machine& m, Regs& r) {
    // The first two entries only fill the places of BH=0 and BH=1, which return the live vectors
    // 1Fh and 43h; BH of 8 or more gives a default Far.
    static constexpr Far kTables[] = {Far(), Far(), kFont8x14, kFont8x8, kFont8x8Top, kFont9x14, kFont8x16, kFont9x16};
    Far f = r.bh() == 0 ? m.vector(0x1F) : r.bh() == 1 ? m.vector(0x43) : r.bh() < 8 ? kTables[r.bh()] : Far();
    r.es = f.seg;
    r.bp = f.off;
    const BiosData& d = bda(m);
    r.c = d.charHeight;
    r.d.setL(uint8_t(screenRows(m) - 1));
}

// --- AH = 12h: alternate select (by BL) ---------------------------------------------------
void egaInfoFn(Machine& m, Regs& r) {
    const BiosData& d = bda(m);
    r.b = uint16_t((d.crtcPort == 0x3B4 ? 0x0100 : 0x0000) | 0x03);  // 256 KB
    r.c = uint16_t(d.egaSwitches & 0x0F);
}
void scanLinesFn(Machine& m, Regs& r) {
    static constexpr int kLines[] = {200, 350, 400};
    // A refused call leaves AL as it was; AL=12h on return is how a program knows the call was
    // supported.
    if (videoHw(m).adapter != VideoAdapter::Vga || r.al() > 2) return;
    videoHw(m).selectedScanLines = kLines[r.al()];
    r.a.setL(0x12);
}
void cursorEmulationFn(Machine& m, Regs& r) {
    if (videoHw(m).adapter != VideoAdapter::Vga || r.al() > 1) return;
    BiosData& d = bda(m);
    // Bit 0 set means emulation off, so AL=0 turns it on and AL=1 turns it off.
    d.egaControl = uint8_t((d.egaControl & ~0x01) | r.al());
    programCursorShape(m);
    r.a.setL(0x12);
}

// --- AH = 1Ah: display combination (by AL) ------------------------------------------------
void readCombinationFn(Machine& m, Regs& r) {
    // An unchanged AL tells the program there is no such function.
    if (videoHw(m).adapter != VideoAdapter::Vga) return;
    r.a.setL(0x1A);
    r.b = 0x0008;  // VGA with colour display active, no alternate
}
void writeCombinationFn(Machine& m, Regs& r) {
    if (videoHw(m).adapter == VideoAdapter::Vga) r.a.setL(0x1A);
}

// --- AH = E0h: text screen size (by AL), this PC's own -----------------------------------
// 00h: AL = E0h, CL/CH the display's columns and rows, DL/DH the screen's. 01h: the screen
// becomes CL columns by CH rows (setTextSize), AL = E0h; CF set when it cannot.
void textSizeFn(Machine& m, Regs& r) {
    TextSize shown = displaySize(m);
    r.c = uint16_t(shown.rows << 8 | shown.columns);
    r.d = uint16_t((screenRows(m) & 0xFF) << 8 | (screenColumns(m) & 0xFF));
    r.a.setL(0xE0);
}
void setTextSizeFn(Machine& m, Regs& r) {
    bool done = setTextSize(m, TextSize{r.cl(), r.ch()});
    if (done) r.a.setL(0xE0);
    r.setCf(!done);
}

// Marks services that leave the screen as it is; videoService sends no screenTaken notice for
// them.
constexpr bool RO = true;
// Writing at the cursor is how console programs colour their text before teletype moves on:
// like teletype it leaves the host showing plain lines.
constexpr bool CON = true;

// Functions without a mark count as drawing, so a first mode set, cursor move or AH=13h string
// takes the screen.
constexpr ServiceTable kMain = [] {
    ServiceTable t;
    t.set(0x00, setModeFn);
    t.set(0x01, cursorShapeFn);
    t.set(0x02, setPositionFn);
    t.set(0x03, getPositionFn, RO);
    t.set(0x04, lightPenFn, RO);
    t.set(0x05, selectPageFn);
    t.set(0x06, scrollUpFn);
    t.set(0x07, scrollDownFn);
    t.set(0x08, readCellFn, RO);
    t.set(0x09, writeCharAttrFn, CON);
    t.set(0x0A, writeCharFn, CON);
    t.set(0x0B, paletteCgaFn);
    t.set(0x0C, writePixelFn);
    t.set(0x0D, readPixelFn, RO);
    t.set(0x0E, teletypeFn, CON);
    t.set(0x0F, videoStateFn, RO);
    t.set(0x13, writeStringFn);
    return t;
}();

constexpr ServiceTable kPalette = [] {
    ServiceTable t;
    t.set(0x00, setPaletteRegFn);
    t.set(0x01, setOverscanFn);
    t.set(0x02, setAllPaletteFn);
    t.set(0x03, blinkFn);
    t.set(0x07, readPaletteRegFn, RO);
    t.set(0x08, readOverscanFn, RO);
    t.set(0x09, readAllPaletteFn, RO);
    return t;
}();

constexpr ServiceTable kFont = [] {
    ServiceTable t;
    for (uint8_t al : {0x00, 0x01, 0x02, 0x03, 0x04}) t.set(al, fontLoadOnlyFn);
    t.set(0x10, userFontRecalcFn);
    t.set(0x11, font8x14Fn);
    t.set(0x12, font8x8Fn);
    t.set(0x14, font8x16Fn);
    t.set(0x30, fontInfoFn, RO);
    return t;
}();

constexpr ServiceTable kAlternate = [] {
    ServiceTable t;
    t.set(0x10, egaInfoFn, RO);
    t.set(0x30, scanLinesFn);
    t.set(0x34, cursorEmulationFn);
    return t;
}();

constexpr ServiceTable kTextSize = [] {
    ServiceTable t;
    t.set(0x00, textSizeFn, RO);
    t.set(0x01, setTextSizeFn);
    return t;
}();

constexpr ServiceTable kCombination = [] {
    ServiceTable t;
    t.set(0x00, readCombinationFn, RO);
    t.set(0x01, writeCombinationFn);
    return t;
}();

// The table a call goes to and its key there. The EGA/VGA groups need such an adapter.
std::pair<const ServiceTable*, uint8_t> route(Machine& m, const Regs& r) {
    bool ega = isEgaOrVga(m);
    switch (r.ah()) {
    case 0x10: return {ega ? &kPalette : nullptr, r.al()};
    case 0x11: return {ega ? &kFont : nullptr, r.al()};
    case 0x12: return {ega ? &kAlternate : nullptr, r.bl()};
    case 0x1A: return {&kCombination, r.al()};
    case 0xE0: return {&kTextSize, r.al()};
    default: return {&kMain, r.ah()};
    }
}

void videoService(Machine& m, Regs& r) {
    auto [table, key] = route(m, r);
    const ServiceTable::Service* s = table ? table->find(key) : nullptr;
    // An unknown function returns with the registers untouched and without counting as screen use.
    if (!s) return;
    VideoHardware& hw = videoHw(m);
    if (!s->readOnly && !hw.screenTaken) {
        // Set before the host is told, so a nested INT 10h does not send the notice again; the
        // notice precedes the drawing itself.
        hw.screenTaken = true;
        m.host().screenTaken(m);
    }
    s->fn(m, r);
}
}  // namespace

// Sets up vectors and data bytes for the adapter first and the mode last. setVideoMode is called
// directly, not through INT 10h, so the start-up mode does not count as a program taking the
// screen.
void installVideo(Machine& m, const Settings& s) {
    m.writeEntry(rom::int10, CodeRef{m.code().define("BIOS video", {videoService}), 0}, Segment());
    m.setVector(0x10, rom::int10);
    m.setVector(0x1D, kVideoParams);
    installVideoPorts(m);
    VideoHardware& hw = videoHw(m);
    BiosData& d = bda(m);
    // Bits 5-4 give the initial mode: 30h monochrome, 20h 80x25 colour. The start value 0027h
    // becomes 0037h on an MDA.
    d.equipment = uint16_t((d.equipment & ~0x30) | (hw.adapter == VideoAdapter::Mda ? 0x30 : 0x20));
    if (!isEgaOrVga(m)) {  // these bytes belong to the EGA/VGA BIOS
        d.rowsMinus1 = 0;
        d.charHeight = 0;
        d.egaControl = d.egaSwitches = d.vgaFlags = 0;
    } else {
        // 1Fh serves characters 128-255 and 43h the table's start; fontInfoFn hands both back for
        // BH=0 and BH=1.
        m.setVector(0x1F, kFont8x8Top);
        m.setVector(0x43, kFont8x8);
    }
    // With 8-line characters 350 lines give 43 rows and 400 give 50, so the scan lines are picked
    // before the mode is set and the font loaded.
    if (hw.adapter == VideoAdapter::Vga) hw.selectedScanLines = s.rows == 43 ? 350 : 400;
    setVideoMode(m, hw.adapter == VideoAdapter::Mda ? 7 : 3);
    if (s.rows != 25) loadFontRecalc(m, 8);
}

}  // namespace pc::bios
