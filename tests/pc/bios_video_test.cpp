/*
 * Drives the PC's video BIOS through INT 10h and checks three views of the result: the returned
 * registers, the BIOS data that d() gives, and the cells in video memory. Most tests make a call
 * and then ask a second BIOS function, or a bios:: helper such as cursorView, whether it agrees.
 * State carries over from step to step within a test, so the order of calls matters: a mode set or
 * reboot is what brings back the defaults. The host's counters show when output rang the bell or
 * took over the screen. The last test needs no machine and only parses settings.
 */
#include <cstring>
#include <optional>
#include <string>

#include "bios_fixture.h"
#include "pc/bios/video.h"

namespace pc::test {
namespace {

using bios::Cell;
using bios::readCell;

class VideoTest : public BiosTest {
protected:
    // Uses INT 10h function 02h, with the page in BH, the row in DH and the column in DL. Row 5,
    // column 10 on page 1 gives BX=0100h and DX=050Ah.
    void setCursor(int row, int col, int page = 0) {
        call(0x10, 0x0200, uint16_t(page << 8), 0, uint16_t(row << 8 | col));
    }
    // Collects characters only and drops the attributes, so tests that care about colour read the
    // cell itself.
    std::string rowText(int row, int from, int count) {
        std::string s;
        for (int c = from; c < from + count; ++c) s += char(readCell(m, Row(row), Col(c)).ch);
        return s;
    }
    // Every cell gets a character that names its row and column.
    void fillPattern() {
        // The attribute is the column number and the character is 'A' plus the row, so a moved
        // cell still tells where it came from: row 2, column 3 holds 'C' with attribute 3.
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) bios::writeCell(m, Row(r), Col(c), Cell{uint8_t('A' + r), uint8_t(c)});
    }
};

TEST_F(VideoTest, BootsInColourTextModeWithTheBiosDataFilledIn) {
    EXPECT_EQ(d().videoMode, 3);
    EXPECT_EQ(bios::videoSegment(m), Segment(0xB800));
    EXPECT_EQ(bios::screenColumns(m), 80);
    EXPECT_EQ(bios::screenRows(m), 25);
    // 80 x 25 cells of 2 bytes need 4000 bytes; the page size is rounded up to 4096.
    EXPECT_EQ(d().pageSize, 0x1000);
    EXPECT_EQ(uint16_t(d().charHeight), 16);
    EXPECT_EQ(readCell(m, Row(24), Col(79)), (Cell{' ', 0x07}));
    Regs r = call(0x10, 0x0F00);
    // Function 0Fh returns the columns in AH and the mode in AL: 50h is 80, then mode 3.
    EXPECT_EQ(r.ax(), 0x5003);
    EXPECT_EQ(r.bh(), 0);
    EXPECT_EQ(host.taken, 0);
}

// The display keeps its 400 scan lines, so the font height decides the rows: 400 / 8 = 50, 400 /
// 16 = 25, and 400 / 14 rounds down to 28.
TEST_F(VideoTest, EightByEightFontGivesFiftyRowsOnVgaAndBiosDataFollows) {
    call(0x10, 0x1112);
    EXPECT_EQ(d().rowsMinus1, 49);
    EXPECT_EQ(uint16_t(d().charHeight), 8);
    EXPECT_EQ(bios::screenRows(m), 50);
    EXPECT_GE(d().pageSize, 80 * 50 * 2);
    Regs r = call(0x10, 0x1130);
    EXPECT_EQ(r.cx(), 8);
    EXPECT_EQ(r.dl(), 49);
    EXPECT_EQ(call(0x10, 0x0F00).al(), 3) << "still mode 3";
    // Text at row 49 lands in video memory after the 25-row screen.
    setCursor(49, 0);
    call(0x10, 0x0E41);
    // A row takes 80 x 2 = 160 bytes, so row 49 starts at offset 7840, beyond the 4000 bytes of a
    // 25-row screen.
    EXPECT_EQ(m.mem().read8(Far(uint16_t(49 * 160), 0xB800)), 'A');

    call(0x10, 0x1114);
    EXPECT_EQ(bios::screenRows(m), 25);
    call(0x10, 0x1111);
    EXPECT_EQ(bios::screenRows(m), 28) << "400 lines / 14";
    call(0x10, 0x1112);
    call(0x10, 0x0003);
    EXPECT_EQ(d().rowsMinus1, 24) << "a mode set goes back to 25 rows";
    EXPECT_EQ(uint16_t(d().charHeight), 16);
}

// The text-size service: the display's size as the host gave it, the screen made any
// supported size with the BIOS data, INT 10h 0Fh and video memory following; sizes outside
// the limits are refused and change nothing; a mode set gives the mode's own 80x25.
TEST_F(VideoTest, TheTextScreenTakesTheDisplaysSizeThroughTheTextSizeService) {
    struct Near {
        // The limits are at least 80x24, at most 255 columns, and no more than 64 KB of cells.
        // With 255 columns 128 rows fit (65280 bytes) and 129 do not; with 200 columns 163 rows
        // fit (65200 bytes) and 164 do not.
        bios::TextSize want, got;
    } near[] = {
        {{80, 25}, {80, 25}}, {{80, 24}, {80, 24}},   {{120, 40}, {120, 40}},   {{240, 100}, {240, 100}},
        {{60, 20}, {80, 24}}, {{300, 60}, {255, 60}}, {{255, 200}, {255, 128}}, {{200, 255}, {200, 163}},
    };
    for (const Near& n : near) {
        SCOPED_TRACE(std::to_string(n.want.columns) + "x" + std::to_string(n.want.rows));
        EXPECT_EQ(bios::supportedTextSize(n.want), n.got);
        bios::setDisplaySize(m, n.want);
        // E000h only reports: CL and CH give the display's size after clamping, DL and DH the
        // current screen's columns and rows.
        Regs r = call(0x10, 0xE000);
        EXPECT_EQ(r.al(), 0xE0);
        EXPECT_EQ(r.cl(), n.got.columns);
        EXPECT_EQ(r.ch(), n.got.rows);
        EXPECT_EQ(r.dx(), 0x1950) << "the screen itself stays 80x25 until a program asks";
    }
    for (bios::TextSize s : {bios::TextSize{80, 24}, bios::TextSize{132, 50}, bios::TextSize{240, 100},
                             bios::TextSize{255, 128}, bios::TextSize{80, 25}}) {
        SCOPED_TRACE(std::to_string(s.columns) + "x" + std::to_string(s.rows));
        // Row 23, column 79 is the last cell of 80x24, the smallest size, so the cursor lies on
        // the screen before and after each change.
        setCursor(23, 79);
        // CH carries the rows and CL the columns, so 132x50 is passed as 3284h. Carry clear means
        // the size was accepted.
        Regs r = call(0x10, 0xE001, 0, uint16_t(s.rows << 8 | s.columns));
        ASSERT_FALSE(r.cf());
        EXPECT_EQ(r.al(), 0xE0);
        EXPECT_EQ(d().columns, s.columns);
        EXPECT_EQ(d().rowsMinus1 + 1, s.rows);
        EXPECT_GE(d().pageSize, s.columns * s.rows * 2);
        EXPECT_EQ(call(0x10, 0x0F00).ax(), uint16_t(s.columns << 8 | 3));
        EXPECT_EQ(call(0x10, 0xE000).dx(), uint16_t(s.rows << 8 | s.columns));
        // The last cell: written through the BIOS, where the display reads it (past BFFFFh
        // for a screen of more than 32 KB).
        setCursor(s.rows - 1, s.columns - 1);
        call(0x10, 0x0A5A, 0, 1);
        // Uses a linear address because the offset may leave the usual 32 KB window: for 240x100
        // the last cell is at B8000h + 47998 = C3B7Eh.
        EXPECT_EQ(*m.mem().ptr(0xB8000 + uint32_t((s.rows * s.columns - 1) * 2)), 'Z');
        EXPECT_EQ(readCell(m, Row(s.rows - 1), Col(s.columns - 1)).ch, 'Z');
        EXPECT_EQ(bios::cursorView(m).row.value, s.rows - 1);
    }
    struct Refused {
        const char* what;
        uint16_t cx;
    } refused[] = {
        {"79 columns", 0x194F},
        {"23 rows", 0x1750},
        {"more cells than 64 KB hold", uint16_t(200 << 8 | 200)},
        {"no columns", 0x1900},
    };
    // Starts from 120x40 rather than the default, so a refused call that fell back to 80x25 would
    // show up as a change.
    call(0x10, 0xE001, 0, 0x2878);
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        Regs r = call(0x10, 0xE001, 0, c.cx);
        EXPECT_TRUE(r.cf());
        EXPECT_EQ(d().columns, 120);
        EXPECT_EQ(d().rowsMinus1, 39);
    }
    call(0x10, 0x1112);
    EXPECT_EQ(bios::screenRows(m), 80) << "the 8x8 font doubles the rows";
    // Even 80x25 is refused here, so it is the loaded font and not the size that decides.
    EXPECT_TRUE(call(0x10, 0xE001, 0, 0x1950).cf()) << "not with the 8x8 font";
    call(0x10, 0x0003);
    EXPECT_EQ(call(0x10, 0xE000).dx(), 0x1950) << "a mode set gives 80x25";
    call(0x10, 0x0007);
    EXPECT_TRUE(call(0x10, 0xE001, 0, 0x2878).cf()) << "not in monochrome";
}

