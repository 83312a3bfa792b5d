// Blocks, markers, the clipboard and how anchors follow edits.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;
using Pos = std::pair<int32_t, int>;
using Lines = std::vector<std::string>;

// Marks the block from (bl, bc) to the character at (el, ec).
void mark(Ed& e, int32_t bl, int bc, int32_t el, int ec) {
    // Lines and columns count from 1. BlockEnd marks the place behind the last character, hence ec
    // + 1: on kABC, (1, 3) to (2, 2) sets the end at column 3 and takes in "AA" and "BB". With ec
    // = 0 the end is marked at column 1, so the block stops just before line el's first character
    // and closes with a line break.
    e.at(bl, bc);
    e.run(BlockBegin);
    e.at(el, ec + 1);
    e.run(BlockEnd);
}

// One row of the table: a text with a marked block, the steps played from `cursor`, and the text,
// block, display state and cursor they must leave. An end column of 0 means that the block takes
// no character of its last line.
struct BlockCase {
    const char* name;
    Lines text;
    Pos begin, end;  // block as marked: first and last character
    Pos cursor;
    std::vector<Step> steps;
    Lines expect;
    Pos expectBegin, expectEnd;  // {0, 0}: no block expected
    bool shown;
    Pos expectCursor;
};

void runBlockCases(const std::vector<BlockCase>& cases) {
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case, so no block, clipboard or cursor is carried over from the
        // one before.
        Ed e;
        e.setLines(c.text);
        mark(e, c.begin.first, c.begin.second, c.end.first, c.end.second);
        // Marking moves the cursor to the block's end, so the case's own cursor can only be set
        // afterwards.
        e.at(c.cursor.first, c.cursor.second);
        play(e, c.steps);
        EXPECT_EQ(e.lines(), c.expect);
        EXPECT_EQ(e.pos(e.ed->blockBegin()), c.expectBegin);
        EXPECT_EQ(e.pos(e.ed->blockEnd()), c.expectEnd);
        EXPECT_EQ(e.blockOn(), c.shown);
        EXPECT_EQ(e.cursor(), c.expectCursor);
        e.checkView();
        // The flag in each line has to agree with the anchors. With a block shown, the lines from
        // begin to end carry it, even an end line at column 0; with no block expected, no line may
        // carry it.
        for (const EdLine* l = e.ed->text().first; l; l = l->next) {
            if (c.expectBegin.first && !e.blockOn()) break;  // hidden: the flags do not matter
            bool inside = e.blockOn() && e.no(l) >= c.expectBegin.first && e.no(l) <= c.expectEnd.first;
            EXPECT_EQ(l->inBlock(), inside) << "line " << e.no(l);
        }
    }
}

// Each line repeats a character of its own, so a result such as "22444" shows which lines its
// pieces came from.
const Lines kABC = {"AAAA", "BBBB", "CCCC"};
const Lines kFive = {"11111", "22222", "33333", "44444", "55555"};

