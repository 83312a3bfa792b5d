// Cursor movement and the view it leaves.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;

// The tests fill an editor with known lines, run movement commands and compare the cursor, the
// first visible line and the cursor's row in the window. Most long texts are numbered from 1, so a
// line's content shows its number. The window is 78 columns by 19 rows, and many expected values
// follow from that. In the scrolling cases the row is always the cursor line minus the top line,
// and checkView then checks the whole view.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
    return v;
}

TEST(Movement, WithinLines) {
    std::string wide(255, 'w');
    // Each row gives text, start, commands, expected text, expected cursor and, where needed, an
    // extra option. The cursor may stand past the end of a line: Down twice from column 5 crosses
    // an empty line and is still at 5 on "xy". Column 254 is the furthest it goes, so End on a
    // 255-character line stops on the last but one.
    runCases({
        {"word right over a comma and a space", {"abc, def"}, {1, 1}, {WordRight}, {"abc, def"}, {1, 6}},
        {"word left back to the start", {"abc, def"}, {1, 6}, {WordLeft}, {"abc, def"}, {1, 1}},
        {"word left at column 1 goes to the end of the line above",
         {"ab", "cd"},
         {2, 1},
         {WordLeft},
         {"ab", "cd"},
         {1, 3}},
        {"word left from past the end", {"ab cd"}, {1, 30}, {WordLeft}, {"ab cd"}, {1, 4}},
        {"word right past the end goes to the next line", {"ab", "cd"}, {1, 3}, {WordRight}, {"ab", "cd"}, {2, 1}},
        {"word right stops after the last word", {"ab cd"}, {1, 4}, {WordRight}, {"ab cd"}, {1, 6}},
        {"end of line", {"abcd"}, {1, 2}, {LineEnd}, {"abcd"}, {1, 5}},
        {"start of line", {"abcd"}, {1, 3}, {LineStart}, {"abcd"}, {1, 1}},
        {"end of a 255-character line stops at 254", {wide}, {1, 1}, {LineEnd}, {wide}, {1, 254}},
        {"left at column 1 without wrap stays", {"ab", "cd"}, {2, 1}, {Left}, {"ab", "cd"}, {2, 1}},
        {"left at column 1 with wrap goes up", {"ab", "cd"}, {2, 1}, {Left}, {"ab", "cd"}, {1, 3}, opt::WrapToPrevLine},
        {"left with wrap on line 1 goes to its end", {"ab"}, {1, 1}, {Left}, {"ab"}, {1, 3}, opt::WrapToPrevLine},
        {"up and down keep the column", {"abcdef", "", "xy"}, {1, 5}, {Down, Down}, {"abcdef", "", "xy"}, {3, 5}},
    });
}

TEST(Movement, RightScrollsTheViewOneColumnAtATimeAndStopsAt254) {
    Ed e;
    e.setLines({std::string(255, 'r')});
    // 77 steps take the cursor from column 1 to 78, the last visible one, without scrolling. From
    // there each step shifts the view instead.
    for (int i = 1; i < 78; ++i) e.run(Right);
    EXPECT_EQ(e.ed->cursorViewCol(), 78);
    EXPECT_EQ(e.ed->hOffset(), 0);
    e.run(Right);
    EXPECT_EQ(e.ed->cursorViewCol(), 78);
    EXPECT_EQ(e.ed->hOffset(), 1);
    for (int i = 0; i < 300; ++i) e.run(Right);
    EXPECT_EQ(e.ed->col(), 254);
    EXPECT_EQ(e.ed->hOffset(), 176);  // 254 - 78: the keyboard never goes further
}