TEST_F(VideoTest, RowSettingsAndAdaptersGiveTheirScreens) {
    struct Case {
        VideoAdapter adapter;
        int rows;
        int expectRows, expectHeight, mode;
        uint16_t segment;
    };
    // A height of 0 is what the BIOS data holds on CGA and MDA. On an EGA the 350 scan lines give
    // 350 / 14 = 25 rows, or 43 with the 8-line font.
    const Case cases[] = {
        {VideoAdapter::Vga, 50, 50, 8, 3, 0xB800}, {VideoAdapter::Vga, 43, 43, 8, 3, 0xB800},
        {VideoAdapter::Ega, 43, 43, 8, 3, 0xB800}, {VideoAdapter::Ega, 25, 25, 14, 3, 0xB800},
        {VideoAdapter::Cga, 25, 25, 0, 3, 0xB800}, {VideoAdapter::Mda, 25, 25, 0, 7, 0xB000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.adapter)) + " rows " + std::to_string(c.rows));
        Settings s;
        s.adapter = c.adapter;
        s.rows = c.rows;
        reboot(s);
        EXPECT_EQ(bios::screenRows(m), c.expectRows);
        EXPECT_EQ(uint16_t(d().charHeight), c.expectHeight);
        EXPECT_EQ(d().videoMode, c.mode);
        EXPECT_EQ(bios::videoSegment(m), Segment(c.segment));
        // Bits 4-5 of the equipment word name the initial display: both set for monochrome, 20h
        // for 80-column colour.
        EXPECT_EQ(d().equipment & 0x30, c.mode == 7 ? 0x30 : 0x20);
    }
    // EGA: the 8x8 font gives 43 rows; CGA has no font functions and no combination code.
    Settings ega;
    ega.adapter = VideoAdapter::Ega;
    reboot(ega);
    call(0x10, 0x1112);
    EXPECT_EQ(bios::screenRows(m), 43);
    EXPECT_EQ(call(0x10, 0x1A00).al(), 0x00) << "1Ah is a VGA function";
    Settings cga;
    cga.adapter = VideoAdapter::Cga;
    reboot(cga);
    call(0x10, 0x1112);
    EXPECT_EQ(bios::screenRows(m), 25);
    EXPECT_EQ(call(0x10, 0x1A00).al(), 0x00);
    // BL comes back as the 10h that was passed in, which is how a program sees that the function
    // is absent.
    EXPECT_EQ(call(0x10, 0x1200, 0x0010).bl(), 0x10) << "no EGA information on a CGA";
}

