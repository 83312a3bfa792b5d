// Screen services and the console over the machine's video BIOS.
#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "toolkit/colors.h"
#include "toolkit/console.h"
#include "toolkit/screen.h"
#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

// Drives the toolkit's screen and console calls on a booted headless machine and checks the
// outcome in video memory, in BIOS data or through the toolkit's own queries. The tests share the
// fixture's machine `m`, set up afresh for each test, and read cells back with its text, attribute
// and snapshot helpers. Rows and columns passed to the toolkit start at 1, whereas the raw memory
// and BIOS values compared here start at 0. Two tests go beyond that machine: one boots a second
// machine with a CGA adapter, the other attaches a host that records teletype output.
class ScreenTest : public ToolkitTest {};

TEST_F(ScreenTest, ModeLeftByAnotherProgramIsPickedUpOnRefresh) {
    setVideoMode(m, 3);
    writeString(m, pc::Row(1), pc::Col(1), "AB", 0x1E);
    // A cell is one word with the attribute in the high byte: 0x1E over 'A' (0x41).
    EXPECT_EQ(m.mem().read16(pc::Far(0, 0xB800)), 0x1E41);
    // Another program switches to mode 7 behind the toolkit's back.
    pc::Regs r = pc::ahRegs(0x00, 0x07);
    // Going straight to the BIOS bypasses the toolkit, so refreshScreen must run before the
    // toolkit is asked about the new mode.
    m.interrupt(0x10, r);
    refreshScreen(m);
    EXPECT_EQ(videoMode(m), 7);
    EXPECT_EQ(screenWidth(m), 80);
    writeString(m, pc::Row(2), pc::Col(3), "x", 0x07);
    // Row 2, column 3 is cell 80 + 2 = 82, two bytes each, so offset 164, now in the mono segment
    // 0xB000.
    EXPECT_EQ(m.mem().read16(pc::Far((80 + 2) * 2, 0xB000)), 0x0778);
    EXPECT_TRUE(usingMono(m));  // Auto takes the mono bytes in mode 7
}

TEST_F(ScreenTest, FontSwitchChangesTheRowsAndKeepsTheText) {
    writeString(m, pc::Row(3), pc::Col(1), "keep", 0x07);
    EXPECT_FALSE(font8x8(m));
    setFont8x8(m, true);
    EXPECT_TRUE(font8x8(m));
    EXPECT_EQ(screenHeight(m), 50);
    // Row 50 exists only while the 8x8 font is on, so this write proves the extra rows are usable.
    writeString(m, pc::Row(50), pc::Col(80), "z", 0x07);
    EXPECT_EQ(charAt(50, 80), 'z');
    setFont8x8(m, false);
    EXPECT_FALSE(font8x8(m));
    EXPECT_EQ(screenHeight(m), 25);
    EXPECT_EQ(text(3, 1, 4), "keep");
}

TEST_F(ScreenTest, CursorPositionAndShapes) {
    setCursor(m, pc::Row(10), pc::Col(20));
    EXPECT_EQ(cursorRow(m).value, 10);
    EXPECT_EQ(cursorCol(m).value, 20);
    // The BIOS keeps the row in the high byte and the column in the low one, both from 0: 9 and 19
    // (0x13).
    EXPECT_EQ(pc::bda(m).cursorPos[0], 0x0913);
    struct Case {
        CursorShape shape;
        uint16_t cx;
    };
    for (Case c : {Case{CursorShape::Hidden, 0x2000}, Case{CursorShape::Block, 0x0007},
                   Case{CursorShape::Insert, 0x0407}, Case{CursorShape::Normal, 0x0607}}) {
        setCursorShape(m, c.shape);
        EXPECT_EQ(pc::bda(m).cursorShape, c.cx) << int(c.shape);
        EXPECT_EQ(cursorShape(m), c.shape);
    }
}

TEST_F(ScreenTest, BlinkOrBrightBackgroundOnVgaAndCga) {
    setBlink(m, false);
    EXPECT_FALSE(blinkEnabled(m));
    setBlink(m, true);
    EXPECT_TRUE(blinkEnabled(m));
    // A second machine has its own memory, so it needs its own boot, data segment and heap before
    // any toolkit call; the same addresses can serve again.
    pc::Machine cga;
    pc::Settings s;
    s.adapter = pc::VideoAdapter::Cga;
    pc::boot(cga, s);
    cga.setDataSegment(pc::Segment(kDataSeg));
    initToolkit(cga, pc::ImageHeap::create(cga.mem(), kHeapBegin, kHeapEnd));
    setBlink(cga, false);  // through the mode control register
    EXPECT_FALSE(blinkEnabled(cga));
    setBlink(cga, true);
    EXPECT_TRUE(blinkEnabled(cga));
}

