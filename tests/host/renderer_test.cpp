#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/host/cp437.h"
#include "pc/host/headless_terminal.h"
#include "pc/host/renderer.h"

namespace pc::host {
namespace {

void put(Machine& m, int row, int col, uint8_t ch, uint8_t attr) {
    Far at(uint16_t(bda(m).pageOffset + (row * 80 + col) * 2), 0xB800);
    m.mem().write8(at, ch);
    m.mem().write8(at + 1, attr);
}

void setCursor(Machine& m, int row, int col) { bda(m).cursorPos[0] = uint16_t(row << 8 | col); }

struct RendererTest : ::testing::Test {
    Machine m;
    RendererTest() {
        initBiosData(m, 25);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) put(m, r, c, ' ', 0x07);
    }
};

TEST_F(RendererTest, EveryGlyphAndAttributeComesBackFromATerminalEmulator) {
    // Cell i holds glyph i and attribute i for the first 256 cells, then mixed pairs.
    for (int i = 0; i < 2000; ++i) {
        uint8_t ch = uint8_t(i < 256 ? i : i * 7), attr = uint8_t(i < 256 ? i : i * 13 + 5);
        put(m, i / 80, i % 80, ch, attr);
    }
    for (bool blink : {true, false}) {
        SCOPED_TRACE(blink ? "blink" : "bright background");
        if (blink) bda(m).modeSelect |= 0x20;
        else bda(m).modeSelect &= uint8_t(~0x20);
        setCursor(m, 7, 33);
        HeadlessTerminal term;
        term.show(m);
        for (int i = 0; i < 2000; ++i) {
            int r = i / 80, c = i % 80;
            Far at(uint16_t((r * 80 + c) * 2), 0xB800);
            uint8_t ch = m.mem().read8(at), attr = m.mem().read8(at + 1);
            if (ch == 0) ch = ' ';  // 00h shows blank, as a space does
            Cell got = term.cell(r, c);
            ASSERT_EQ(got.ch, ch) << "glyph at " << r << "," << c;
            ASSERT_EQ(got.attr, attr) << "attribute at " << r << "," << c << " glyph " << int(ch);
        }
        EXPECT_EQ(term.screen().cursorRow(), 7);
        EXPECT_EQ(term.screen().cursorCol(), 33);
    }
}

TEST_F(RendererTest, WritesOnlyWhatChanged) {
    HeadlessTerminal term;
    term.show(m);
    EXPECT_EQ(term.show(m), 0u) << "an unchanged screen writes nothing";

    put(m, 5, 10, 'X', 0x1E);
    term.show(m);
    // Move, yellow on blue (PC blue 1 is ANSI 4, PC yellow 14 is bright ANSI 3), glyph,
    // back to the cursor.
    EXPECT_EQ(term.lastOutput(), "\x1b[6;11H\x1b[93;44mX\x1b[H");

    setCursor(m, 3, 4);
    term.show(m);
    EXPECT_EQ(term.lastOutput(), "\x1b[4;5H");

    // Two neighbours in the same style need no second move or colour change.
    put(m, 5, 11, 'Y', 0x1E);
    put(m, 5, 12, 'Z', 0x1E);
    term.show(m);
    EXPECT_EQ(term.lastOutput(), "\x1b[6;12HYZ\x1b[4;5H");

    // A short gap is re-sent rather than jumped over.
    put(m, 5, 10, 'x', 0x1E);
    put(m, 5, 13, 'w', 0x1E);
    term.show(m);
    EXPECT_EQ(term.lastOutput(), "\x1b[6;11HxYZw\x1b[4;5H");

    // Only the SGR parameters that differ are sent; the blink bit goes on and off.
    put(m, 0, 0, 'b', 0x9E);
    put(m, 0, 1, 'n', 0x1F);
    term.show(m);
    EXPECT_EQ(term.lastOutput(), "\x1b[H\x1b[5mb\x1b[97;25mn\x1b[4;5H");
    EXPECT_EQ(term.cell(0, 0).attr, 0x9E);
    EXPECT_EQ(term.cell(0, 1).attr, 0x1F);
}

TEST_F(RendererTest, CursorShapeAndVisibility) {
    HeadlessTerminal term;
    term.show(m);
    EXPECT_NE(term.lastOutput().find("\x1b[3 q"), std::string::npos) << "underline cursor";
    EXPECT_TRUE(term.screen().cursorVisible());
    bda(m).cursorShape = 0x0007;  // full block
    term.show(m);
    EXPECT_EQ(term.lastOutput(), "\x1b[1 q");
    EXPECT_EQ(term.screen().cursorShape(), CursorShape::Block);
    bda(m).cursorShape = 0x2007;  // bit 5 of the start line hides it
    term.show(m);
    EXPECT_EQ(term.lastOutput(), "\x1b[?25l");
    EXPECT_FALSE(term.screen().cursorVisible());
    bda(m).cursorShape = 0x0607;
    term.show(m);
    EXPECT_EQ(term.lastOutput(), "\x1b[3 q\x1b[?25h");
}

// Runs of blank cells are erased in their own colours where that is shorter than spaces:
// erase to the end of a row that ends at the terminal's edge, else erase a count of cells.
TEST_F(RendererTest, BlankRunsAreErasedInTheirColoursWhereThatIsShorter) {
    auto fill = [&](int row, int from, int to, uint8_t ch, uint8_t attr) {
        for (int c = from; c < to; ++c) put(m, row, c, ch, attr);
    };
    fill(0, 0, 80, ' ', 0x1F);  // a blue title row
    fill(0, 0, 5, 'T', 0x1F);
    fill(1, 10, 50, ' ', 0x40);  // a red bar in the middle of a row
    fill(1, 50, 51, 'B', 0x07);
    fill(2, 0, 80, 0x00, 0x2F);  // 00h glyphs are blank too
    fill(3, 3, 6, ' ', 0x30);    // too short to erase
    fill(3, 6, 7, '|', 0x07);
    fill(4, 20, 80, ' ', 0x07);
    fill(4, 20, 21, 'x', 0x07);
    for (int r = 5; r < 25; ++r) fill(r, 0, 80, ' ', 0x61);
    for (auto [rows, cols] : {std::pair{25, 80}, std::pair{30, 100}}) {
        SCOPED_TRACE(std::to_string(cols) + " columns");
        HeadlessTerminal term(rows, cols);
        size_t bytes = term.show(m);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                Cell want = captureFrame(m).at(r, c);
                if (want.ch == 0) want.ch = ' ';
                ASSERT_EQ(term.cell(r, c), want) << "cell " << r << "," << c;
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 80; c < cols; ++c)
                ASSERT_EQ(term.cell(r, c), (Cell{' ', 0x07})) << "beyond the PC screen at " << r << "," << c;
        // Spaces alone would take two thousand bytes; erasing, a few dozen a row at most.
        EXPECT_LT(bytes, 25u * 24) << term.lastOutput().size();
        // Changing the colour of a blank run repaints it the same way.
        fill(1, 10, 50, ' ', 0x50);
        term.show(m);
        EXPECT_EQ(term.cell(1, 30), (Cell{' ', 0x50}));
        EXPECT_EQ(term.cell(1, 50), (Cell{'B', 0x07}));
        fill(1, 10, 50, ' ', 0x40);
    }
}

