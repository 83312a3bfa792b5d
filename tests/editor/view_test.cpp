// Drawing rows of the view: the block, markers, the match, control characters, the cursor
// line, scrolling, scroll bars and redraws that give way to waiting keys.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;
// Text-mode attributes with the background in the high digit and the foreground in the low one.
// kHighlight is the cursor line, and kMarker also colours a search match.
constexpr uint8_t kText = 0x1E, kControl = 0x1C, kHighlight = 0x4F, kBlock = 0x3E, kMarker = 0x5F;

// Attributes of columns from..to (1-based) of a drawn row.
std::vector<uint8_t> attrs(const Ed& e, int row, int from, int to) {
    const auto& a = e.script.attrs[size_t(row)];
    return std::vector<uint8_t>(a.begin() + from - 1, a.begin() + to);
}

TEST(View, BlockOnOneLineAndAcrossLines) {
    Ed e;
    e.setLines({"0123456789", "abcdefghij", "klmnopqrst", ""});
    e.at(2, 3);
    e.run(BlockBegin);
    e.at(2, 6);
    e.run(BlockEnd);  // columns 3 to 5 of line 2
    // The cursor row is drawn in kHighlight, so the cursor leaves the lines whose block colours
    // are checked.
    e.at(4, 1);
    // With nothing pending, an update draws only the cursor row and its neighbours, which would
    // not reach row 0.
    e.ed->requestRedraw();
    e.ed->updateView(e.m);
    EXPECT_EQ(attrs(e, 1, 1, 7), (std::vector<uint8_t>{kText, kText, kBlock, kBlock, kBlock, kText, kText}));
    EXPECT_EQ(attrs(e, 0, 1, 10), std::vector<uint8_t>(10, kText));
    e.at(1, 8);
    e.run(BlockBegin);
    e.at(3, 3);
    e.run(BlockEnd);  // line 1 column 8 to line 3 column 2
    e.at(4, 1);
    e.ed->updateView(e.m);
    EXPECT_EQ(attrs(e, 0, 6, 9), (std::vector<uint8_t>{kText, kText, kBlock, kBlock}));
    EXPECT_EQ(attrs(e, 0, 78, 78), std::vector<uint8_t>{kBlock});
    EXPECT_EQ(attrs(e, 1, 1, 78), std::vector<uint8_t>(78, kBlock));
    EXPECT_EQ(attrs(e, 2, 1, 3), (std::vector<uint8_t>{kBlock, kBlock, kText}));
    EXPECT_EQ(attrs(e, 3, 1, 78), std::vector<uint8_t>(78, kHighlight));
    e.run(ToggleBlock);
    e.ed->updateView(e.m);
    EXPECT_EQ(attrs(e, 1, 1, 78), std::vector<uint8_t>(78, kText));
}

TEST(View, MarkersStandLeftOfTheirPosition) {
    Ed e;
    e.setLines({"abcdefgh", ""});
    e.at(1, 5);
    e.run(SetMarker0 + 2);
    e.at(1, 1);
    e.run(SetMarker0 + 7);  // at column 1: not drawn
    e.at(2, 1);
    e.ed->updateView(e.m);
    // Marker 2 is set at column 5 and its digit covers the "d" in column 4. A marker at column 1
    // has no column to its left.
    EXPECT_EQ(e.script.chars[0].substr(0, 8), "abc2efgh");
    EXPECT_EQ(attrs(e, 0, 1, 5), (std::vector<uint8_t>{kText, kText, kText, kMarker, kText}));
    e.run(ToggleMarkers);
    e.ed->updateView(e.m);
    // The digit was only drawn over the row, so the "d" comes back once markers are hidden.
    EXPECT_EQ(e.script.chars[0].substr(0, 8), "abcdefgh");
}

TEST(View, MarkersFourToNineShowTheirDigits) {
    Ed e;
    e.setLines({"abcdefghijklmnop", ""});
    for (int n = 4; n < 10; ++n) {
        e.at(1, 2 * n - 5);  // marker 4 at column 3, ..., marker 9 at column 13
        e.run(uint8_t(SetMarker0 + n));
    }
    e.at(2, 1);
    e.ed->updateView(e.m);
    EXPECT_EQ(e.script.chars[0].substr(0, 16), "a4c5e6g7i8k9mnop");
    for (int c : {2, 4, 6, 8, 10, 12}) EXPECT_EQ(e.script.attrs[0][size_t(c - 1)], kMarker) << c;
    // Index 12 is column 13, the position of marker 9 itself; only the column before it takes the
    // marker colour.
    EXPECT_EQ(e.script.attrs[0][12], kText);
}

TEST(View, ControlCharactersInTheControlColour) {
    Ed e;
    e.setLines({"a\tb\x0c", ""});
    e.at(2, 1);
    e.ed->updateView(e.m);
    // A control character is shown as the letter 0x40 above it, so tab (0x09) becomes "I" and 0x0C
    // becomes "L". Each fills one column, and the tab is not expanded.
    EXPECT_EQ(e.script.chars[0].substr(0, 4), "aIbL");
    EXPECT_EQ(attrs(e, 0, 1, 4), (std::vector<uint8_t>{kText, kControl, kText, kControl}));
}