TEST(Blocks, CopyMoveDeleteAndCase) {
    // A copy or move splits the cursor's line and leaves the block on the inserted text: "AA"/"BB"
    // put at (3, 3) turns "CCCC" into "CCAA" and "BBCC", with the block at (3, 3) to (4, 2). A
    // move also allows for the text taken out: in "abcdefgh" the target 'g' slides from column 7
    // to 5 when "bc" leaves, so "bc" ends up at 5 to 6. Indenting puts two blanks at the begin
    // column of the first line and at column 1 of the others, while unindenting takes two
    // characters whether blank or not.
    runBlockCases({
        {"copy block across lines",
         kABC,
         {1, 3},
         {2, 2},
         {3, 3},
         {CopyBlock},
         {"AAAA", "BBBB", "CCAA", "BBCC"},
         {3, 3},
         {4, 2},
         true,
         {3, 3}},
        {"copy a one-line block",
         {"abcdef", "xy"},
         {1, 2},
         {1, 3},
         {2, 2},
         {CopyBlock},
         {"abcdef", "xbcy"},
         {2, 2},
         {2, 3},
         true,
         {2, 2}},
        {"copy past the end of a line pads it",
         {"abcdef", "xy"},
         {1, 2},
         {1, 3},
         {2, 5},
         {CopyBlock},
         {"abcdef", "xy  bc"},
         {2, 5},
         {2, 6},
         true,
         {2, 5}},
        {"copy into the block itself",
         kABC,
         {1, 2},
         {2, 3},
         {1, 3},
         {CopyBlock},
         {"AAAAA", "BBBAA", "BBBB", "CCCC"},
         {1, 3},
         {2, 3},
         true,
         {1, 3}},
        {"delete block over lines 2 to 4",
         kFive,
         {2, 3},
         {4, 2},
         {5, 1},
         {DeleteBlock},
         {"11111", "22444", "55555"},
         {0, 0},
         {0, 0},
         false,
         {3, 1}},
        {"delete block with the cursor inside",
         kFive,
         {2, 3},
         {4, 2},
         {3, 4},
         {DeleteBlock},
         {"11111", "22444", "55555"},
         {0, 0},
         {0, 0},
         false,
         {2, 3}},
        {"delete block with the cursor above",
         kFive,
         {2, 3},
         {4, 2},
         {1, 4},
         {DeleteBlock},
         {"11111", "22444", "55555"},
         {0, 0},
         {0, 0},
         false,
         {1, 4}},
        {"delete a one-line block",
         {"abcdef"},
         {1, 2},
         {1, 4},
         {1, 6},
         {DeleteBlock},
         {"aef"},
         {0, 0},
         {0, 0},
         false,
         {1, 2}},
        {"delete whole lines",
         kFive,
         {2, 1},
         {4, 0},
         {5, 2},
         {DeleteBlock},
         {"11111", "44444", "55555"},
         {0, 0},
         {0, 0},
         false,
         {3, 2}},
        {"move a one-line block later on its line",
         {"abcdefgh"},
         {1, 2},
         {1, 3},
         {1, 7},
         {MoveBlock},
         {"adefbcgh"},
         {1, 5},
         {1, 6},
         true,
         {1, 5}},
        {"move a one-line block to another line",
         {"abcdef", "xy"},
         {1, 2},
         {1, 3},
         {2, 2},
         {MoveBlock},
         {"adef", "xbcy"},
         {2, 2},
         {2, 3},
         true,
         {2, 2}},
        {"move lines down",
         kFive,
         {2, 3},
         {3, 2},
         {5, 3},
         {MoveBlock},
         {"11111", "22", "333", "44444", "55222", "33555"},
         {5, 3},
         {6, 2},
         true,
         {5, 3}},
        {"move whole lines up",
         kFive,
         {3, 1},
         {5, 0},
         {1, 1},
         {MoveBlock},
         {"33333", "44444", "11111", "22222", "55555"},
         {1, 1},
         {3, 0},
         true,
         {1, 1}},
        {"move into the block itself is refused",
         kFive,
         {2, 3},
         {4, 2},
         {3, 1},
         {MoveBlock},
         kFive,
         {2, 3},
         {4, 2},
         true,
         {3, 1}},
        {"upper case outside the block changes one character",
         {"abc", "def"},
         {1, 1},
         {1, 3},
         {2, 2},
         {UpperBlock},
         {"abc", "dEf"},
         {1, 1},
         {1, 3},
         true,
         {2, 2}},
        {"upper case of the block",
         {"abc", "def", "ghi"},
         {1, 2},
         {2, 2},
         {2, 3},
         {UpperBlock},
         {"aBC", "DEf", "ghi"},
         {1, 2},
         {2, 2},
         true,
         {2, 3}},
        {"toggle case of the block",
         {"aBc", "d!f"},
         {1, 1},
         {2, 3},
         {1, 1},
         {ToggleCaseBlock},
         {"AbC", "D!F"},
         {1, 1},
         {2, 3},
         true,
         {1, 1}},
        {"lower case of the block's line",
         {"ABC"},
         {1, 1},
         {1, 2},
         {1, 3},
         {LowerBlock},
         {"abC"},
         {1, 1},
         {1, 2},
         true,
         {1, 3}},
        {"unindent removes the first letters",
         {"abcdef", "ghijkl", "mnopqr"},
         {1, 1},
         {3, 3},
         {2, 4},
         {UnindentBlock},
         {"cdef", "ijkl", "opqr"},
         {1, 1},
         {3, 1},
         true,
         {2, 2}},
        {"indent a block",
         {"abc", "def", "ghi"},
         {1, 2},
         {3, 1},
         {2, 1},
         {IndentBlock},
         {"a  bc", "  def", "  ghi"},
         {1, 4},
         {3, 3},
         true,
         {2, 3}},
        {"indent a one-line block does nothing",
         {"abcdef"},
         {1, 2},
         {1, 4},
         {1, 3},
         {IndentBlock},
         {"abcdef"},
         {1, 2},
         {1, 4},
         true,
         {1, 3}},
        {"cut", kABC, {1, 3}, {2, 2}, {3, 1}, {clip::Cut}, {"AABB", "CCCC"}, {0, 0}, {0, 0}, false, {2, 1}},
        {"copy to the clipboard hides the block",
         kABC,
         {1, 3},
         {2, 2},
         {3, 1},
         {clip::Copy},
         kABC,
         {1, 3},
         {2, 2},
         false,
         {3, 1}},
        {"cut and paste elsewhere",
         kABC,
         {1, 3},
         {2, 2},
         {3, 1},
         {clip::Cut, Down, LineEnd, clip::Paste},
         {"AABB", "CCCCAA", "BB"},
         {2, 5},
         {3, 2},
         true,
         {2, 5}},
        {"toggle block display", kABC, {1, 3}, {2, 2}, {3, 1}, {ToggleBlock}, kABC, {1, 3}, {2, 2}, false, {3, 1}},
        {"jump to block end", kFive, {2, 3}, {4, 2}, {1, 1}, {JumpBlockEnd}, kFive, {2, 3}, {4, 2}, true, {4, 3}},
        {"jump to block begin", kFive, {2, 3}, {4, 2}, {5, 5}, {JumpBlockBegin}, kFive, {2, 3}, {4, 2}, true, {2, 3}},
    });
}