// A terminal that repeats characters (REP) gets a run of one glyph once and a count; the
// screen is the same either way.
TEST_F(RendererTest, RunsOfOneGlyphAreRepeatedWhereTheTerminalRepeatsThem) {
    for (int c = 0; c < 80; ++c) put(m, 3, c, c == 0 ? 0xDA : c == 79 ? 0xBF : 0xC4, 0x1B);  // a box's top
    for (int c = 10; c < 14; ++c) put(m, 6, c, 'x', 0x07);                                   // too short to pay
    size_t plain = 0;
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeating" : "not repeating");
        HeadlessTerminal term;
        term.renderer().setRepeat(repeat);
        size_t bytes = term.show(m);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) ASSERT_EQ(term.cell(r, c), captureFrame(m).at(r, c)) << r << "," << c;
        bool repeated = term.lastOutput().find("\xe2\x94\x80\x1b[77b") != std::string::npos;
        EXPECT_EQ(repeated, repeat) << term.lastOutput();
        EXPECT_NE(term.lastOutput().find("xxxx"), std::string::npos) << "four letters cost less than a repeat";
        if (!repeat) plain = bytes;
        else EXPECT_LT(bytes + 200, plain);
        // A changed run in the middle of a row is repeated where it changed.
        for (int c = 20; c < 60; ++c) put(m, 3, c, 0xCD, 0x1B);
        term.show(m);
        EXPECT_EQ(term.lastOutput().find("\x1b[39b") != std::string::npos, repeat) << term.lastOutput();
        for (int c = 0; c < 80; ++c) ASSERT_EQ(term.cell(3, c), captureFrame(m).at(3, c)) << c;
        for (int c = 20; c < 60; ++c) put(m, 3, c, 0xC4, 0x1B);
    }
}

