// Word wrap, paragraph and global reformat, centring, the right margin.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;
using Lines = std::vector<std::string>;
using Pos = std::pair<int32_t, int>;

// Each test types or sets some lines in a fresh editor, runs a command and compares the resulting
// text, cursor and, in some tests, markers. Cursor positions are pairs of line and column counted
// from 1, while a marker's column counts from 0. The right margin is set before the command
// whenever a test depends on a width other than the default. Tests with several inputs keep them
// in a table and build a new editor for each row, so no text, option or marker carries over.
TEST(WordWrap, TypingPastTheMarginMovesTheWord) {
    Ed e;
    e.ed->setRightMargin(20);
    e.type("the quick brown fox jumps over the lazy dog");
    EXPECT_EQ(e.lines(), (Lines{"the quick brown fox", "jumps over the lazy", "dog"}));
    EXPECT_EQ(e.cursor(), (Pos{3, 4}));
    e.checkView();
}

TEST(WordWrap, EachLetterAtColumn21WrapsTheWordBeingTyped) {
    Ed e;
    e.ed->setRightMargin(20);
    e.type("aaaa bbbb cccc dddd e");  // 'e' typed at column 21
    EXPECT_EQ(e.lines(), (Lines{"aaaa bbbb cccc dddd", "e"}));
    EXPECT_EQ(e.cursor(), (Pos{2, 2}));
}

TEST(WordWrap, AWordLongerThanTheMarginIsCut) {
    Ed e;
    e.ed->setRightMargin(20);
    // There is no blank to break at, so the 21st letter starts a new line and the word is split 20
    // + 5.
    e.type(std::string(25, 'w'));
    EXPECT_EQ(e.lines(), (Lines{std::string(20, 'w'), std::string(5, 'w')}));
    EXPECT_EQ(e.cursor(), (Pos{2, 6}));
}

TEST(WordWrap, KeepsTheIndentationAndTheMarkers) {
    Ed e;
    e.ed->setRightMargin(20);
    // The 'o' lands at column 21 and takes the 'g' with it. The new line repeats the four-space
    // indent, so the cursor ends at 4 + 2 + 1 = 7.
    e.type("    indented words go");
    EXPECT_EQ(e.lines(), (Lines{"    indented words", "    go"}));
    EXPECT_EQ(e.cursor(), (Pos{2, 7}));
    e.at(2, 5);
    e.run(SetMarker0 + 3);  // on the 'g'
    e.at(2, 7);
    e.type(" and more and more");
    EXPECT_EQ(e.lines(), (Lines{"    indented words", "    go and more and", "    more"}));
    EXPECT_EQ(e.pos(e.ed->marker(3)), (Pos{2, 4}));
}

TEST(WordWrap, NoWrapWithoutWordWrapOrOnSpaces) {
    Ed e;
    e.ed->clearOption(opt::WordWrap);
    e.ed->setRightMargin(5);
    e.type("abcdefgh");
    EXPECT_EQ(e.lines(), Lines{"abcdefgh"});
    e.ed->enableOption(opt::WordWrap);
    e.run(LineEnd);
    e.type("   ");  // spaces never wrap
    // The three typed spaces leave no trace in the stored text, although the line was already
    // longer than the margin of 5.
    EXPECT_EQ(e.lines(), Lines{"abcdefgh"});
}

