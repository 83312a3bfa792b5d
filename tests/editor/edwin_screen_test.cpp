// The editor window on screen: typed keys, the cursor line, the block, markers, controls.
#include "edwin_fixture.h"
#include "toolkit/mouse.h"

namespace editor::test {
namespace {

// Rows count from 0 in both row() and attr(), but attr() columns count from 1, so row(0)[0] and
// attr(0, 1) are the same cell.
constexpr uint8_t kText = 0x1E, kControl = 0x1C, kHighlight = 0x4F, kBlock = 0x3E, kMarker = 0x5F;

TEST_F(EdwinTest, TypedTextWithTheCursorLineHighlighted) {
    type("hello");
    press(keys::Enter);
    type("world");
    EXPECT_EQ(run(), cmd::popup::Leave);
    EXPECT_EQ(row(0).substr(0, 6), "hello ");
    EXPECT_EQ(row(1).substr(0, 6), "world ");
    EXPECT_EQ(attr(0, 1), kText);
    EXPECT_EQ(attr(0, 78), kText);
    EXPECT_EQ(attr(1, 1), kHighlight);
    EXPECT_EQ(attr(1, 78), kHighlight);  // the whole row of the cursor line
    EXPECT_EQ(row(2), std::string(78, ' '));
    EXPECT_EQ(toolkit::cursorRow(m).value, screenRow(1));
    EXPECT_EQ(toolkit::cursorCol(m).value, screenCol(6));
    EXPECT_EQ(toolkit::cursorShape(m), toolkit::CursorShape::Insert);
    EXPECT_TRUE(ed->testOption(opt::Modified));
    EXPECT_FALSE(ed->testOption(opt::InProcess));
}

TEST_F(EdwinTest, BlockMarkersAndTheirColours) {
    type("abcdefgh");
    press(keys::Enter);
    type("ijklmnop");
    press(keys::Enter);
    type("qrstuvwx");
    press(keys::Enter);
    // block from line 1 column 3 to line 3 column 2 (F7 / F8), marker 1 at line 2 column 5
    press(keys::Up);
    press(keys::Up);
    press(keys::Up);
    for (int i = 0; i < 2; ++i) press(keys::Right);
    press(keys::F7);
    press(keys::Down);
    press(keys::Down);
    press(keys::F8);
    press(keys::Up);
    press(keys::Right);
    press(keys::Right);
    press(keys::ctrl('k'));
    type("1");
    press(keys::Down);
    press(keys::Down);  // cursor on the empty line 4
    run();
    EXPECT_EQ(ed->cursorLineNo(), 4);
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(attr(0, c), kText) << c;
    // The block goes on into the next line, so its colour runs past the 'h' in column 8 up to the
    // edge.
    for (int c = 3; c <= 78; ++c) ASSERT_EQ(attr(0, c), kBlock) << c;
    EXPECT_EQ(row(1).substr(0, 8), "ijk1mnop");
    // Marker 1 was set at column 5 but is drawn over the cell before it: the 'l' in column 4 shows
    // as '1'.
    EXPECT_EQ(attr(1, 4), kMarker);
    for (int c : {1, 3, 5, 78}) EXPECT_EQ(attr(1, c), kBlock) << c;
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(attr(2, c), kBlock) << c;
    EXPECT_EQ(attr(2, 3), kText);
    EXPECT_EQ(attr(3, 1), kHighlight);
}

TEST_F(EdwinTest, ControlCharactersShowAsLetters) {
    press(keys::ctrl('p'));  // insert control character
    press(keys::ctrl('l'));
    type("x");
    run();
    EXPECT_EQ(row(0).substr(0, 2), "Lx");
    // Ctrl+L is byte 12, shown as 12 + 64 = 'L'. It keeps the control colour even on the
    // highlighted cursor line.
    EXPECT_EQ(attr(0, 1), kControl);
    EXPECT_EQ(attr(0, 2), kHighlight);
    ed->clearOption(opt::ShowControls);
    ed->requestRedraw();
    ed->updateView(m);
    EXPECT_EQ(uint8_t(row(0)[0]), 12);
}

TEST_F(EdwinTest, HorizontalScrollShiftsTheRows) {
    std::string longLine(100, 'a');
    longLine[80] = 'Z';
    press(keys::ctrl('o'));  // word wrap off
    press(keys::ctrl('w'));
    type(longLine);
    run();
    EXPECT_EQ(ed->col(), 101);
    // The view is 78 columns wide, so showing column 101 in its last column takes an offset of 101
    // - 78 = 23. The 'Z' at index 80 then stands at index 80 - 23 = 57.
    EXPECT_EQ(ed->hOffset(), 23);
    EXPECT_EQ(row(0)[80 - 23 - 1 + 1], 'Z');
    EXPECT_EQ(ed->cursorViewCol(), 78);
}

TEST_F(EdwinTest, ClickInTheTextMovesTheCursorAndOutsideEndsTheLoop) {
    ASSERT_TRUE(toolkit::initMouse(m));
    toolkit::installMouseHandler(m);
    processor->setOption(config::key_option::MouseCommands, true);
    type("one");
    press(keys::Enter);
    type("two");
    press(keys::Enter);
    type("three");
    // a left click on text row 1, column 3: screen row 6, column 4 (0-based 5, 3)
    m.script().mouse(pc::MouseEvent{pc::Row(5), pc::Col(3), pc::button::Left});
    m.script().mouse(pc::MouseEvent{pc::Row(5), pc::Col(3), 0});
    m.script().mouse(pc::MouseEvent{pc::Row(0), pc::Col(0), pc::button::Left});
    m.script().mouse(pc::MouseEvent{pc::Row(0), pc::Col(0), 0});
    EXPECT_EQ(ed->process(m), cmd::MouseSelect);
    EXPECT_EQ(ed->cursorLineNo(), 2);
    EXPECT_EQ(ed->col(), 3);
}

}  // namespace
}  // namespace editor::test