TEST(Blocks, OneCharacterIsNoBlock) {
    Ed e;
    e.setLines({"abcdefgh", "xyz"});
    mark(e, 1, 5, 1, 5);  // mark start at column 5, mark end at column 6
    // BlockEnd was given at column 6, right behind the begin at 5, and a span of one character
    // does not count as a valid block.
    EXPECT_FALSE(e.ed->testOption(opt::BlockValid));
    EXPECT_FALSE(e.ed->testOption(opt::BlockShown));
    e.at(2, 1);
    e.run(CopyBlock);
    EXPECT_EQ(e.lines(), (Lines{"abcdefgh", "xyz"}));
    // CopyBlock without a block is silent, while DeleteBlock and JumpBlockBegin below each report
    // NoBlock; checking here pins the two errors on those commands.
    EXPECT_TRUE(e.script.errors.empty());
    e.run(DeleteBlock);
    e.run(JumpBlockBegin);
    EXPECT_EQ(e.errorCodes(), (std::vector<uint16_t>{err::NoBlock, err::NoBlock}));
    EXPECT_EQ(e.script.errors[0].second, "No block defined");
}

TEST(Blocks, WholeLinesThroughTheClipboard) {
    Ed e;
    e.setLines({"one", "two", "three", "four"});
    mark(e, 2, 1, 4, 0);  // begin at column 1 of line 2, end marked at column 1 of line 4
    e.run(clip::Copy);
    const LineList& clip = *e.shared->clipboard;
    // Two whole lines make three pieces: the empty last one stands for the line break after
    // "three". On pasting, the text behind the cursor joins that piece, which is why "one" keeps a
    // line of its own and the block ends at (3, 0).
    ASSERT_EQ(clip.count, 3);
    EXPECT_EQ(clip.first->view(), "two");
    EXPECT_EQ(clip.first->next->view(), "three");
    EXPECT_EQ(clip.last->view(), "");
    e.at(1, 1);
    e.run(clip::Paste);
    EXPECT_EQ(e.lines(), (Lines{"two", "three", "one", "two", "three", "four"}));
    EXPECT_EQ(e.pos(e.ed->blockBegin()), (Pos{1, 1}));
    EXPECT_EQ(e.pos(e.ed->blockEnd()), (Pos{3, 0}));
    EXPECT_EQ(e.cursor(), (Pos{1, 1}));
}

TEST(Blocks, LastPieceOfBlanksIsStoredEmpty) {
    Ed e;
    e.setLines({"abc", "  \t x"});
    mark(e, 1, 2, 2, 3);
    e.run(clip::Copy);
    EXPECT_EQ(e.shared->clipboard->last->view(), "");
    // Marked anew, because copying to the clipboard hides the block. The end at column 5 now takes
    // in all four blanks before the 'x', and CopyBlock must put them in front of "abc".
    e.at(1, 2);
    e.run(BlockBegin);
    e.at(2, 5);
    e.run(BlockEnd);
    e.at(1, 1);
    e.run(CopyBlock);  // Copy block keeps the blanks
    EXPECT_EQ(e.lines(), (Lines{"bc", "  \t abc", "  \t x"}));
}

TEST(Blocks, PasteOfAnEmptyClipboardDoesNothing) {
    Ed e;
    e.setLines({"abc"});
    e.run(clip::Paste);
    EXPECT_EQ(e.lines(), (Lines{"abc"}));
    EXPECT_TRUE(e.script.errors.empty());
}

