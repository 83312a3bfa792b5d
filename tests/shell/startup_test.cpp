// MORVA started with /N through EXEC: the windows created in order, the run-once road, and
// the start-up failures written on the bottom row with exit code 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/blocks.h"
#include "pc/dos/exec.h"
#include "pc/drivers/mouse.h"
#include "shell_fixture.h"
#include "startup/morva.h"

namespace shell::test {
namespace {

class StartupTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
    }
    pc::dos::ExecResult runMorva(std::string_view tail) { return pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", tail); }
    void setVideoMode(uint8_t mode) {
        pc::Regs r;
        r.a = mode;
        m.interrupt(0x10, r);
    }
};

TEST_F(StartupTest, RunOnceEditsSavesAndEndsWithCodeZero) {
    type("typed in once");
    press(keys::alt('X'));
    type("y");
    pc::dos::ExecResult r = runMorva(" /N");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.exitCode, 0);
    // The unnamed text is saved as noname on the current drive, and its last line gains a CR LF.
    EXPECT_EQ(readFile("noname"), "typed in once\r\n");
}

TEST_F(StartupTest, AWordOnTheCommandLineIsTheFileToOpen) {
    writeFile("notes.txt", "first line\r\n");
    type("new ");
    press(keys::alt('X'));
    type("y");
    pc::dos::ExecResult r = runMorva(" /N notes.txt");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile("notes.txt"), "new first line\r\n");
    EXPECT_FALSE(std::filesystem::exists(root + "/noname"));
}

TEST_F(StartupTest, AFileNameTooLongToKeepIsRefusedNotCut) {
    pc::dos::ExecResult r = runMorva(" /N " + std::string(70, 'a'));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(m.script().empty());
}

TEST_F(StartupTest, FailuresAreWrittenOnTheBottomRowWithExitCodeOne) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"no help file", [&] { std::filesystem::remove(root + "/edit.hlp"); },
         "Failed to Init PagedHelpWindow,  Status = 2"},
        {"a help file of another kind", [&] { writeFile("edit.hlp", std::string(64, 'x')); },
         "Failed to Init PagedHelpWindow,  Status = 8220"},
        {"a 40-column screen", [&] { setVideoMode(1); }, "Failed to Init CalcWin"},  // the first too wide
    };
    uint8_t bottomAttr = 0x30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        // SetUp writes a good help file and boots again, undoing the case before, so arrange has
        // to come after it.
        SetUp();
        c.arrange();
        pc::dos::ExecResult r = runMorva(" /N");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.exitCode, 1);
        std::string shown = c.message.substr(0, size_t(columns()));  // cut at the screen's edge
        EXPECT_EQ(bottom().substr(0, shown.size()), shown) << dump();
        EXPECT_EQ(attrAt(rows(), 1), bottomAttr);
        EXPECT_TRUE(m.script().empty());
    }
}

class StartupMouseTest : public StartupTest {
protected:
    StartupMouseTest() { withMouse = true; }
    // A click shorter than the time between two looks at the buttons: its press and its
    // release reach the driver together.
    void shortClick(int row, int col) {
        m.script().call([row, col](pc::Machine& mm) {
            mm.postMouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), pc::button::Left});
            mm.postMouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), 0});
        });
    }
    const pc::drivers::MouseState& driver() { return m.component<pc::drivers::Mouse>().state(); }
};

// Run once, the editor takes the mouse through the toolkit's event handler as a pop-up does,
// so a click too short to be seen down still lands; the handler goes with the program.
TEST_F(StartupMouseTest, RunOnceShortClicksLandAndTheHandlerGoesWithTheProgram) {
    type("0123456789");
    for (int col : {5, 9, 3}) {
        shortClick(5, col);  // text column col - 1
        then([&, col] {
            EXPECT_NE(bottom().find("Col: " + std::to_string(col - 1) + " "), std::string::npos) << bottom();
            EXPECT_FALSE(driver().handler.isNull()) << "the toolkit's handler is in";
        });
    }
    press(keys::alt('X'));
    type("n");
    pc::dos::ExecResult r = runMorva(" /N");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(m.script().empty());
    EXPECT_TRUE(driver().handler.isNull()) << "no handler is left pointing into the ended program";
    EXPECT_EQ(driver().eventMask, 0);
}

// Every other road that ends the program takes the handler out as well.
TEST_F(StartupMouseTest, NoRoadLeavesTheHandlerBehind) {
    for (const char* tail : {" /?", " /X", " /U"}) {
        SCOPED_TRACE(tail);
        pc::dos::ExecResult r = runMorva(tail);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(driver().handler.isNull());
    }
}

}  // namespace
}  // namespace shell::test