TEST(Reformat, Paragraphs) {
    struct Case {
        const char* name;
        Lines text;
        Pos cursor;
        int margin;
        Lines expect;
        // After a reformat the cursor stands at column 1 of the line below the paragraph, ready
        // for the next one. If the paragraph ends with the text there is no such line, and the
        // cursor goes to the end of the joined text instead: "aa bb" gives column 6. In the first
        // case "aa bb cc" is 8 wide, and "dd ee ff gg" is 11 against a margin of 10, so "gg" drops
        // to a line of its own.
        Pos expectCursor;
    } cases[] = {
        {"short lines are joined up to the margin",
         {"aa bb", "cc", "dd ee ff gg", "", "x"},
         {1, 1},
         10,
         {"aa bb cc", "dd ee ff", "gg", "", "x"},
         {4, 1}},
        {"a four-space indent is kept on every line",
         {"    one two three four five six seven", "eight", ""},
         {1, 1},
         16,
         {"    one two", "    three four", "    five six", "    seven eight", ""},
         {5, 1}},
        {"from an empty line between paragraphs",
         {"a b", "", "", "c d", "e", ""},
         {2, 1},
         20,
         {"a b", "", "", "c d e", ""},
         {5, 1}},
        {"a line of margin + 1 characters pulls the next line up",
         {"abcde fghij", "kl", ""},
         {1, 1},
         10,
         {"abcde", "fghij kl", ""},
         {3, 1}},
        {"a word longer than the margin is cut",
         {"abcdefghijklmno", ""},
         {1, 1},
         6,
         {"abcdef", "ghijkl", "mno", ""},
         {4, 1}},
        {"a paragraph up to the last line", {"aa", "bb"}, {1, 1}, 20, {"aa bb"}, {1, 6}},
        {"on the last line nothing happens", {"aa bb cc"}, {1, 1}, 4, {"aa bb cc"}, {1, 1}},
        {"blanks around joined lines are trimmed", {"aa  ", "\t bb  ", ""}, {1, 1}, 20, {"aa bb", ""}, {2, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines(c.text);
        e.at(c.cursor.first, c.cursor.second);
        e.ed->setRightMargin(c.margin);
        e.run(Reformat);
        EXPECT_EQ(e.lines(), c.expect);
        EXPECT_EQ(e.cursor(), c.expectCursor);
        e.checkView();
    }
}

TEST(Reformat, StopsJoiningBeforeALinePasses255) {
    Ed e;
    // Joining these would need 120 + 1 + 200 = 321 characters. After the cut at 127, b has 73
    // left, and adding " c" makes 75, which fits.
    std::string a(120, 'a'), b(200, 'b');
    e.setLines({a, b, "c", ""});
    e.ed->setRightMargin(127);
    e.run(Reformat);
    // a and b are not joined; b, one word longer than the margin, is cut at it
    EXPECT_EQ(e.lines(), (Lines{a, std::string(127, 'b'), std::string(73, 'b') + " c", ""}));
    for (const std::string& l : e.lines()) EXPECT_LE(l.size(), 255u);
}

TEST(Reformat, JoinsUpTo255CharactersAndNoFurther) {
    // The joined text may reach 255 characters; one more and the next line stays where it is.
    // Both when a short line pulls the next one up and when the rest of a split line does.
    const std::string a(100, 'a'), b(30, 'b'), c(127, 'c');
    struct Case {
        const char* name;
        // The totals count the blank put between the lines: 100 + 1 + 154 = 255 joins, 100 + 1 +
        // 155 = 256 does not. In the last two cases the first line is 131 long, so b splits off
        // and the sum is 30 + 1 + 224 or 225. Joining comes before splitting, so the pulled "x"
        // stays up and the run of 'c' is cut at 127.
        Lines text;
        Lines expect;
    } cases[] = {
        {"a short line pulls a line of 154 up",
         {a, "x " + std::string(152, 'c'), ""},
         {a + " x", c, std::string(25, 'c'), ""}},
        {"a short line leaves a line of 155",
         {a, "x " + std::string(153, 'c'), ""},
         {a, "x", c, std::string(26, 'c'), ""}},
        {"a rest of 30 pulls a line of 224 up",
         {a + " " + b, "x " + std::string(222, 'c'), ""},
         {a, b + " x", c, std::string(95, 'c'), ""}},
        {"a rest of 30 leaves a line of 225",
         {a + " " + b, "x " + std::string(223, 'c'), ""},
         {a, b, "x", c, std::string(96, 'c'), ""}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines(c.text);
        e.ed->setRightMargin(127);
        e.run(Reformat);
        EXPECT_EQ(e.lines(), c.expect);
        EXPECT_TRUE(e.script.errors.empty());
    }
}

// Every character of the paragraphs below is distinct, so a marker can be followed by what it
// marks: after a reformat each marker must still stand on its own character.
TEST(Reformat, MarkersStayOnTheirCharacters) {
    // The samples mix indents, a tab, double and trailing blanks, and a 14-letter word that has to
    // be cut at each margin here except 40. The last text has a second paragraph that the single
    // reformat does not reach.
    const Lines texts[] = {
        {"ab cd ef", "gh ij", "kl", "mn op qr st", ""},
        {"  ab cdef", "\tgh  ij ", "   kl", "mnopqrstu vw", "xy", ""},
        {"abc", "defghijklmnopq rs", "tu", "", "vw xy"},
    };
    for (const Lines& text : texts) {
        for (int margin : {2, 3, 5, 7, 9, 12, 40}) {
            std::vector<std::pair<int32_t, int>> spots;  // every non-blank character
            // The cast keeps characters above 127 from comparing as negative. Positions are stored
            // from 1, as the cursor expects.
            for (size_t l = 0; l < text.size(); ++l)
                for (size_t c = 0; c < text[l].size(); ++c)
                    if (uint8_t(text[l][c]) > ' ') spots.emplace_back(int32_t(l + 1), int(c + 1));
            // Four markers are set per run, so stepping by four covers each spot once. A full pass
            // is repeated for each text and margin.
            for (size_t first = 0; first < spots.size(); first += 4) {
                SCOPED_TRACE(text[0] + " margin " + std::to_string(margin) + " from spot " + std::to_string(first));
                Ed e;
                e.setLines(text);
                e.ed->setRightMargin(margin);
                // Zeroes mark the unused slots when the last group has fewer than four spots, and
                // the checking loop stops at the first one.
                char marked[4] = {};
                for (int k = 0; k < 4 && first + size_t(k) < spots.size(); ++k) {
                    auto [l, c] = spots[first + size_t(k)];
                    e.at(l, c);
                    e.run(uint8_t(SetMarker0 + k));
                    marked[k] = text[size_t(l - 1)][size_t(c - 1)];
                }
                // Setting the markers moved the cursor, and a reformat starts where the cursor is.
                e.at(1, 1);
                e.run(Reformat);
                for (int k = 0; k < 4 && marked[k]; ++k) {
                    const Anchor& mk = e.ed->marker(k);
                    ASSERT_TRUE(mk.set()) << "marker " << k;
                    std::string_view t = mk.line->view();
                    // The column must lie inside the text before the next line indexes with it.
                    ASSERT_LT(size_t(mk.col), t.size()) << "marker " << k;
                    EXPECT_EQ(t[size_t(mk.col)], marked[k]) << "marker " << k;
                }
                e.checkView();
            }
        }
    }
}

TEST(Reformat, ClearsAValidBlockAndSetsModified) {
    Ed e;
    e.setLines({"aa", "bb", ""});
    e.at(1, 1);
    e.run(BlockBegin);
    e.at(2, 2);
    e.run(BlockEnd);
    e.at(1, 1);
    e.run(Reformat);
    EXPECT_FALSE(e.ed->blockBegin().set());
    EXPECT_FALSE(e.blockOn());
    EXPECT_TRUE(e.ed->testOption(opt::Modified));
    // Unsetting the block's ends is not enough: the lines carry their own block flag, which has to
    // be cleared on each of them.
    for (const EdLine* l = e.ed->text().first; l; l = l->next) EXPECT_FALSE(l->inBlock());
}

TEST(Reformat, GlobalReformatReturnsToTheStartAndClearsMarkers) {
    Ed e;
    e.setLines({"one two", "three", "", "four five", "six", "", "seven", ""});
    e.ed->setRightMargin(30);
    // The cursor and marker 0 start on the same spot, so the test tells them apart: the cursor
    // comes back to it, the marker is dropped.
    e.at(1, 3);
    e.run(SetMarker0);
    e.run(GlobalReformat);
    EXPECT_EQ(e.lines(), (Lines{"one two three", "", "four five six", "", "seven", ""}));
    EXPECT_EQ(e.cursor(), (Pos{1, 3}));
    EXPECT_FALSE(e.ed->marker(0).set());
    e.checkView();
}

TEST(Reformat, GlobalReformatStartsAtTheCursor) {
    Ed e;
    e.setLines({"one", "two", "", "three", "four", ""});
    // Starting on "two" leaves "one" above it unjoined, though both belong to one paragraph.
    e.at(2, 1);
    e.run(GlobalReformat);
    EXPECT_EQ(e.lines(), (Lines{"one", "two", "", "three four", ""}));
}

TEST(Formatting, NothingWithoutWordWrap) {
    Ed e;
    e.setLines({"  a", "b", ""});
    e.ed->clearOption(opt::WordWrap);
    e.runAll({Reformat, GlobalReformat, Center});
    EXPECT_EQ(e.lines(), (Lines{"  a", "b", ""}));
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
}

TEST(Center, Lines) {
    struct Case {
        const char* name;
        std::string text;
        int margin, col;
        // The indent is half of what the margin leaves over: (76 - 10) / 2 = 33 spaces, (20 - 4) /
        // 2 = 8.
        std::string expect;
        // The cursor follows its character: column 55 minus 50 old spaces plus 33 new ones gives
        // 38. Inside the removed spaces it has no character to follow and goes to column 1.
        int expectCol;
    } cases[] = {
        {"ten characters at margin 76 start at column 34", "abcdefghij", 76, 1, std::string(33, ' ') + "abcdefghij",
         34},
        {"indentation is taken away", std::string(50, ' ') + "abcdefghij", 76, 55, std::string(33, ' ') + "abcdefghij",
         38},
        {"a cursor in the removed spaces goes to column 1", std::string(50, ' ') + "abcd", 20, 3,
         std::string(8, ' ') + "abcd", 1},
        {"a line as long as the margin loses its indentation", "  abcdefghij", 10, 5, "abcdefghij", 3},
        {"an empty line is left alone", "", 76, 1, "", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines({c.text});
        e.ed->setRightMargin(c.margin);
        e.at(1, c.col);
        e.run(Center);
        EXPECT_EQ(e.line(1), c.expect);
        EXPECT_EQ(e.ed->col(), c.expectCol);
    }
}

TEST(Margin, SetThroughThePromptWithItsRange) {
    Ed e;
    EXPECT_EQ(e.ed->rightMargin(), 76);  // window width 78 - 2
    // 300 and 0 are each refused with an error and the prompt returns, until 40 is taken.
    e.script.strings = {"300", "0", "40"};
    e.run(Margin);
    EXPECT_EQ(e.ed->rightMargin(), 40);
    EXPECT_EQ(e.errorCodes(), (std::vector<uint16_t>{err::InvalidNumber, err::InvalidNumber}));
    EXPECT_EQ(e.script.prompts.front(), "Right margin: ");
}

}  // namespace
}  // namespace editor::test
