// Typing, splitting, tabs, deleting and joining: tables of text, cursor, commands, result.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;
// 255 characters is the most a line holds here. The two cases using this string expect a typed
// character and a join to be refused with text and cursor unchanged.
const std::string k255(255, 'x');

// Each row gives name, text, cursor, steps, expected text and expected cursor, then options to set
// and to clear. Lines and columns count from 1, and a column may lie past the end of its line:
// typing "abc" and two spaces from column 1 stores "abc" but leaves the cursor at 6.
TEST(Editing, TypingSplittingAndDeleting) {
    // Every row gets a fresh engine, so ToggleInsert or an option change cannot leak into the next
    // one. A quoted step is typed character by character, a bare name is run as one command.
    runCases({
        {"typed trailing spaces are not stored", {""}, {1, 1}, {"abc  "}, {"abc"}, {1, 6}},
        {"a loaded line keeps its trailing spaces until it is edited",
         {"ab  ", "cd  "},
         {1, 1},
         {"x"},
         {"xab", "cd  "},
         {1, 2}},
        {"typing past the end fills with spaces", {"ab"}, {1, 5}, {"z"}, {"ab  z"}, {1, 6}},
        {"insert mode inserts", {"abd"}, {1, 3}, {"c"}, {"abcd"}, {1, 4}},
        {"overwrite replaces", {"abd"}, {1, 3}, {ToggleInsert, "c"}, {"abc"}, {1, 4}},
        {"Enter splits with auto-indent", {"    abc"}, {1, 6}, {Select}, {"    a", "    bc"}, {2, 5}},
        {"Enter without auto-indent", {"    abc"}, {1, 6}, {Select}, {"    a", "bc"}, {2, 1}, 0, opt::AutoIndent},
        {"Enter past the end opens an indented empty line", {"  ab"}, {1, 9}, {Select}, {"  ab", ""}, {2, 3}},
        {"Enter in overwrite mode only moves down",
         {"abc", "def"},
         {1, 2},
         {ToggleInsert, Select},
         {"abc", "def"},
         {2, 1}},
        {"Insert line keeps the cursor", {"abc"}, {1, 2}, {InsertLine}, {"abc", ""}, {1, 2}},
        {"Delete previous char", {"abc"}, {1, 3}, {DelPrev}, {"ac"}, {1, 2}},
        {"Delete previous char past the end only moves", {"abc"}, {1, 6}, {DelPrev}, {"abc"}, {1, 5}},
        {"Delete previous char at column 1 joins", {"abc", "def"}, {2, 1}, {DelPrev}, {"abcdef"}, {1, 4}},
        {"Delete char at cursor", {"abc"}, {1, 2}, {DelChar}, {"ac"}, {1, 2}},
        {"Delete char past the end without DeleteJoins", {"abc", "d"}, {1, 5}, {DelChar}, {"abc", "d"}, {1, 5}},
        {"Delete char past the end with DeleteJoins",
         {"abc", "d"},
         {1, 5},
         {DelChar},
         {"abcd"},
         {1, 5},
         opt::DeleteJoins},
        {"Delete to end of line", {"abcdef"}, {1, 3}, {DelEol}, {"ab"}, {1, 3}},
        {"Delete line", {"a", "b", "c"}, {2, 3}, {DelLine}, {"a", "c"}, {2, 1}},
        {"Delete line on a one-line text empties it", {"abc"}, {1, 2}, {DelLine}, {""}, {1, 1}},
        {"Delete line on the final line empties it", {"a", "b"}, {2, 1}, {DelLine}, {"a", ""}, {2, 1}},
        {"Delete word: letters", {"abc,,def"}, {1, 1}, {DelWord}, {",,def"}, {1, 1}},
        {"Delete word: delimiters", {"abc,,def"}, {1, 4}, {DelWord}, {"abcdef"}, {1, 4}},
        {"Delete word takes the spaces after it", {"abc   def"}, {1, 1}, {DelWord}, {"def"}, {1, 1}},
        {"Delete word on spaces takes only them", {"ab   cd"}, {1, 3}, {DelWord}, {"abcd"}, {1, 3}},
        {"Delete word past the end joins", {"ab", "cd"}, {1, 4}, {DelWord}, {"abcd"}, {1, 4}},
        {"typing into a full line is refused", {k255}, {1, 10}, {"q"}, {k255}, {1, 10}},
        {"a join past 255 characters is refused", {k255, "abc"}, {2, 1}, {DelPrev}, {k255, "abc"}, {2, 1}},
    });
}

