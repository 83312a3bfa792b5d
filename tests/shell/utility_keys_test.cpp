// The utility keys: F5 with its save question, the "Directory:  " prompt and the directory
// list; F1 and Alt+H with the help window's topic index; File, Open.
#include <gtest/gtest.h>

#include "editor/edwin.h"
#include "shell_fixture.h"

namespace shell::test {
namespace {

class UtilityKeysTest : public ShellTest {
protected:
    void leaveWithoutSaving() {
        press(keys::alt('X'));
        type("n");
    }
    std::string firstLine() { return std::string(sh->edwin->text().first->view()); }
};

TEST_F(UtilityKeysTest, F5ListsTheMaskAndEnterLoadsTheFile) {
    writeFile("notes.txt", "first note\r\nsecond\r\n");
    createWindows();
    press(keys::F5);
    then([&] { EXPECT_EQ(bottom().substr(0, 15), "Directory:  *.*") << bottom(); });
    press(keys::Enter);
    then([&] {
        EXPECT_TRUE(screenHas(" <ENTER> to Retrieve, <Esc> to Quit ")) << dump();
        EXPECT_TRUE(screenHas("notes.txt")) << dump();
        EXPECT_TRUE(screenHas("edit.hlp")) << dump();
    });
    // The cursor starts on the first file: edit.hlp, then notes.txt.
    press(keys::Right);
    press(keys::Enter);
    then([&] {
        EXPECT_EQ(firstLine(), "first note");
        EXPECT_EQ(sh->currentName.view(), "D:\\NOTES.TXT");
        EXPECT_EQ(sh->recent.entry(1), "D:\\NOTES.TXT");
        EXPECT_EQ(bottom().substr(1, 9), "NOTES.TXT") << bottom();
        EXPECT_FALSE(screenHas("<ENTER> to Retrieve")) << dump();
    });
    leaveWithoutSaving();
    popUp();
}

TEST_F(UtilityKeysTest, F5OnAModifiedTextAsksFirstAndKeepsTheEditedMask) {
    writeFile("a.txt", "A\r\n");
    createWindows();
    type("changed");
    press(keys::F5);
    then([&] { EXPECT_EQ(bottom().substr(0, 25), " File modified. Save it? ") << bottom(); });
    press(keys::Esc);  // back to editing, still modified
    then([&] {
        EXPECT_TRUE(sh->edwin->testOption(editor::opt::Modified));
        EXPECT_EQ(bottom().substr(1, 6), "NONAME");
    });
    press(keys::F5);
    type("n");  // no save, on to the prompt
    then([&] { EXPECT_EQ(bottom().substr(0, 15), "Directory:  *.*") << bottom(); });
    press(keys::ctrl('Y'));
    type("*.txt");
    press(keys::Esc);  // Esc at the prompt: nothing else happens
    press(keys::F5);
    type("n");
    then([&] { EXPECT_EQ(bottom().substr(0, 17), "Directory:  *.*  ") << bottom(); });
    press(keys::ctrl('Y'));
    type("*.txt");
    press(keys::Enter);
    press(keys::Esc);  // Esc in the list
    press(keys::F5);
    type("n");
    then([&] { EXPECT_EQ(bottom().substr(0, 18), "Directory:  *.TXT ") << bottom(); });
    press(keys::Enter);
    then([&] {
        EXPECT_TRUE(screenHas("a.txt")) << dump();
        EXPECT_FALSE(screenHas("edit.hlp")) << dump();
    });
    press(keys::Enter);
    leaveWithoutSaving();
    popUp();
    EXPECT_FALSE(fileThere("noname"));
    EXPECT_EQ(firstLine(), "A");
    EXPECT_EQ(sh->dirMask.view(), "*.TXT");
}

TEST_F(UtilityKeysTest, F1AndAltHShowTheTopicIndex) {
    createWindows();
    for (pc::KeyPress k : {keys::F1, keys::alt('H')}) {
        press(k);
        then([&] { EXPECT_TRUE(screenHas(" Topic Index ")) << dump(); });
        press(keys::Esc);
        then([&] { EXPECT_FALSE(screenHas(" Topic Index ")) << dump(); });
    }
    type("z");  // editing goes on after Alt+H
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(firstLine(), "z");
}

TEST_F(UtilityKeysTest, FileOpenRemembersTheNameWithoutItsPath) {
    writeFile("b.txt", "bee\r\n");
    createWindows();
    type("unsaved");
    press(keys::alt('F'));
    press(keys::Enter);  // Open: no question, no prompt
    then([&] { EXPECT_TRUE(screenHas("b.txt")) << dump(); });
    press(keys::Enter);  // b.txt is the first file
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(firstLine(), "bee");
    EXPECT_EQ(sh->recent.entry(1), "B.TXT");
    EXPECT_EQ(sh->edwin->fileName(), "D:\\B.TXT");
}

}  // namespace
}  // namespace shell::test
