// Names the file commands cannot use: a directory, a file DOS refuses to open, a drive that
// is not there and a name one character too long. Each shows its message on the bottom row
// and leaves the text, its name and its Modified state as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "editor/edwin.h"
#include "shell_fixture.h"

namespace shell::test {
namespace {

class BadNameTest : public ShellTest {
protected:
    // D:\OLD.DIR is a directory; D:\LOCKED.TXT exists, but DOS refuses to open or create it
    // (access denied), as for a file the user may not read.
    void arrange() {
        std::filesystem::create_directory(root + "/old.dir");
        writeFile("locked.txt", "not yours\r\n");
        createWindows();
        pc::Far saved = m.vector(0x21);
        pc::Far at(0x0000, 0x9F00);
        m.addEntry("test", at, [saved](pc::Machine& mm, pc::Regs& r) {
            bool opens = r.ah() == 0x3C || r.ah() == 0x3D || r.ah() == 0x5B || r.ah() == 0x6C;
            pc::Far name = r.ah() == 0x6C ? pc::Far(r.si, r.ds) : pc::Far(r.d, r.ds);
            if (opens && mm.mem().readString(name).find("LOCKED.TXT") != std::string::npos) {
                r.setCf(true);
                r.a = 5;
                return;
            }
            mm.callFar(saved, r);
        });
        m.setVector(0x21, at);
        type("keep");
        press(keys::Enter);
        type("this");
    }
    // After the messages: the text as typed, still modified and still NONAME.
    void expectTextAsItWas() {
        then([&] {
            editor::Edwin& ed = *sh->edwin;
            ASSERT_GE(ed.lineCount(), 2);
            EXPECT_EQ(ed.text().nth(1)->view(), "keep");
            EXPECT_EQ(ed.text().nth(2)->view(), "this");
            EXPECT_TRUE(ed.testOption(editor::opt::Modified));
            EXPECT_EQ(ed.fileName(), "NONAME");
            EXPECT_EQ(sh->currentName.view(), "NONAME");
            EXPECT_EQ(bottom().substr(0, 8), " NONAME ") << bottom();
        });
    }
    void leaveWithoutSaving() {
        press(keys::alt('X'));
        type("n");
        try {
            popUp();
        } catch (const pc::dos::ProgramHalt& h) {
            ADD_FAILURE() << "the program stopped with code " << int(h.code) << ":\n" << dump();
        }
        EXPECT_TRUE(m.script().empty());
        EXPECT_EQ(readFile("locked.txt"), "not yours\r\n");
        EXPECT_TRUE(std::filesystem::is_directory(root + "/old.dir"));
        EXPECT_FALSE(fileThere("noname"));
    }
};

const std::string kLongName = "D:\\" + std::string(73, 'A') + ".TXT";  // 80 characters
constexpr pc::KeyPress kShiftF10{0x44, false, pc::mods::Shift};

struct Case {
    const char* command;
    std::string name;
    std::vector<std::string> messages;  // shown one after the other, each waiting for a key
};

TEST_F(BadNameTest, EachNameGivesItsMessageAndTheTextStays) {
    ASSERT_EQ(kLongName.size(), 80u);
    const Case cases[] = {
        {"read new file", "old.dir", {"Error reading OLD.DIR (access denied)", "Error loading new file"}},
        {"read new file", "locked.txt", {"Error reading LOCKED.TXT (access denied)", "Error loading new file"}},
        {"read new file", "q:\\x.txt", {"Error reading Q:\\X.TXT (path not found)", "Error loading new file"}},
        {"read new file", kLongName, {"File name too long"}},
        {"save as", "old.dir", {"Error saving OLD.DIR: access denied"}},
        {"save as", "q:\\x.txt", {"Error saving Q:\\X.TXT: path not found"}},
        {"save as", kLongName, {"File name too long"}},
        {"read block", "old.dir", {"File not found"}},
        {"read block", "locked.txt", {"File not found"}},
        {"read block", "q:\\x.txt", {"File not found"}},
        {"read block", kLongName, {"File name too long"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.name);
        TearDown();
        SetUp();
        arrange();
        std::string command = c.command;
        if (command == "read new file") {
            press(kShiftF10);
            then([&] { EXPECT_EQ(bottom().substr(0, 25), " File modified.  Save it?") << bottom(); });
            type("n");  // goes on without saving
        } else if (command == "save as") {
            press(keys::F10);
        } else {
            press(keys::ctrl('K'));
            press(keys::ctrl('R'));
        }
        press(keys::ctrl('Y'));
        type(c.name);
        press(keys::Enter);
        for (const std::string& msg : c.messages) {
            then([&, msg] {
                std::string shown = " " + msg + ". Press any key...";
                EXPECT_EQ(bottom().substr(0, shown.size() + 1), shown + " ") << bottom();
            });
            type(" ");
        }
        expectTextAsItWas();
        leaveWithoutSaving();
    }
}

// A listed file that cannot be read: F5 keeps the text and its name, so leaving with Yes
// saves under the old name, not over the file that was refused.
TEST_F(BadNameTest, AFileFromTheDirectoryListThatCannotBeReadLeavesTheTextAndItsName) {
    arrange();
    press(keys::F5);
    type("n");  // do not save first
    press(keys::ctrl('Y'));
    type("*.txt");
    press(keys::Enter);
    then([&] { EXPECT_TRUE(screenHas("locked.txt")) << dump(); });
    press(keys::Enter);  // the first and only file
    then([&] { EXPECT_EQ(bottom().substr(0, 45), " Error reading D:\\LOCKED.TXT (access denied).") << bottom(); });
    type(" ");
    expectTextAsItWas();
    press(keys::alt('X'));
    type("y");
    popUp();
    EXPECT_EQ(readFile("noname"), "keep\r\nthis\r\n");
    EXPECT_EQ(readFile("locked.txt"), "not yours\r\n");
    EXPECT_EQ(sh->recent.entry(1), "D:\\LOCKED.TXT");  // chosen, so remembered
}

}  // namespace
}  // namespace shell::test