TEST(Movement, JumpToLinePlacesTheLineMidWindow) {
    struct Case {
        int32_t target, top, row;
    } cases[] = {{3, 1, 2}, {100, 91, 9}, {1, 1, 0}, {200, 191, 9}};
    for (auto c : cases) {
        SCOPED_TRACE(c.target);
        Ed e;  // 19 rows
        e.setLines(numbered(200));
        // Column 7 must survive the jump.
        e.at(1, 7);
        e.script.strings = {std::to_string(c.target)};
        e.run(JumpLine);
        EXPECT_EQ(e.ed->topLineNo(), c.top);
        EXPECT_EQ(e.ed->cursorViewRow(), c.row);
        EXPECT_EQ(e.cursor(), (std::pair<int32_t, int>{c.target, 7}));
        EXPECT_EQ(e.script.prompts, std::vector<std::string>{"Jump to line: "});
        e.checkView();
    }
}

TEST(Movement, JumpToLineAsksAgainAfterAnInvalidNumber) {
    Ed e;
    e.setLines(numbered(10));
    // 11 lies past the last of ten lines and "x3" is no number; both are refused and asked again.
    e.script.strings = {"11", "x3", "4"};
    e.run(JumpLine);
    EXPECT_EQ(e.errorCodes(), (std::vector<uint16_t>{err::InvalidNumber, err::InvalidNumber}));
    EXPECT_EQ(e.ed->cursorLineNo(), 4);
    // Escape gives up the prompt and leaves the cursor where it was.
    e.script.strings = {"\x1b"};
    e.run(JumpLine);
    EXPECT_EQ(e.ed->cursorLineNo(), 4);
}

TEST(Movement, ScreenAndPageMovesKeepTheViewConsistent) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int32_t line, top;
        int row;
    } cases[] = {
        {"bottom of screen scrolls one line", {ScreenBottom}, 20, 2, 18},
        {"top of screen", {Down, Down, ScreenTop}, 1, 1, 0},
        {"page down", {PageDown}, 19, 19, 0},
        {"page down twice then up", {PageDown, PageDown, PageUp}, 19, 19, 0},
        {"page up at line 1 goes to the top", {Down, Down, PageUp}, 1, 1, 0},
        {"end of file", {FileEnd}, 50, 32, 18},
        {"top of file", {FileEnd, FileTop}, 1, 1, 0},
        {"down at the last row scrolls", {ScreenBottom, Down}, 21, 3, 18},
        {"scroll window down keeps the row", {Down, ScrollDown}, 3, 2, 1},
        {"scroll window up", {PageDown, ScrollUp}, 18, 18, 0},
        {"scroll down with the cursor on the last line", {FileEnd, ScrollDown, ScrollDown}, 50, 34, 16},
        {"up at row 0 scrolls up", {PageDown, Up}, 18, 18, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines(numbered(50));
        play(e, c.steps);
        EXPECT_EQ(e.ed->cursorLineNo(), c.line);
        EXPECT_EQ(e.ed->topLineNo(), c.top);
        EXPECT_EQ(e.ed->cursorViewRow(), c.row);
        e.checkView();
    }
}

TEST(Movement, ShortTextStopsAtItsLastLine) {
    Ed e;
    e.setLines(numbered(5));
    e.runAll({ScreenBottom});
    EXPECT_EQ(e.ed->cursorLineNo(), 5);
    EXPECT_EQ(e.ed->cursorViewRow(), 4);
    // 5 - 18 would be a top line below 1, so the view stays at the start.
    e.runAll({FileEnd});
    EXPECT_EQ(e.ed->topLineNo(), 1);
    EXPECT_EQ(e.ed->cursorViewRow(), 4);
    e.checkView();
}

TEST(Movement, EmptyTextIsOneLine) {
    Ed e;
    EXPECT_EQ(e.ed->lineCount(), 1);
    EXPECT_EQ(e.cursor(), (std::pair<int32_t, int>{1, 1}));
    // An editor without text still has one empty line, and none of these moves may leave it.
    e.runAll({Down, Up, Left, PageDown, PageUp, FileEnd, WordLeft, WordRight, ScrollDown});
    EXPECT_EQ(e.cursor(), (std::pair<int32_t, int>{1, 1}));
    e.checkView();
}

}  // namespace
}  // namespace editor::test