// A screen drawn afresh is erased in its commonest blank colours (the erase fills with the
// current background) rather than erased row by row; a frame that changes most cells is drawn
// afresh when that is shorter than the changes.
TEST_F(RendererTest, AFreshScreenIsErasedInItsCommonestBlankColours) {
    auto paintAll = [&](uint8_t attr) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) put(m, r, c, ' ', attr);
        for (int c = 0; c < 5; ++c) put(m, 0, c, 'T', 0x70);
        put(m, 12, 40, 'x', 0x4F);
    };
    auto same = [&](HeadlessTerminal& term) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) ASSERT_EQ(term.cell(r, c), captureFrame(m).at(r, c)) << r << "," << c;
    };
    paintAll(0x1E);
    HeadlessTerminal term;
    size_t first = term.show(m);
    same(term);
    EXPECT_EQ(term.lastOutput().rfind("\x1b[0;93;44m\x1b[H\x1b[2J", 0), 0u) << term.lastOutput();
    EXPECT_EQ(term.lastOutput().find("\x1b[K"), std::string::npos) << "nothing erased twice";
    EXPECT_LT(first, 80u);

    paintAll(0x2F);  // every blank cell changes colour
    size_t second = term.show(m);
    same(term);
    EXPECT_NE(term.lastOutput().find("\x1b[H\x1b[2J"), std::string::npos) << term.lastOutput();
    EXPECT_LT(second, 80u);

    put(m, 20, 20, 'y', 0x2F);
    term.show(m);
    same(term);
    EXPECT_EQ(term.lastOutput().find("\x1b[2J"), std::string::npos) << "a small change is drawn alone";
}

// Lone letters in other colours amid a run (a menu's hot letters) are written in the run's
// colours first and in their own at the end: one colour switch for all of them.
TEST_F(RendererTest, LoneCellsInOtherColoursAreDrawnInTheirOwnAtTheEnd) {
    const std::string menu = "  File  Block  Search  Mark";
    for (size_t c = 0; c < menu.size(); ++c) {
        bool hot = c > 0 && menu[c - 1] == ' ' && menu[c] != ' ';
        put(m, 1, int(c), uint8_t(menu[c]), hot ? 0x1F : 0x1E);
    }
    for (int c = int(menu.size()); c < 80; ++c) put(m, 1, c, ' ', 0x1E);
    HeadlessTerminal term;
    term.show(m);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(term.cell(r, c), captureFrame(m).at(r, c)) << r << "," << c;
    const std::string& out = term.lastOutput();
    size_t white = 0;
    for (size_t at = out.find("97"); at != std::string::npos; at = out.find("97", at + 1)) ++white;
    EXPECT_EQ(white, 1u) << out;
}