// Fixed stops lie at columns 8, 16 and 24, and rows wanting them clear SmartTabs. The others align
// with a word on a neighbouring line: under "abc  d" the d stands at column 6, so a tab from
// column 1 inserts five spaces.
TEST(Editing, Tabs) {
    // The letter's place in the alphabet is its column, so h is at 8 and p at 16, where the two
    // fixed-tab cases split the string.
    std::string s20 = "abcdefghijklmnopqrst";
    runCases({
        {"fixed tab from 8 goes to 16",
         {s20},
         {1, 8},
         {Tab},
         {"abcdefg        hijklmnopqrst"},
         {1, 16},
         0,
         opt::SmartTabs},
        {"fixed tab from 16 goes to 24",
         {s20},
         {1, 16},
         {Tab},
         {"abcdefghijklmno        pqrst"},
         {1, 24},
         0,
         opt::SmartTabs},
        {"fixed tab from 1 and 9", {""}, {1, 1}, {Tab, Right, Tab}, {""}, {1, 16}, 0, opt::SmartTabs},
        {"smart tab aligns with the word above", {"abc  d", ""}, {2, 1}, {Tab}, {"abc  d", ""}, {2, 6}},
        {"smart tab inserts within the text", {"abc  d", "xy"}, {2, 1}, {Tab}, {"abc  d", "     xy"}, {2, 6}},
        {"smart tab uses the line below when the one above is short",
         {"a", "xyz", "ab  cd"},
         {2, 3},
         {Tab},
         {"a", "xy  z", "ab  cd"},
         {2, 5}},
        {"smart tab on the first line does nothing", {"abc", "ab  cd"}, {1, 1}, {Tab}, {"abc", "ab  cd"}, {1, 1}},
        {"smart tab inserts in overwrite mode too",
         {"abc  d", "xy"},
         {2, 1},
         {ToggleInsert, Tab},
         {"abc  d", "     xy"},
         {2, 6}},
    });
}

TEST(Editing, ReadOnlyIgnoresChangesButMoves) {
    Ed e;
    e.setLines({"abc", "def"});
    e.ed->enableOption(opt::ReadOnly);
    play(e, {"xyz", Select, DelLine, DelChar, Down, Right});
    EXPECT_EQ(e.lines(), (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(e.cursor(), (std::pair<int32_t, int>{2, 2}));
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
}

TEST(Editing, InsertControlCharacter) {
    Ed e;
    e.setLines({"ab"});
    e.at(1, 2);
    // Each InsertControl takes one key from the front of this queue, and the low byte is the
    // character: 0x260C gives 0x0C.
    e.script.rawKeys = {0x2C1A, 0x260C, 0x1C0D};  // Ctrl+Z, Ctrl+L, Ctrl+M
    // The first key, 0x1A, is used up but leaves the line as it was.
    e.run(InsertControl);
    EXPECT_EQ(e.line(1), "ab");
    e.run(InsertControl);
    // The literal is in two pieces because b is a hex digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(e.line(1),
              "a\x0c"
              "b");
    // 0x0D is not stored but splits the line at the cursor, which now stands after the inserted
    // 0x0C.
    e.run(InsertControl);
    EXPECT_EQ(e.lines(), (std::vector<std::string>{"a\x0c", "b"}));
}

TEST(Editing, ModifiedIsSetByEditsOnly) {
    Ed e;
    e.setLines({"abc"});
    // Loading through setLines and moving the cursor must both leave Modified clear, so the flag
    // can only come from the typed character below.
    e.runAll({Right, Down, LineEnd, WordLeft});
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
    e.type("x");
    EXPECT_TRUE(e.ed->testOption(opt::Modified));
}

}  // namespace
}  // namespace editor::test