TEST_F(ScreenTest, SavedRowsAndRectanglesComeBackExactly) {
    paintPattern();
    auto before = snapshot();
    SavedRect* row = saveRow(m, pc::Row(25));
    SavedRect* rect = saveRect(m, pc::Row(3), pc::Col(70), pc::Row(6), pc::Col(85));  // clipped at 80
    ASSERT_NE(row, nullptr);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 80);
    // Measured while both saves are held, so that the releases below must show up as a gain in
    // free heap.
    uint32_t freeWhileSaved = heap->freeTotal();
    fillRow(m, pc::Row(25), pc::Col(1), 80, ' ', 0x70);
    fillRect(m, pc::Row(1), pc::Col(60), pc::Row(10), pc::Col(80), '#', 0x4F);
    restoreRect(m, row);
    restoreRect(m, rect);
    releaseRect(row);
    releaseRect(rect);
    EXPECT_GT(heap->freeTotal(), freeWhileSaved);
    auto after = snapshot();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            // Cells the fill changed and no restore covers: rows 1 to 10 from column 60, less the
            // saved rows 3 to 6 from column 70. Thus (3,69) still holds '#' and is skipped, while
            // (3,70) must match again. Row 25 was restored whole, so it is compared too.
            bool painted = (r <= 10 && c >= 60) && !(r >= 3 && r <= 6 && c >= 70);
            if (!painted) {
                EXPECT_EQ(after[size_t((r - 1) * 80 + c - 1)], before[size_t((r - 1) * 80 + c - 1)]) << r << "," << c;
            }
        }
}

TEST_F(ScreenTest, ScrollingARectangleByOneLine) {
    for (int r = 5; r <= 8; ++r) writeString(m, pc::Row(r), pc::Col(10), std::string(1, char('0' + r)) + "abc", 0x1E);
    // `true` moves the rows up and `false` down; the row left empty is blanked in the given
    // attribute. Row 5 takes "6ab" from row 6 and keeps its own 'c' in column 13.
    scrollRect(m, pc::Row(5), pc::Col(10), pc::Row(8), pc::Col(12), true, 0x17);
    EXPECT_EQ(text(5, 10, 13), "6abc");  // column 13 lies outside the rectangle and stays
    EXPECT_EQ(text(7, 10, 13), "8abc");
    EXPECT_EQ(text(8, 10, 13), "   c");
    EXPECT_EQ(attrAt(8, 10), 0x17);
    scrollRect(m, pc::Row(5), pc::Col(10), pc::Row(8), pc::Col(12), false, 0x17);
    EXPECT_EQ(text(5, 10, 13), "   c");
    EXPECT_EQ(text(6, 10, 13), "6abc");
}

TEST_F(ScreenTest, ConsoleWritesAtTheCursorInItsAttributesAndScrolls) {
    clearScreen(m);
    consoleWrite(m, "Hello");
    highVideo(m);
    consoleWriteLine(m, "!");
    normalVideo(m);
    EXPECT_EQ(text(1, 1, 6), "Hello!");
    EXPECT_EQ(attrAt(1, 1), 0x07);
    EXPECT_EQ(attrAt(1, 6), 0x0F);
    EXPECT_EQ(cursorRow(m).value, 2);
    EXPECT_EQ(cursorCol(m).value, 1);
    // A line longer than the screen wraps; output at the bottom scrolls everything up.
    consoleWrite(m, std::string(85, 'w'));
    // From row 2, 80 characters fill the row and the other 5 land on row 3, leaving the cursor at
    // column 6.
    EXPECT_EQ(text(3, 1, 5), "wwwww");
    EXPECT_EQ(cursorRow(m).value, 3);
    EXPECT_EQ(cursorCol(m).value, 6);
    setCursor(m, pc::Row(25), pc::Col(1));
    consoleWrite(m, "last\r\n");
    EXPECT_EQ(text(24, 1, 4), "last");
    // Row 2, full of 'w', has moved up to row 1 in place of "Hello!".
    EXPECT_EQ(text(1, 1, 6), "wwwwww");  // the first line scrolled away
    // Clearing to the end of the line leaves the cursor.
    setCursor(m, pc::Row(24), pc::Col(3));
    clearToEndOfLine(m);
    EXPECT_EQ(text(24, 1, 4), "la  ");
    EXPECT_EQ(cursorCol(m).value, 3);
    clearScreen(m);
    EXPECT_EQ(text(1), std::string(80, ' '));
    EXPECT_EQ(cursorRow(m).value, 1);
}

