// Search, replace with confirmation, search again.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;
using Pos = std::pair<int32_t, int>;
using Lines = std::vector<std::string>;

// The answers go into the queue before the command runs and are taken in the order of its prompts:
// the search string first, then the options.
void ask(Ed& e, std::string what, std::string options) {
    e.script.strings.push_back(std::move(what));
    e.script.strings.push_back(std::move(options));
}

// Replace asks three questions, the replacement coming between the search string and the options,
// so a caller that queues in another order would answer the wrong prompt.
void askReplace(Ed& e, std::string what, std::string with, std::string options) {
    e.script.strings.push_back(std::move(what));
    e.script.strings.push_back(std::move(with));
    e.script.strings.push_back(std::move(options));
}

TEST(Search, ForwardFindsEachMatchInTurn) {
    Ed e;
    e.setLines({"foo bar foo", "x foo", "none"});
    ask(e, "foo", "");
    e.run(Search);
    // A forward match leaves the cursor one column past its last character: "foo" in columns 1 to
    // 3 gives column 4. The next search starts there and so cannot find the same match again.
    EXPECT_EQ(e.cursor(), (Pos{1, 4}));
    EXPECT_EQ(e.script.prompts, (std::vector<std::string>{"Search for: ", "Options: "}));
    EXPECT_EQ(e.script.waitsForKey, 1);
    e.run(SearchAgain);
    EXPECT_EQ(e.cursor(), (Pos{1, 12}));
    e.run(SearchAgain);
    EXPECT_EQ(e.cursor(), (Pos{2, 6}));
    e.run(SearchAgain);
    // The last line holds no "foo", so this search fails, and a failed search leaves the cursor on
    // the previous match.
    EXPECT_EQ(e.cursor(), (Pos{2, 6}));
    EXPECT_EQ(e.errorCodes(), std::vector<uint16_t>{err::NoMatch});
    EXPECT_EQ(e.script.errors[0].second, "No match found");
    // Searching has to be off after a failure too, since redraw hooks read it to tell whether a
    // search is running.
    EXPECT_FALSE(e.ed->testOption(opt::Searching));
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
}

TEST(Search, OptionsAndEdgeCases) {
    struct Case {
        const char* name;
        Lines text;
        Pos cursor;
        std::string what, options;
        // Forward matches end one past the match, backward ones on its first column: "HELLO" fills
        // columns 5 to 9 of its line, so the cursor goes to 10.
        Pos expect;
        // True means that no error is reported, not that something matched: the empty search
        // string counts as found although the cursor stays put.
        bool found;
    } cases[] = {
        {"ignoring case", {"say HELLO"}, {1, 1}, "hello", "u", {1, 10}, true},
        {"case matters without U", {"say HELLO"}, {1, 1}, "hello", "", {1, 1}, false},
        {"backward from a match's first column skips it", {"abc abc abc"}, {1, 9}, "abc", "b", {1, 5}, true},
        {"backward across lines", {"abc", "x", "y"}, {3, 2}, "abc", "B", {1, 1}, true},
        {"global forward starts at line 1", {"key", "x", "key"}, {3, 4}, "key", "g", {1, 4}, true},
        {"global backward starts at the end", {"key", "x", "key"}, {1, 1}, "key", "gb", {3, 1}, true},
        {"other letters are ignored", {"abc"}, {1, 1}, "b", "xz", {1, 3}, true},
        {"a match never spans lines", {"ab", "cd"}, {1, 1}, "bc", "", {1, 1}, false},
        {"empty search string does nothing", {"abc"}, {1, 2}, "", "", {1, 2}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines(c.text);
        e.at(c.cursor.first, c.cursor.second);
        ask(e, c.what, c.options);
        e.run(Search);
        EXPECT_EQ(e.cursor(), c.expect);
        EXPECT_EQ(e.script.errors.empty(), c.found);
        e.checkView();
    }
}

TEST(Search, BackwardSearchAgainGoesToTheMatchBefore) {
    Ed e;
    e.setLines({"abc x abc", "y", "abc abc z"});
    e.at(3, 10);
    ask(e, "abc", "b");
    e.run(Search);
    EXPECT_EQ(e.cursor(), (Pos{3, 5}));  // on the match's first column
    // Search again takes no new options, so the direction chosen by "b" has to outlast the first
    // search for the steps below to go on backward.
    EXPECT_FALSE(e.ed->testOption(opt::SearchForward));
    e.run(SearchAgain);
    EXPECT_EQ(e.cursor(), (Pos{3, 1}));
    e.run(SearchAgain);
    EXPECT_EQ(e.cursor(), (Pos{1, 7}));
    e.run(SearchAgain);
    EXPECT_EQ(e.cursor(), (Pos{1, 1}));
    e.run(SearchAgain);
    EXPECT_EQ(e.cursor(), (Pos{1, 1}));
    EXPECT_EQ(e.errorCodes(), std::vector<uint16_t>{err::NoMatch});
    EXPECT_EQ(e.script.prompts.size(), 2u);  // Search again asks nothing
}

TEST(Search, LocalStopsAtAMatchOutsideTheBlock) {
    Ed e;
    e.setLines({"x foo", "a", "foo in block", "z"});
    e.at(3, 1);
    e.run(BlockBegin);
    e.at(3, 5);
    e.run(BlockEnd);
    e.at(1, 1);
    ask(e, "foo", "L");
    e.run(Search);
    EXPECT_EQ(e.errorCodes(), std::vector<uint16_t>{err::NoMatch});
    EXPECT_EQ(e.cursor(), (Pos{1, 1}));
}

TEST(Search, AnySearchClearsBlockAndMarkers) {
    Ed e;
    e.setLines({"abc", "def"});
    e.at(1, 2);
    e.run(SetMarker0);
    e.run(BlockBegin);
    e.at(2, 2);
    e.run(BlockEnd);
    // Neither line contains this string, which shows that the block and markers are cleared even
    // when the search fails.
    ask(e, "nothing", "");
    e.run(Search);
    EXPECT_EQ(e.cursor(), (Pos{2, 2}));
    EXPECT_FALSE(e.ed->blockBegin().set());
    EXPECT_FALSE(e.ed->marker(0).set());
    EXPECT_FALSE(e.blockOn());
}

TEST(Search, CancellingAQuestionChangesNothing) {
    // Each pass puts Esc in place of one of the three answers, so cancelling is tried at the
    // first, the middle and the last question.
    for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        Ed e;
        e.setLines({"aaa"});
        // Settings from an earlier search, different from the new answers, make it visible if a
        // cancelled command has stored part of its input. With cancelAt 2 the strings "a" and "b"
        // are already entered, yet "old" must remain.
        e.ed->setSearch("old", "new", "n");
        std::vector<std::string> answers = {"a", "b", "n"};
        answers[size_t(cancelAt)] = "\x1b";
        for (auto& a : answers) e.script.strings.push_back(a);
        e.run(Replace);
        EXPECT_EQ(e.lines(), Lines{"aaa"});
        EXPECT_EQ(e.ed->searchString(), "old");
        EXPECT_EQ(e.ed->searchOptions(), "n");
    }
}