TEST(View, SearchMatchIsShownWhileTheSearchWaits) {
    Ed e;
    e.setLines({"find the needle here", ""});
    e.script.strings = {"needle", ""};
    e.run(Search);
    ASSERT_EQ(e.script.waitsForKey, 1);
    // The colours are captured at the moment of the wait, as the match loses its colour when the
    // search ends. "needle" fills columns 10 to 15, which are indexes 9 to 14.
    const auto& a = e.script.attrsAtWait[0];
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 9, a.begin() + 15), std::vector<uint8_t>(6, kMarker));
    EXPECT_EQ(a[8], kHighlight);
    EXPECT_EQ(a[15], kHighlight);
    e.ed->updateView(e.m);  // the search is over: no match colour
    EXPECT_EQ(attrs(e, 0, 10, 15), std::vector<uint8_t>(6, kHighlight));
}

TEST(View, HorizontalOffsetShiftsEveryRow) {
    Ed e;
    std::string l1(100, '.'), l2(100, '-');
    l1[90] = 'X';
    l2[80] = 'Y';
    e.setLines({l1, l2});
    e.at(1, 91);
    e.ed->updateView(e.m);
    // The window shows 78 columns, so 13 is the smallest offset that brings column 91 into view,
    // at the right edge.
    EXPECT_EQ(e.ed->hOffset(), 13);
    EXPECT_EQ(e.script.chars[0][90 - 13], 'X');
    EXPECT_EQ(e.script.chars[1][80 - 13], 'Y');
    EXPECT_EQ(e.script.cursorCol, 78);
    EXPECT_EQ(e.script.hPos, 13);
    EXPECT_EQ(e.script.hRange, 254 - 78);
    EXPECT_EQ(e.script.vRange, 2);
    EXPECT_EQ(e.script.vPos, 1);
}

TEST(View, RedrawGivesWayToWaitingKeys) {
    Ed e;
    std::vector<std::string> text(40, "text");
    e.setLines(text);
    // This update uses up the redraw left by setLines, so that the counts below come from PageDown
    // alone.
    e.ed->updateView(e.m);
    e.script.rowsDrawn = 0;
    e.script.keysWaiting = 1;
    e.run(PageDown);
    e.ed->updateView(e.m);
    EXPECT_EQ(e.script.rowsDrawn, 1);  // the cursor row only
    e.script.keysWaiting = 0;
    e.ed->updateView(e.m);
    // The postponed redraw is still pending and now draws all 19 rows, added to the one already
    // counted.
    EXPECT_EQ(e.script.rowsDrawn, 1 + 19);
    e.script.rowsDrawn = 0;
    e.ed->updateView(e.m);  // nothing pending: the cursor row and its neighbours
    // Two rows mean that the cursor is on an edge row with a single neighbour; after Down it has
    // one on both sides, which makes three.
    EXPECT_EQ(e.script.rowsDrawn, 2);
    e.run(Down);
    e.script.rowsDrawn = 0;
    e.ed->updateView(e.m);
    EXPECT_EQ(e.script.rowsDrawn, 3);
}

TEST(View, CursorShapeFollowsInsertMode) {
    Ed e;
    e.ed->updateView(e.m);
    EXPECT_TRUE(e.script.insertShape);
    e.run(ToggleInsert);
    // The shape changes during an update, not when the command runs.
    e.ed->updateView(e.m);
    EXPECT_FALSE(e.script.insertShape);
}

TEST(View, MouseClicks) {
    Ed e;
    std::vector<std::string> text;
    for (int i = 1; i <= 60; ++i) text.push_back(std::to_string(i));
    e.setLines(text);
    MouseHit h;
    h.kind = MouseHit::Text;
    h.row = 4;
    h.col = 9;
    e.ed->mouseSelect(e.m, h);
    EXPECT_EQ(e.cursor(), (std::pair<int32_t, int>{5, 9}));
    h.kind = MouseHit::ArrowDown;
    e.ed->mouseSelect(e.m, h);  // ScrollArrowPage: a window height less one
    EXPECT_EQ(e.ed->topLineNo(), 19);
    h.kind = MouseHit::VTrack;
    h.value = 40;
    e.ed->mouseSelect(e.m, h);
    EXPECT_EQ(e.ed->cursorLineNo(), 40);
    // A click on the track goes to the line given by its value and puts it in the middle row, 9 of
    // 0 to 18.
    EXPECT_EQ(e.ed->cursorViewRow(), 9);
    h.value = 99;
    e.ed->mouseSelect(e.m, h);
    // A value past the end stops at the last line, 60.
    EXPECT_EQ(e.ed->cursorLineNo(), 60);
    h.value = 1;
    e.ed->mouseSelect(e.m, h);
    EXPECT_EQ(e.ed->cursorLineNo(), 1);
    h.kind = MouseHit::Text;
    h.row = 18;  // below the last line of a short text
    e.setLines({"a", "b"});
    e.ed->mouseSelect(e.m, h);
    EXPECT_EQ(e.ed->cursorLineNo(), 2);
    EXPECT_EQ(e.ed->cursorViewRow(), 1);
    h.kind = MouseHit::ArrowRight;
    // The offset can grow to 177 at most, so 300 clicks reach the limit even at one column each.
    for (int i = 0; i < 300; ++i) e.ed->mouseSelect(e.m, h);
    EXPECT_EQ(e.ed->hOffset(), 255 - 78);
    e.checkView();
}

}  // namespace
}  // namespace editor::test
