// Leaving the editor: the save question of Quit, Abandon file and Alt+X, the file written
// exactly as typed, the backup of a second save, and the text kept between pop-ups.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "editor/edwin.h"
#include "pc/bios/video.h"
#include "shell_fixture.h"

namespace shell::test {
namespace {

class LeaveTest : public ShellTest {};

TEST_F(LeaveTest, AltXSavesTheModifiedTextAndASecondSaveKeepsABackup) {
    createWindows();
    type("hello");
    press(keys::Enter);
    type("world");
    press(keys::alt('X'));
    then([&] { EXPECT_EQ(bottom().substr(0, 25), " File modified. Save it? ") << bottom(); });
    type("y");
    popUp();
    EXPECT_EQ(readFile("noname"), "hello\r\nworld\r\n");
    EXPECT_FALSE(sh->edwin->testOption(editor::opt::Modified));
    EXPECT_FALSE(fileThere("noname.bak"));

    // The next pop-up finds the text as it was left.
    press(keys::ctrl('Q'));
    press(keys::ctrl('C'));  // end of the text
    type("!");
    press(keys::alt('X'));
    press(keys::Enter);  // the default answer is Yes
    popUp();
    EXPECT_EQ(readFile("noname"), "hello\r\nworld!\r\n");
    EXPECT_EQ(readFile("noname.bak"), "hello\r\nworld\r\n");
}

TEST_F(LeaveTest, NoLeavesWithoutSavingEscStaysAndAnUnmodifiedTextAsksNothing) {
    createWindows();
    type("draft");
    press(keys::alt('X'));
    press(keys::Esc);  // stays in the editor
    type("s");
    press(keys::ctrl('K'));
    press(keys::ctrl('Q'));  // Abandon file asks the same question
    then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom(); });
    type("n");
    popUp();
    EXPECT_FALSE(fileThere("noname"));
    EXPECT_EQ(sh->edwin->text().first->view(), "drafts");
    EXPECT_TRUE(sh->edwin->testOption(editor::opt::Modified));  // the text stays for the next pop-up

    press(keys::ctrl('K'));
    press(keys::ctrl('S'));  // save: the text is no longer modified
    press(keys::alt('X'));   // asks nothing
    popUp();
    EXPECT_EQ(readFile("noname"), "drafts\r\n");
    EXPECT_TRUE(m.script().empty());
}

// Run once, nothing keeps the text after the pop-up: leaving through the menu (File, Exit,
// or Alt+X while editing from a menu command) asks before dropping unsaved changes.
TEST_F(LeaveTest, RunOnceTheMenuWaysOutAskBeforeDroppingChanges) {
    createWindows();
    type("kept");
    press(keys::alt('F'));
    type("x");  // Exit
    then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom(); });
    press(keys::Esc);  // stays
    type("!");
    press(keys::alt('X'));  // editing goes on inside the menu's command loop
    then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom(); });
    type("y");
    runOnce();
    EXPECT_EQ(readFile("noname"), "kept!\r\n");
}

// A save that fails (here the file's name is a directory) shows its error and leaves the
// user in the text, still modified; leaving without saving still works afterwards.
TEST_F(LeaveTest, AFailedSaveNeverEndsTheEditor) {
    struct Way {
        const char* what;
        std::function<void()> ask;
    };
    const Way ways[] = {
        {"Alt+X", [&] { press(keys::alt('X')); }},
        {"Ctrl+K Ctrl+Q",
         [&] {
             press(keys::ctrl('K'));
             press(keys::ctrl('Q'));
         }},
        {"F5", [&] { press(keys::F5); }},
    };
    createWindows();
    type("precious");
    then([&] { std::filesystem::create_directory(root + "/noname"); });
    for (const Way& w : ways) {
        w.ask();
        then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << w.what << "\n" << bottom(); });
        type("y");
        then([&] {
            EXPECT_NE(bottom().find(" Error saving NONAME: access denied"), std::string::npos) << w.what << "\n"
                                                                                               << bottom();
            EXPECT_NE(bottom().find(". Press any key..."), std::string::npos) << w.what << "\n" << bottom();
        });
        press(keys::Esc);  // the error is read
        type("!");         // and typing goes on in the same text
        then([&] {
            EXPECT_TRUE(sh->edwin->testOption(editor::opt::Modified)) << w.what;
            EXPECT_EQ(bottom().substr(75, 4), "Save") << w.what << "\n" << bottom();
        });
    }
    press(keys::alt('X'));
    type("n");
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "precious!!!");
    EXPECT_TRUE(m.script().empty());
}

TEST_F(LeaveTest, RunOnceAFailedSaveFromTheMenuGoesBackToEditing) {
    createWindows();
    type("kept");
    then([&] { std::filesystem::create_directory(root + "/noname"); });
    press(keys::alt('F'));
    type("x");  // Exit
    type("y");
    then([&] { EXPECT_NE(bottom().find("Error saving"), std::string::npos) << bottom(); });
    press(keys::Esc);
    type("!");
    press(keys::alt('X'));
    type("n");
    runOnce();
    EXPECT_EQ(sh->edwin->text().first->view(), "kept!");
    EXPECT_TRUE(m.script().empty());
}

TEST_F(LeaveTest, TheScreenBeneathComesBackAfterThePopUp) {
    paintScreen();
    createWindows();
    std::string before = dump();
    uint8_t attrBefore = attrAt(12, 40);
    type("x");
    then([&] { EXPECT_NE(dump(), before); });
    press(keys::alt('X'));
    type("n");
    popUp();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(attrAt(12, 40), attrBefore);
}

// The screen-saving window keeps the cursor too, so the editor run once (which has no pop-up
// procedure around it) gives back the cursor it found as well: place and shape, as the BIOS
// keeps them and as the adapter shows them.
TEST_F(LeaveTest, TheCursorBeneathComesBackAfterTheEditor) {
    createWindows();
    struct Case {
        const char* what;
        uint16_t position, lines;
        bool runOnce;
    };
    const Case cases[] = {
        {"a pop-up over a prompt", 0x0304, 0x0607, false},
        {"a pop-up over a hidden cursor", 0x0000, 0x2000, false},
        {"run once over a block cursor", 0x184F, 0x0007, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Regs place = pc::ahRegs(0x02);
        place.d = c.position;
        m.interrupt(0x10, place);
        pc::Regs shape = pc::ahRegs(0x01);
        shape.c = c.lines;
        m.interrupt(0x10, shape);
        pc::bios::CursorView shown = pc::bios::cursorView(m);
        press(keys::alt('X'));
        if (c.runOnce) runOnce();
        else popUp();
        EXPECT_EQ(pc::bda(m).cursorPos[0], c.position);
        EXPECT_EQ(pc::bda(m).cursorShape, c.lines);
        pc::bios::CursorView now = pc::bios::cursorView(m);
        EXPECT_EQ(now.visible, shown.visible);
        EXPECT_EQ(now.row, shown.row);
        EXPECT_EQ(now.col, shown.col);
        EXPECT_EQ(now.startLine, shown.startLine);
        EXPECT_EQ(now.endLine, shown.endLine);
    }
}

}  // namespace
}  // namespace shell::test
