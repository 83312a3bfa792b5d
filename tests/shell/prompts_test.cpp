// The bottom-row questions: line prompt and Esc, the number prompt with "Invalid number",
// the Y/N/A/Q question of replacing, and the file-name prompt's existence checks.
#include <gtest/gtest.h>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell_fixture.h"
#include "toolkit/colors.h"

namespace shell::test {
namespace {

// The tests queue keys and then() checks as a script, which plays while popUp() runs the editor. A
// check inside then() therefore sees the screen at that point of the script, while one after
// popUp() sees the state the run left behind.
class PromptTest : public ShellTest {
protected:
    // Queues keys only, so it must come before popUp(). The "n" answers the save question that
    // Alt+X raises for a modified text.
    void leaveWithoutSaving() {
        press(keys::alt('X'));
        type("n");
    }
    // Lines count from 1. The view is copied into a string, so the result does not depend on the
    // text staying unchanged.
    std::string line(int n) { return std::string(sh->edwin->text().nth(n)->view()); }
};

TEST_F(PromptTest, LinePromptSitsOnTheBottomRowAndEscCancels) {
    createWindows();
    uint8_t promptAttr = toolkit::attrOf(m, config::colorRecord().Editor[6]);
    type("one");
    press(keys::F2);
    then([&] {
        EXPECT_EQ(bottom().substr(0, 13), " Search for: ") << dump();
        EXPECT_EQ(attrAt(25, 2), promptAttr);
    });
    // "on" would match the "one" already in the text, so an empty search string and a cursor still
    // at column 4, just after the three typed letters, show that Esc dropped the input.
    type("on");
    press(keys::Esc);
    then([&] {
        EXPECT_EQ(sh->edwin->searchString(), "");  // nothing was searched
        EXPECT_EQ(sh->edwin->col(), 4);
    });
    // Lands at column 4 of the text and gives "one!", which shows that keys reach the editor again
    // after the prompt.
    type("!");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(line(1), "one!");
}

TEST_F(PromptTest, NumberOutsideTheRangeIsRefusedAndAskedAgain) {
    createWindows();
    press(keys::ctrl('O'));
    press(keys::ctrl('R'));
    then([&] { EXPECT_EQ(bottom().substr(0, 17), " Right margin: 76") << bottom(); });
    // The first typed character replaces the offered 76; the 60 entered below without clearing the
    // field ends up as exactly 60.
    type("300");
    press(keys::Enter);
    then([&] {
        EXPECT_EQ(bottom().substr(0, 33), " Invalid number. Press any key...") << bottom();
        EXPECT_EQ(attrAt(25, 2), toolkit::attrOf(m, config::colorRecord().StatusLine));
    });
    // This key only dismisses the message. The prompt then comes back offering the margin in
    // force, 76, and not the refused 300.
    type(" ");
    then([&] { EXPECT_EQ(bottom().substr(0, 17), " Right margin: 76") << bottom(); });
    type("abc");
    press(keys::Enter);
    then([&] { EXPECT_EQ(bottom().substr(0, 15), " Invalid number") << bottom(); });
    type(" ");
    type("60");
    press(keys::Enter);
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->rightMargin(), 60);
}

TEST_F(PromptTest, ReplaceAnswersYesNoAllAndQuit) {
    struct Case {
        const char* answers;
        const char* result;
        bool runsOut;  // the search goes on to the end: "No match found" waits for a key
    };
    // The text holds five matches. With "ynA" the first becomes b, the second stays, and A changes
    // the remaining three without asking, so three answers are enough; "nnnn\r" needs one answer
    // for each match.
    const Case cases[] = {
        {"ynA", "b a b b b", true},
        {"yq", "b a a a a", false},
        {"\x1b", "a a a a a", false},   // Esc quits like Q
        {"nnnn\r", "a a a a a", true},  // Enter takes the default, No
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        // A fresh fixture for each case, so that no text, search string or leftover key carries
        // over from the one before.
        TearDown();
        SetUp();
        createWindows();
        type("a a a a a");
        // Typing left the cursor behind the last a; from column 1 all five matches lie ahead.
        press(keys::Home);
        press({0x3C, false, pc::mods::Alt});  // Alt+F2: search and replace
        type("a");
        press(keys::Enter);
        type("b");
        press(keys::Enter);
        press(keys::Enter);  // no options
        // Set by the queued step and tested again after popUp(), so a run that never reaches the
        // question fails instead of skipping the check unnoticed.
        bool asked = false;
        then([&] {
            asked = bottom().substr(0, 20) == " Replace? (Y/N/A/Q) ";
            EXPECT_TRUE(asked) << bottom();
        });
        for (const char* a = c.answers; *a; ++a) {
            if (*a == '\x1b') press(keys::Esc);
            else if (*a == '\r') press(keys::Enter);
            else type(std::string(1, *a));
        }
        // Only a search that reaches the end shows the message, and the space is the key it waits
        // for. After a quit there is no message, and the space would go into the text and spoil
        // the expected result.
        if (c.runsOut) {
            then([&] { EXPECT_EQ(bottom().substr(0, 16), " No match found.") << bottom(); });
            type(" ");
        }
        leaveWithoutSaving();
        popUp();
        EXPECT_TRUE(asked);
        EXPECT_EQ(line(1), c.result);
    }
}

TEST_F(PromptTest, SaveAsAsksBeforeOverwritingAndReadBlockNeedsTheFile) {
    writeFile("old.txt", "keep me\r\n");
    createWindows();
    type("new text");
    press(keys::F10);
    then([&] { EXPECT_EQ(bottom().substr(0, 21), " Save file as: NONAME") << bottom(); });
    press(keys::ctrl('Y'));  // clears the field
    type("old.txt");
    press(keys::Enter);
    then([&] { EXPECT_EQ(bottom().substr(0, 28), " File exists. Overwrite it? ") << bottom(); });
    press(keys::Enter);  // the default is No
    // Checked within the script because the second round below does overwrite the file; after
    // popUp() the old content could no longer be seen.
    then([&] { EXPECT_EQ(readFile("old.txt"), "keep me\r\n"); });
    press(keys::F10);
    press(keys::ctrl('Y'));
    type("old.txt");
    press(keys::Enter);
    // Same name, same question, but now answered Yes, so the one typed line replaces the file's
    // content and is written with a CR LF.
    type("y");
    then([&] {
        EXPECT_EQ(readFile("old.txt"), "new text\r\n");
        EXPECT_EQ(sh->recent.entry(1), "");                         // a must-not-exist name is not remembered
        EXPECT_EQ(bottom().substr(0, 9), " OLD.TXT ") << bottom();  // the new name is shown
    });
    press(keys::ctrl('K'));
    press(keys::ctrl('R'));  // read block
    type("missing.txt");
    press(keys::Enter);
    then([&] { EXPECT_EQ(bottom().substr(0, 33), " File not found. Press any key...") << bottom(); });
    // Taken by the message as its key, so it does not end up in the text compared below.
    type(" ");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->lineCount(), 1);  // nothing was read into the text
    EXPECT_EQ(line(1), "new text");
}

TEST_F(PromptTest, ReadNewFileStartsFromNonameAndRemembersTheName) {
    writeFile("a.txt", "alpha\r\n");
    createWindows();
    // The second round starts with A.TXT already loaded, yet the prompt must offer NONAME again.
    // It also enters the same name twice, which is what fills the two recent entries.
    for (int i = 0; i < 2; ++i) {
        press({0x44, false, pc::mods::Shift});  // Shift+F10: read new file
        then([&] { EXPECT_EQ(bottom().substr(0, 17), " New file: NONAME") << bottom(); });
        press(keys::ctrl('Y'));
        type("a.txt");
        press(keys::Enter);
    }
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(line(1), "alpha");
    EXPECT_EQ(sh->recent.entry(1), "A.TXT");
    EXPECT_EQ(sh->recent.entry(2), "A.TXT");  // the same name fills two entries
    EXPECT_EQ(sh->shownName.view(), "A.TXT");
}

}  // namespace
}  // namespace shell::test