// A console that sees only teletype output (a live terminal before a program takes the
// screen) shows a cleared line as cleared: the old text does not show through what follows.
TEST_F(ScreenTest, ClearingToTheEndOfTheLineReachesATeletypeConsole) {
    struct ConsoleTap : pc::Host {
        std::string line;  // one terminal line: characters overwrite, CR and BS move
        size_t at = 0;
        void idle(pc::Machine&, std::span<const int>) override {}
        void teletype(pc::Machine&, uint8_t ch) override {
            if (ch == '\r') {
                at = 0;
            } else if (ch == '\b') {
                // `at` is unsigned, so a backspace at the start of the line must stay at 0 rather
                // than wrap round.
                at = at ? at - 1 : 0;
            } else if (ch != '\n') {
                if (line.size() <= at) line.resize(at + 1, ' ');
                line[at++] = char(ch);
            }
        }
    } tap;
    m.setHost(&tap);
    // The old text runs to the next-to-last column: teletype output at the last one would wrap.
    const std::string prompt = "Press ESC to abort, any other key to continue...";
    for (int col : {1, 5, 31, 79}) {
        SCOPED_TRACE(col);
        // Builds 79 columns: filler 'x' before the cursor, then old text to be cleared. At column
        // 31 that is 30 + 48 characters and one dot; at column 79 only the prompt's 'P' is left.
        tap.line = (std::string(size_t(col - 1), 'x') + prompt + std::string(80, '.')).substr(0, 79);
        // The tap sees no cursor moves, only characters, so its position is set by hand to match
        // setCursor.
        tap.at = size_t(col - 1);
        setCursor(m, pc::Row(10), pc::Col(col));
        clearToEndOfLine(m);
        EXPECT_EQ(cursorRow(m).value, 10);
        EXPECT_EQ(cursorCol(m).value, col);
        EXPECT_EQ(text(10, col), std::string(size_t(80 - col + 1), ' '));
        consoleWrite(m, "Swap");
        // Trailing blanks are cut because clearing may leave them; any old text still showing
        // would survive the cut and fail the comparison. The tap does not wrap, so at column 79
        // "Swap" simply extends the line to 82 characters.
        std::string shown = tap.line.substr(0, tap.line.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, std::string(size_t(col - 1), 'x') + "Swap") << shown;
    }
    // `tap` is a local while `m` belongs to the fixture and outlives it, so the host is detached
    // before the test returns.
    m.setHost(nullptr);
}

TEST_F(ScreenTest, MonoMappingAndColourChoice) {
    struct Case {
        AttrPair p;
        uint8_t choice;
        uint8_t expected;
    };
    // Each pair is the colour attribute, then the mono one. A mono byte of 0xFF asks for one
    // derived from the colour: 0x3F gives 0x70, whereas an explicit 0x0F is taken as it is. Auto
    // picks the colour byte here because the machine is in a colour mode.
    for (Case c : {Case{{0x1E, 0x0F}, choice::Color, 0x1E}, Case{{0x1E, 0x0F}, choice::Mono, 0x0F},
                   Case{{0x4F, 0xFF}, choice::Mono, monoOf(0x4F)}, Case{{0x4F, 0xFF}, choice::Auto, 0x4F},
                   Case{{0x3F, 0xFF}, choice::Mono, 0x70}}) {
        setColorChoice(m, c.choice);
        EXPECT_EQ(attrOf(m, c.p), c.expected) << std::hex << int(c.p.color) << " choice " << int(c.choice);
    }
    setColorChoice(m, 9);  // out of range reads as Auto
    EXPECT_EQ(colorChoice(m), choice::Auto);
}

}  // namespace
}  // namespace toolkit::test