TEST_F(VideoTest, CursorShapeReadsBackAsSetAndTheDisplayGetsItScaled) {
    struct Case {
        uint16_t cx;
        bool visible;
        int start, end;  // scan lines of the 16-line VGA cell
    };
    const Case cases[] = {
        {0x0607, true, 14, 15}, {0x0007, true, 0, 15},  {0x0407, true, 8, 15},
        {0x2000, false, 0, 0},  {0x0D0E, true, 13, 14}, {0x0100, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cx);
        call(0x10, 0x0100, 0, c.cx);
        EXPECT_EQ(call(0x10, 0x0300).cx(), c.cx);
        EXPECT_EQ(d().cursorShape, c.cx);
        bios::CursorView v = bios::cursorView(m);
        EXPECT_EQ(v.visible, c.visible);
        if (c.visible) {
            EXPECT_EQ(v.startLine, c.start);
            EXPECT_EQ(v.endLine, c.end);
        }
    }
    // With emulation off the CRTC gets the value as given; in 50-row mode no scaling.
    call(0x10, 0x1201, 0x0034);
    call(0x10, 0x0100, 0, 0x0607);
    EXPECT_EQ(bios::cursorView(m).startLine, 6);
    call(0x10, 0x1200, 0x0034);
    call(0x10, 0x1112);
    EXPECT_EQ(bios::cursorView(m).endLine, 7);
    EXPECT_EQ(bios::cursorView(m).charHeight, 8);
}