TEST(Search, SearchAgainWithoutASearchDoesNothing) {
    Ed e;
    e.setLines({"abc"});
    // With no search string set yet, the command returns without a prompt and without a NoMatch
    // error.
    e.run(SearchAgain);
    EXPECT_TRUE(e.script.errors.empty());
    EXPECT_TRUE(e.script.prompts.empty());
}

TEST(Replace, Cases) {
    struct Case {
        const char* name;
        Lines text;
        Pos cursor;
        std::string what, with, options;
        // One answer is used per match offered, until All or Quit ends the asking; rows with the
        // option n need none. In the yes, no, quit row the fourth "t" is never offered.
        std::vector<uint8_t> answers;
        Lines expect;
        // Counts replacements made, not matches offered. Replacing "aa" by "b" in "aaaa" gives
        // "baa" and a count of 1: the "aa" now in columns 2 and 3 is passed over.
        int count;
    } cases[] = {
        {"a longer string containing the search string",
         {"ab ab", "ab"},
         {1, 1},
         "ab",
         "xabx",
         "",
         {EdwinCore::All},
         {"xabx xabx", "xabx"},
         3},
        {"a shorter string skips the difference", {"aaaa"}, {1, 1}, "aa", "b", "n", {}, {"baa"}, 1},
        {"confirm yes, no, quit", {"t t t t"}, {1, 1}, "t", "T", "", {1, 0, 2}, {"T t t t"}, 1},
        {"ignoring case inserts as typed", {"Cat CAT"}, {1, 1}, "cat", "dog", "un", {}, {"dog dog"}, 2},
        {"global from the top", {"zz", "zz"}, {2, 3}, "z", "y", "gn", {}, {"yy", "yy"}, 4},
        {"backward without asking", {"ab ab"}, {1, 6}, "ab", "c", "bn", {}, {"c c"}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines(c.text);
        e.at(c.cursor.first, c.cursor.second);
        askReplace(e, c.what, c.with, c.options);
        e.script.answers.assign(c.answers.begin(), c.answers.end());
        e.run(Replace);
        EXPECT_EQ(e.lines(), c.expect);
        EXPECT_EQ(e.ed->replacementCount(), c.count);
        EXPECT_TRUE(e.ed->testOption(opt::Modified));
        // This must be an ASSERT, because calling back() on an empty list is undefined; the test
        // stops here instead.
        ASSERT_FALSE(e.script.messages.empty());
        EXPECT_EQ(e.script.messages.back(), "  Replacements: " + std::to_string(c.count));
        e.checkView();
    }
}

// The first replacement that would pass 255 characters is reported once and ends the
// replace, the line left whole, whether the matches are replaced without asking or after A.
TEST(Replace, TheFirstLineTooLongEndsTheReplace) {
    // Every "a" turned into "ZZ" adds one character, so 250 grows to 255 after five replacements
    // and a sixth would make 256. The other line has 253 characters, and "abcdefgh" for "ab" would
    // bring it to 259, so not even one fits.
    const std::string as(250, 'a'), full = std::string(250, 'x') + " ab";
    struct Case {
        const char* name;
        Lines text;
        std::string what, with, options;
        // Nine Yes answers are more than the five replacements that fit, so it is the length limit
        // that ends the replace and not a lack of answers.
        std::vector<uint8_t> answers;
        Lines expect;
        int count;
    } cases[] = {
        {"a to ZZ without asking", {as}, "a", "ZZ", "n", {}, {"ZZZZZZZZZZ" + std::string(245, 'a')}, 5},
        {"a to ZZ answered All", {as}, "a", "ZZ", "", {EdwinCore::All}, {"ZZZZZZZZZZ" + std::string(245, 'a')}, 5},
        {"answered Yes",
         {as},
         "a",
         "ZZ",
         "",
         std::vector<uint8_t>(9, EdwinCore::Yes),
         {"ZZZZZZZZZZ" + std::string(245, 'a')},
         5},
        {"the lines after it are left alone", {full, "ab"}, "ab", "abcdefgh", "n", {}, {full, "ab"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.setLines(c.text);
        askReplace(e, c.what, c.with, c.options);
        e.script.answers.assign(c.answers.begin(), c.answers.end());
        e.run(Replace);
        EXPECT_EQ(e.lines(), c.expect);
        EXPECT_EQ(e.ed->replacementCount(), c.count);
        EXPECT_EQ(e.errorCodes(), std::vector<uint16_t>{err::LineTooLong});
        ASSERT_FALSE(e.script.errors.empty());
        EXPECT_EQ(e.script.errors[0].second, "Line too long");
        // Modified follows the replacements made before the error: set after five, still off in
        // the row where the first one fails.
        EXPECT_EQ(e.ed->testOption(opt::Modified), c.count > 0);
        e.checkView();
    }
}

TEST(Replace, AsksWithAllAnswersAndDefaultNo) {
    Ed e;
    e.setLines({"x"});
    askReplace(e, "x", "y", "");
    e.script.answers = {EdwinCore::No};
    e.run(Replace);
    EXPECT_EQ(e.lines(), Lines{"x"});
    EXPECT_EQ(e.script.prompts.back(), "Replace?");
    // Being asked and answering No must not mark the text as changed.
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
}

// The status line shows the line being searched, redrawn once per timer tick: with a tick
// between every two lines it follows each of them; with no time passing it is drawn for
// the first line searched and then for the match only.
TEST(Search, StatusLineFollowsTheLinesSearchedOncePerTick) {
    for (bool ticking : {true, false}) {
        SCOPED_TRACE(ticking ? "a tick per line" : "no time passing");
        pc::Settings pcWith;
        pcWith.emsKb = 0;
        Ed e(78, 19, 0x40000, opt::Initial | opt::WordWrap, &pcWith);
        Lines text(30, "line");
        text.back() = "needle";
        e.setLines(text);
        // The hook is a lambda without captures, which can still read a static variable. It is
        // assigned separately because a static initialiser would run in the first pass only.
        static bool tick;
        tick = ticking;
        e.ed->setPostRedrawHook([](pc::Machine& m, EdwinCore& ed) {
            Script& s = *hookScript();
            ++s.postRedraws;
            // Redraws outside the search are counted above but add no line number to the list.
            if (!ed.testOption(opt::Searching)) return;
            s.statusLines.push_back(ed.statusLineNo());
            // Time moves on right after a status line is recorded, so the next line searched finds
            // a new tick and is drawn as well.
            if (tick) {
                m.tick();
                m.poll();
            }
        });
        ask(e, "needle", "");
        e.run(Search);
        std::vector<int32_t> expect;
        for (int32_t i = 2; i <= (ticking ? 30 : 2); ++i) expect.push_back(i);
        expect.push_back(30);  // the match
        EXPECT_EQ(e.script.statusLines, expect);
    }
}

}  // namespace
}  // namespace editor::test