TEST(Blocks, MarkCurrentWord) {
    struct Case {
        const char* text;
        int col;
        Pos begin, end;
    } cases[] = {
        {"say hello world", 7, {1, 5}, {1, 9}},
        {"say hello world", 4, {1, 5}, {1, 9}},  // on a space: the next word
        {"say hello world", 1, {1, 1}, {1, 3}},
        {"a,b c", 2, {1, 1}, {1, 3}},  // words are separated by spaces only
    };
    // The word may begin before the cursor: from column 7 of "say hello world" the mark goes back
    // to 5 and on to 9.
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.col));
        Ed e;
        e.setLines({c.text});
        e.at(1, c.col);
        e.run(MarkWord);
        EXPECT_EQ(e.pos(e.ed->blockBegin()), c.begin);
        EXPECT_EQ(e.pos(e.ed->blockEnd()), c.end);
        EXPECT_TRUE(e.blockOn());
    }
    // Only blanks follow the cursor here and there is no next word to take, so no block may be
    // set.
    Ed e;
    e.setLines({"abc  "});
    e.at(1, 5);
    e.run(MarkWord);
    EXPECT_FALSE(e.ed->blockBegin().set());
}

TEST(Markers, FollowEditsAndJumps) {
    Ed e;
    e.setLines({"0123456789abcdef", "second"});
    e.at(1, 10);
    // The command codes of the ten markers follow one another, so marker n is SetMarker0 + n, and
    // it shows as bit n of markerMask: marker 1 gives 0x2.
    e.run(SetMarker0 + 1);
    EXPECT_TRUE(e.ed->testOption(opt::MarkersShown));
    EXPECT_EQ(e.ed->markerMask(), 0x2);
    e.at(1, 5);
    e.type("xyz");
    e.at(2, 1);
    e.run(JumpMarker0 + 1);
    // Three characters typed at column 5, ahead of the marker, push it from column 10 to 13.
    EXPECT_EQ(e.cursor(), (Pos{1, 13}));
    e.run(JumpMarker0 + 2);  // never set: nothing happens
    EXPECT_EQ(e.cursor(), (Pos{1, 13}));
}

TEST(Markers, TenMarkersAndLineRemoval) {
    Ed e;
    e.setLines({"a", "b", "c"});
    for (int n = 0; n < 10; ++n) {
        e.at(1 + n % 3, 1);
        e.run(uint8_t(SetMarker0 + n));
    }
    EXPECT_EQ(e.ed->markerMask(), 0x3FF);
    e.at(2, 1);
    e.run(DelLine);  // markers 1, 4 and 7 were on line 2
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        // A marker is cleared with its line and does not pass to a neighbour, unlike a block end,
        // which moves on when the line with the other end remains.
        EXPECT_EQ(e.ed->marker(n).set(), n % 3 != 1);
    }
    e.at(1, 1);
    e.run(JumpMarker0 + 9);
    EXPECT_EQ(e.cursor(), (Pos{1, 1}));
    e.run(JumpMarker0 + 8);
    EXPECT_EQ(e.cursor(), (Pos{2, 1}));  // line "c" is line 2 now
}

// Markers 4 to 9 are kept like 0 to 3: they follow the text and go with it.
TEST(Markers, FourToNineFollowTheTextAndAreClearedWithTheOthers) {
    Ed e;
    e.setLines({"0123456789abcdef", "second", "third"});
    e.at(1, 12);
    e.run(SetMarker0 + 6);  // on the 'b'
    e.at(1, 5);
    e.run(Select);  // the 'b' goes to line 2, column 8
    e.at(3, 3);
    e.run(SetMarker0 + 9);  // on the 'c' of "second"
    e.at(1, 1);
    e.run(JumpMarker0 + 6);
    EXPECT_EQ(e.cursor(), (Pos{2, 8}));
    e.run(JumpMarker0 + 9);
    EXPECT_EQ(e.cursor(), (Pos{3, 3}));
    mark(e, 3, 1, 4, 0);  // the line "second" as a block, moved to the top
    e.at(1, 1);
    // Moving takes the text out and puts it back elsewhere, yet marker 9 has to travel with its
    // 'c' and not be cleared as in a deletion. Marker 6, outside the block, is only pushed down a
    // line.
    e.run(MoveBlock);
    EXPECT_EQ(e.lines(), (Lines{"second", "0123", "456789abcdef", "third"}));
    e.run(JumpMarker0 + 9);
    EXPECT_EQ(e.cursor(), (Pos{1, 3}));
    e.run(JumpMarker0 + 6);
    EXPECT_EQ(e.cursor(), (Pos{3, 8}));
    // Bit 6 is 0x40 and bit 9 is 0x200, together 0x240.
    EXPECT_EQ(e.ed->markerMask(), 0x240);
    // Scripted answers for the prompts of the search. The text does not contain "nothing", so the
    // cursor stays at (3, 8), and the last jump, to a cleared marker, must leave it there too.
    e.script.strings = {"nothing", ""};
    e.run(Search);  // a search clears every marker
    for (int n = 0; n < 10; ++n) EXPECT_FALSE(e.ed->marker(n).set()) << n;
    EXPECT_EQ(e.ed->markerMask(), 0);
    e.run(JumpMarker0 + 9);
    EXPECT_EQ(e.cursor(), (Pos{3, 8}));
}