TEST_F(VideoTest, CursorPositionIsKeptPerPageAndShownForTheActivePage) {
    setCursor(5, 10, 0);
    setCursor(7, 3, 1);
    // BH selects the page to ask about, so both positions can be read while page 0 stays on
    // display.
    EXPECT_EQ(call(0x10, 0x0300, 0x0100).dx(), 0x0703);
    EXPECT_EQ(call(0x10, 0x0300, 0x0000).dx(), 0x050A);
    EXPECT_EQ(bios::cursorView(m).row, Row(5));
    call(0x10, 0x0501);
    EXPECT_EQ(d().activePage, 1);
    // The offset is the page number times the page size, 1 x 1000h.
    EXPECT_EQ(d().pageOffset, 0x1000);
    EXPECT_EQ(bios::cursorView(m).row, Row(7));
    EXPECT_EQ(bios::cursorView(m).col, Col(3));
    EXPECT_EQ(call(0x10, 0x0F00).bh(), 1);
    call(0x10, 0x0508);  // no such page: ignored
    EXPECT_EQ(d().activePage, 1);
}

TEST_F(VideoTest, BlinkOrBrightBackground) {
    EXPECT_TRUE(bios::blinkEnabled(m));
    call(0x10, 0x1003, 0x0000);
    EXPECT_FALSE(bios::blinkEnabled(m));
    // Bit 5 of the saved mode register value is the blink bit; it has to follow the palette
    // function, since programs read it from the BIOS data.
    EXPECT_EQ(d().modeSelect & 0x20, 0);
    call(0x10, 0x1003, 0x0001);
    EXPECT_TRUE(bios::blinkEnabled(m));
    EXPECT_EQ(d().modeSelect & 0x20, 0x20);
    call(0x10, 0x1003, 0x0000);
    call(0x10, 0x0003);
    EXPECT_TRUE(bios::blinkEnabled(m)) << "a mode set turns blinking back on";

    Settings cga;
    cga.adapter = VideoAdapter::Cga;
    reboot(cga);
    call(0x10, 0x1003, 0x0000);
    EXPECT_TRUE(bios::blinkEnabled(m)) << "CGA: only the mode register switches it";
    // Clears just the blink bit and writes the other mode bits back as they were.
    m.out(0x3D8, uint8_t(d().modeSelect & ~0x20));
    EXPECT_FALSE(bios::blinkEnabled(m));

    // A program waiting for the vertical retrace sees it start and end.
    int reads = 0;
    while (m.in(0x3DA) & 0x08) ++reads;
    while (!(m.in(0x3DA) & 0x08)) ++reads;
    // Counts the reads that did not yet show the awaited state in both loops together. The status
    // bit must therefore change within a few reads; if it stuck at either value, one of the loops
    // would never end.
    EXPECT_LE(reads, 2);
}

