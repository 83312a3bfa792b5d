// The utility keys: F5 with its save question, the "Directory:  " prompt and the directory
// list; F1 and Alt+H with the help window's topic index; File, Open.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "editor/edwin.h"
#include "shell/utility_keys.h"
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

// Ctrl+Q then D (or d, or Ctrl+D) is the help window's last page; Ctrl+Q then R its first.
TEST_F(UtilityKeysTest, HelpTakesALetterAfterTheFirstKeyAsItsControlKey) {
    createWindows();
    auto pageControls = [&] { return text(18, 10, 71); };  // the frame's bottom edge
    const pc::KeyPress seconds[][2] = {{keys::typing('d'), keys::typing('r')},
                                       {keys::typing('D'), keys::typing('R')},
                                       {keys::ctrl('D'), keys::ctrl('R')}};
    for (const auto& second : seconds) {
        press(keys::ctrl('Q'));
        press(second[0]);
        then([&] {
            EXPECT_NE(pageControls().find("PgUp"), std::string::npos) << "second key " << int(second[0].make) << "\n"
                                                                      << dump();
            EXPECT_EQ(pageControls().find("PgDn"), std::string::npos) << "second key " << int(second[0].make) << "\n"
                                                                      << dump();
        });
        press(keys::ctrl('Q'));
        press(second[1]);
        then([&] {
            EXPECT_EQ(pageControls().find("PgUp"), std::string::npos) << "second key " << int(second[1].make) << "\n"
                                                                      << dump();
            EXPECT_NE(pageControls().find("PgDn"), std::string::npos) << "second key " << int(second[1].make) << "\n"
                                                                      << dump();
        });
    }
    press(keys::Esc);
    showHelp(m, *sh, 3);  // a topic of several pages
    EXPECT_TRUE(m.script().empty());
}

TEST_F(UtilityKeysTest, FileOpenRemembersTheNameWithoutItsPath) {
    writeFile("b.txt", "bee\r\n");
    createWindows();
    type("unsaved");
    press(keys::alt('F'));
    press(keys::Enter);  // Open: no prompt, the list at once
    then([&] { EXPECT_TRUE(screenHas("b.txt")) << dump(); });
    press(keys::Enter);  // b.txt is the first file
    then([&] { EXPECT_EQ(bottom().substr(0, 25), " File modified. Save it? ") << bottom(); });
    type("n");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(firstLine(), "bee");
    EXPECT_EQ(sh->recent.entry(1), "B.TXT");
    EXPECT_EQ(sh->edwin->fileName(), "D:\\B.TXT");
}

// File, Open and the recent-files list replace the text only after the save question:
// Esc keeps it, Yes saves it first, No drops it.
TEST_F(UtilityKeysTest, OpeningAnotherFileOverAModifiedTextAsksFirst) {
    writeFile("b.txt", "bee\r\n");
    struct Way {
        const char* what;
        std::function<void()> choose;
    };
    const Way ways[] = {
        {"File, Open",
         [&] {
             press(keys::alt('F'));
             press(keys::Enter);
             press(keys::Enter);
         }},
        {"Alt+F3",
         [&] {
             press(keys::AltF3);
             press(keys::Enter);
         }},
        {"File, Pick File",
         [&] {
             press(keys::alt('F'));
             type("k");
             press(keys::Enter);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        createWindows();
        sh->recent.push("B.TXT");
        type("mine");
        w.choose();
        then([&] { EXPECT_EQ(bottom().substr(0, 25), " File modified. Save it? ") << bottom(); });
        press(keys::Esc);  // keeps the text
        then([&] {
            EXPECT_EQ(firstLine(), "mine");
            EXPECT_TRUE(sh->edwin->testOption(editor::opt::Modified));
        });
        w.choose();
        type("y");  // saved under its own name, then replaced
        then([&] { EXPECT_EQ(firstLine(), "bee"); });
        type("x");
        w.choose();
        type("n");              // dropped
        press(keys::alt('X'));  // the text just loaded is not modified
        popUp();
        EXPECT_EQ(readFile("noname"), "mine\r\n");
        EXPECT_EQ(firstLine(), "bee");
        EXPECT_TRUE(m.script().empty());
        startup::releaseWindows(m, *data);
        data = nullptr;
        std::filesystem::remove(root + "/noname");
    }
}

}  // namespace
}  // namespace shell::test