TEST(Anchors, FollowSplitsJoinsAndRemovals) {
    struct Case {
        const char* name;
        Lines text;
        int beginCol;  // the block runs from (1, beginCol) to (2, 2)
        Pos cursor;
        std::vector<Step> steps;
        Pos begin, end;
    } cases[] = {
        {"typing before the begin moves it", {"abcdefgh", "ijkl"}, 5, {1, 2}, {"xx"}, {1, 7}, {2, 2}},
        {"typing at the begin keeps it", {"abcdefgh", "ijkl"}, 5, {1, 5}, {"x"}, {1, 5}, {2, 2}},
        {"deleting on the end line moves the end", {"abcdefgh", "ijkl"}, 5, {2, 1}, {DelChar}, {1, 5}, {2, 1}},
        {"Enter before the begin takes it to the new line", {"abcdefgh", "ijkl"}, 5, {1, 3}, {Select}, {2, 3}, {3, 2}},
        {"Enter with indentation keeps it on its character",
         {"  abcdefgh", "ijkl"},
         7,
         {1, 4},
         {Select},
         {2, 6},
         {3, 2}},
        {"Enter after the end keeps it", {"abcdefgh", "ijkl"}, 5, {2, 3}, {Select}, {1, 5}, {2, 2}},
        {"joining the end line", {"abcdefgh", "ijkl"}, 5, {1, 9}, {DelWord}, {1, 5}, {1, 10}},
        {"removing the begin line", {"abcdefgh", "ijkl", "mnop"}, 5, {1, 1}, {DelLine}, {1, 1}, {1, 2}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines(c.text);
        mark(e, 1, c.beginCol, 2, 2);
        e.at(c.cursor.first, c.cursor.second);
        // A step is either a command or a string to type, so one table covers both typing and
        // editing commands.
        play(e, c.steps);
        EXPECT_EQ(e.pos(e.ed->blockBegin()), c.begin);
        EXPECT_EQ(e.pos(e.ed->blockEnd()), c.end);
        EXPECT_TRUE(e.blockOn());
    }
}

TEST(Anchors, RemovingTheLineWithBothEndsClearsTheBlock) {
    Ed e;
    e.setLines({"abcdef", "x"});
    mark(e, 1, 2, 1, 4);
    e.at(1, 1);
    // With both ends on the removed line nothing of the block is left, so both anchors are cleared
    // and not moved to the next line.
    e.run(DelLine);
    EXPECT_FALSE(e.ed->blockBegin().set());
    EXPECT_FALSE(e.ed->blockEnd().set());
    EXPECT_FALSE(e.blockOn());
}

TEST(Blocks, MemoryChecksRefuseAndLeaveTheTextAlone) {
    // The heap is 0x3000, or 12288 bytes, and the 40 lines of 100 characters already take 4000 of
    // them before any copy is made.
    Ed e(78, 19, 0x3000);  // a small heap
    Lines text;
    for (int i = 0; i < 40; ++i) text.push_back(std::string(100, char('0' + i)));
    e.setLines(text);
    mark(e, 1, 1, 40, 100);
    // Column 101 lies just behind the block's last character, so the copy is aimed at a place
    // outside the block and memory is the reason for the refusal.
    e.at(40, 101);
    e.run(CopyBlock);
    e.run(clip::Copy);
    EXPECT_EQ(e.errorCodes(), (std::vector<uint16_t>{err::Memory, err::Memory}));
    // CopyBlock and clip::Copy each have a message of their own, and the two are compared letter
    // for letter.
    EXPECT_EQ(e.script.errors[0].second, "Insuffecient memory for block operation");
    EXPECT_EQ(e.script.errors[1].second, "Insufficient memory for block operation");
    // The check has to come before the first change: a copy that ran out of memory halfway would
    // leave part of the block in the text. The reserve must also still be free afterwards.
    EXPECT_EQ(e.lines(), text);
    EXPECT_GE(e.ed->freeHeap(), kReserve);
}

}  // namespace
}  // namespace editor::test