TEST_F(VideoTest, ScrollingMovesOnlyTheRectangle) {
    fillPattern();
    // AL is the line count, BH the attribute for the blank lines, CX the top-left and DX the
    // bottom-right corner, both inclusive. The checks read columns 2 to 11, one more on each side,
    // to show that the neighbours stay put.
    call(0x10, 0x0601, 0x1F00, 0x0203, 0x050A);  // up 1: rows 2-5, columns 3-10
    EXPECT_EQ(rowText(2, 2, 10), "CDDDDDDDDC");
    EXPECT_EQ(rowText(4, 2, 10), "EFFFFFFFFE");
    EXPECT_EQ(rowText(5, 2, 10), "F        F");
    EXPECT_EQ(readCell(m, Row(5), Col(3)).attr, 0x1F);
    EXPECT_EQ(readCell(m, Row(2), Col(3)).attr, 3) << "cells keep their attributes";
    EXPECT_EQ(rowText(6, 0, 80), std::string(80, 'G'));

    call(0x10, 0x0702, 0x7000, 0x0203, 0x050A);  // down 2
    EXPECT_EQ(rowText(2, 2, 10), "C        C");
    EXPECT_EQ(rowText(3, 2, 10), "D        D");
    // Row 4 receives what row 2 held after the first scroll, the letter D, while the border
    // columns keep their E.
    EXPECT_EQ(rowText(4, 2, 10), "EDDDDDDDDE");
    EXPECT_EQ(readCell(m, Row(3), Col(10)).attr, 0x70);

    call(0x10, 0x0600, 0x0700, 0x0000, 0x184F);  // AL=0: clear the whole screen
    EXPECT_EQ(rowText(0, 0, 80), std::string(80, ' '));
    EXPECT_EQ(rowText(24, 0, 80), std::string(80, ' '));

    fillPattern();
    // After clipping, the window is rows 23 and 24. Scrolling by 5 is more than its height, so it
    // is simply blanked, and row 22 above it must survive.
    call(0x10, 0x0605, 0x0700, 0x1700, 0xFFFF);  // bottom-right beyond the screen is clipped
    EXPECT_EQ(rowText(23, 0, 3), "   ");
    EXPECT_EQ(rowText(22, 0, 3), "WWW");
}

TEST_F(VideoTest, WriteAndReadCharactersAtTheCursor) {
    setCursor(3, 78);
    // The four cells are columns 78 and 79 of row 3, then columns 0 and 1 of row 4.
    call(0x10, 0x09B1, 0x001E, 4);  // 4 x B1h in yellow on blue, wraps onto row 4
    EXPECT_EQ(readCell(m, Row(3), Col(79)), (Cell{0xB1, 0x1E}));
    EXPECT_EQ(readCell(m, Row(4), Col(1)), (Cell{0xB1, 0x1E}));
    EXPECT_EQ(readCell(m, Row(4), Col(2)), (Cell{' ', 0x07}));
    EXPECT_EQ(call(0x10, 0x0300).dx(), 0x034E) << "09h does not move the cursor";
    EXPECT_EQ(call(0x10, 0x0800).ax(), 0x1EB1);
    call(0x10, 0x0A07, 0, 1);  // control codes are drawn as glyphs, attribute kept
    EXPECT_EQ(readCell(m, Row(3), Col(78)), (Cell{0x07, 0x1E}));
    EXPECT_EQ(host.beeps, 0);
}