TEST_F(RendererTest, SmallTerminalGetsANoticeAndLargerOneTheScreenAtTopLeft) {
    put(m, 0, 0, 'A', 0x07);
    put(m, 24, 79, 'Z', 0x07);
    Frame f = captureFrame(m);
    Renderer r;
    std::string out;
    r.render(f, 20, 60, out);
    EXPECT_TRUE(r.showingNotice());
    EXPECT_NE(out.find("60x20"), std::string::npos) << out;
    EXPECT_NE(out.find("80x25"), std::string::npos) << out;
    out.clear();
    r.render(f, 20, 60, out);
    EXPECT_EQ(out, "") << "the notice is not rewritten while nothing changes";
    // The PC screen changes size under the notice (the session follows the terminal): the
    // notice names the new size.
    Frame smaller = f;
    smaller.rows = 24;
    smaller.cells.resize(size_t(24 * 80));
    out.clear();
    r.render(smaller, 20, 60, out);
    EXPECT_NE(out.find("80x24"), std::string::npos) << out;

    VtermScreen big(30, 100);
    out.clear();
    r.render(f, 30, 100, out);
    EXPECT_FALSE(r.showingNotice());
    big.write(out);
    EXPECT_EQ(big.cell(0, 0, true).ch, 'A');
    EXPECT_EQ(big.cell(24, 79, true).ch, 'Z');
    EXPECT_EQ(big.cell(24, 80, true).ch, ' ');
    EXPECT_EQ(big.cell(29, 99, true).ch, ' ');
}

TEST_F(RendererTest, MonochromeAttributes) {
    bda(m).videoMode = 7;
    struct Case {
        uint8_t attr;
        TermStyle style;
    } cases[] = {
        {0x07, {7, 0, false, false}}, {0x0F, {15, 0, false, false}}, {0x01, {7, 0, false, true}},
        {0x09, {15, 0, false, true}}, {0x70, {0, 7, false, false}},  {0x00, {0, 0, false, false}},
        {0x87, {7, 0, true, false}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.attr);
        EXPECT_EQ(styleOf(c.attr, true, true), c.style);
    }
}

TEST(RendererBooted, CursorAndBlinkComeFromTheVideoBios) {
    Machine m;
    std::string error;
    boot(m, *Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; }));
    Regs r = ahRegs(0x02);
    r.d = uint16_t(12 << 8 | 40);
    m.interrupt(0x10, r);
    r = ahRegs(0x01);
    r.c = 0x0007;
    m.interrupt(0x10, r);
    r = ahRegs(0x10, 0x03);  // attribute bit 7: bright background
    r.b = 0;
    m.interrupt(0x10, r);
    put(m, 0, 0, 'B', 0xC7);
    HeadlessTerminal term;
    term.show(m);
    EXPECT_EQ(term.screen().cursorRow(), 12);
    EXPECT_EQ(term.screen().cursorCol(), 40);
    EXPECT_EQ(term.screen().cursorShape(), CursorShape::Block);
    EXPECT_EQ(term.cell(0, 0).attr, 0xC7);
    EXPECT_NE(term.lastOutput().find("101mB"), std::string::npos) << term.lastOutput().substr(0, 40);
    r = ahRegs(0x01);
    r.c = 0x2000;
    m.interrupt(0x10, r);
    term.show(m);
    EXPECT_FALSE(term.screen().cursorVisible());
}

TEST(Cp437, GlyphsMapBothWaysAndForeignCharactersFindTheNearest) {
    for (int b = 1; b < 256; ++b) {
        if (b == 0x20) continue;
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(uint8_t(b))), b) << "byte " << b;
    }
    EXPECT_EQ(unicodeToCp437(0x256D), 0xDA);  // rounded corner
    EXPECT_EQ(unicodeToCp437(0x2014), '-');
    EXPECT_EQ(unicodeToCp437(0x4E2D), '?');
    std::string s;
    appendUtf8(s, 0x2592);
    EXPECT_EQ(s, "\xE2\x96\x92");
}

}  // namespace
}  // namespace pc::host