// Starting at row 24, column 78, 'a' and 'b' fill the line and the wrap scrolls once; the line
// feed scrolls again, which puts 'a' on row 22. Backspace only moves the cursor, so 'd' replaces
// 'c' in column 0 and the cursor ends at column 1. The 4Eh attribute shows that teletype output
// keeps the colour already in the cell.
TEST_F(VideoTest, TeletypeWritesWrapsScrollsAndTellsTheHost) {
    setCursor(24, 78);
    // Zeroed after the cursor is placed, so the later check covers the teletype calls alone.
    host.taken = 0;
    bios::writeCell(m, Row(24), Col(78), Cell{' ', 0x4E});
    for (char ch : std::string("ab\r\nc\bd\a")) call(0x10, uint16_t(0x0E00 | uint8_t(ch)));
    EXPECT_EQ(host.tty, "ab\r\nc\bd\a");
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(host.taken, 0) << "teletype output does not take the screen";
    EXPECT_EQ(readCell(m, Row(22), Col(78)), (Cell{'a', 0x4E})) << "scrolled up twice";
    EXPECT_EQ(readCell(m, Row(22), Col(79)).ch, 'b');
    EXPECT_EQ(readCell(m, Row(24), Col(0)).ch, 'd');
    EXPECT_EQ(call(0x10, 0x0300).dx(), 0x1801);
}

TEST_F(VideoTest, DrawingCallsTakeTheScreenOnce) {
    call(0x10, 0x0F00);
    call(0x10, 0x0300);
    call(0x10, 0x0800);
    call(0x10, 0x1A00);
    call(0x10, 0x1130);
    call(0x10, 0x0E41);
    call(0x10, 0x0941, 0x000F, 1);  // console text coloured at the cursor, as DOS tools do
    call(0x10, 0x0A20, 0, 5);
    call(0x10, 0x4F00);  // no such function
    EXPECT_EQ(host.taken, 0);
    call(0x10, 0x0100, 0, 0x2000);
    call(0x10, 0x0600, 0x0700, 0, 0x184F);
    // Two calls that may take the screen follow, yet the count is 1: once taken, the screen is not
    // reported again.
    EXPECT_EQ(host.taken, 1);
}

TEST_F(VideoTest, ModeNumbersAndDisplayCombination) {
    call(0x10, 0x0001);
    EXPECT_EQ(bios::screenColumns(m), 40);
    // 40 x 25 x 2 = 2000 bytes, rounded up to 2048.
    EXPECT_EQ(d().pageSize, 0x0800);
    call(0x10, 0x0007);
    EXPECT_EQ(bios::videoSegment(m), Segment(0xB000));
    EXPECT_EQ(uint16_t(d().crtcPort), 0x3B4);
    EXPECT_EQ(call(0x10, 0x1200, 0x0010).bh(), 1) << "mono addressing";
    call(0x10, 0x0013);
    EXPECT_EQ(call(0x10, 0x0F00).ax(), 0x2813);
    EXPECT_FALSE(bios::inTextMode(m));
    EXPECT_FALSE(bios::cursorView(m).visible);
    call(0x10, 0x0009);  // PCjr mode: not there, nothing changes
    EXPECT_EQ(d().videoMode, 0x13);
    // Bit 7 keeps video memory and reads back through 0Fh.
    call(0x10, 0x0003);
    bios::writeCell(m, Row(0), Col(0), Cell{'X', 0x1F});
    // 83h is mode 3 with bit 7 set. The 'X' written before must outlive this mode set and vanish
    // with the plain one after it.
    call(0x10, 0x0083);
    EXPECT_EQ(call(0x10, 0x0F00).al(), 0x83);
    EXPECT_EQ(readCell(m, Row(0), Col(0)).ch, 'X');
    call(0x10, 0x0003);
    EXPECT_EQ(readCell(m, Row(0), Col(0)), (Cell{' ', 0x07}));
    Regs r = call(0x10, 0x1A00);
    // AL=1Ah is the sign that the function exists; BL=08h then stands for a VGA with a colour
    // display.
    EXPECT_EQ(r.al(), 0x1A);
    EXPECT_EQ(r.bl(), 0x08);
}

TEST_F(VideoTest, WriteStringWithAndWithoutAttributes) {
    const char pairs[] = {'H', 0x1F, 'i', 0x2F, '\r', 0x00, '\n', 0x00, '!', 0x4F};
    m.mem().copyIn(0x30000, pairs, sizeof pairs);
    Regs r;
    r.a = 0x1303;  // pairs, move the cursor
    // CX counts characters and not bytes: five pairs take 10 bytes, and the carriage return and
    // line feed count too. They move the cursor from row 10 to row 11, column 0, without being
    // drawn, so after '!' it stands at 0B01h.
    r.c = 5;
    r.d = 0x0A05;
    r.es = 0x3000;
    r.bp = 0;
    m.interrupt(0x10, r);
    EXPECT_EQ(readCell(m, Row(10), Col(5)), (Cell{'H', 0x1F}));
    EXPECT_EQ(readCell(m, Row(10), Col(6)), (Cell{'i', 0x2F}));
    EXPECT_EQ(readCell(m, Row(11), Col(0)), (Cell{'!', 0x4F}));
    EXPECT_EQ(call(0x10, 0x0300).dx(), 0x0B01);

    m.mem().writeString(Far(0, 0x3000), "ok", false);
    // Starts from fresh registers, so nothing the previous call returned, BP included, leaks into
    // this one.
    r = Regs();
    r.a = 0x1300;  // one attribute, cursor stays
    r.b = 0x0070;
    r.c = 2;
    r.d = 0x0000;
    r.es = 0x3000;
    m.interrupt(0x10, r);
    EXPECT_EQ(readCell(m, Row(0), Col(1)), (Cell{'k', 0x70}));
    EXPECT_EQ(call(0x10, 0x0300).dx(), 0x0B01);
}

TEST(VideoSettings, AdapterAndRowsFromTheEnvironment) {
    struct Case {
        const char* video;
        const char* rows;
        std::optional<VideoAdapter> adapter;  // nullopt: refused
        const char* blamed = nullptr;         // the variable the message names
    };
    // A missing adapter name means VGA, names must be in lower case, and the row count is checked
    // against the adapter: 43 is accepted for an EGA, 50 is not.
    const Case cases[] = {
        {"vga", "50", VideoAdapter::Vga},         {"ega", "43", VideoAdapter::Ega},
        {"cga", nullptr, VideoAdapter::Cga},      {"mda", "25", VideoAdapter::Mda},
        {nullptr, "43", VideoAdapter::Vga},       {"ega", "50", std::nullopt, "VPC_ROWS"},
        {"cga", "43", std::nullopt, "VPC_ROWS"},  {"VGA", nullptr, std::nullopt, "VPC_VIDEO"},
        {"", nullptr, std::nullopt, "VPC_VIDEO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video ? c.video : "-") + "/" + (c.rows ? c.rows : "-"));
        std::string error;
        // The lookup is passed in, so the test never touches the real environment; a null pointer
        // means the variable is not set.
        auto s = Settings::fromEnvironment(error, [&](const char* name) -> const char* {
            if (!std::strcmp(name, "VPC_VIDEO")) return c.video;
            if (!std::strcmp(name, "VPC_ROWS")) return c.rows;
            return nullptr;
        });
        // Has to be an ASSERT: past it, a parsed result implies an expected adapter to
        // dereference, and a refusal implies a row whose blamed name is filled in. New refused
        // rows must therefore name their variable.
        ASSERT_EQ(s.has_value(), c.adapter.has_value()) << error;
        if (s) EXPECT_EQ(s->adapter, *c.adapter);
        else EXPECT_NE(error.find(c.blamed), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace pc::test
