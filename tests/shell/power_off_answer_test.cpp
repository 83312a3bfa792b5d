// MORVA's answer to the PC's power-off notice: the recovery file's names, contents, mode and
// refusals when nobody can be asked, and the save question when somebody can.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "editor/edwin.h"
#include "pc/power_off.h"
#include "shell/power_off_answer.h"
#include "shell/recovery.h"
#include "shell_fixture.h"

namespace shell::test {
namespace {

class PowerOffAnswerTest : public ShellTest {
protected:
    PowerOffAnswerTest() { withHome = true; }

    // Loads `name` at the first pop-up (as a file chosen earlier would be).
    void startWith(const std::string& name) { sh->startupName = name; }
    // The notice without a terminal, inside the editor's key wait.
    void noticeWithoutTerminal() {
        then([&] { EXPECT_FALSE(answerPowerOff(m, *sh, false)); });
    }
    // Leaves the editor, a modified text without saving it.
    void leave(bool modified = true) {
        press(keys::alt('X'));
        if (modified) type("n");
    }
    mode_t hostMode(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(stat((root + "/" + name).c_str(), &st), 0) << name;
        return st.st_mode & 0777;
    }
    std::vector<std::string> files(const std::string& dir = "") {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(root + (dir.empty() ? "" : "/" + dir)))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST(RecoveryNames, StemAndExtensions) {
    struct Case {
        const char* name;
        const char* listed;
        const char* directory;
        const char* base;
    } cases[] = {
        {"NOTES.TXT", "", "", "NOTES"},
        {"NONAME", "", "", "NONAME"},
        {"", "", "", "NONAME"},
        {"  notes.txt ", "", "", "NOTES"},
        {"D:\\SUB\\README", "", "D:\\SUB\\", "README"},
        {"A:LETTER.DOC", "", "A:", "LETTER"},
        {"LONGFILENAME.TXT", "", "", "LONGFILE"},
        {"MY NOTES FOR TODAY.MD", "MYNOTE~1.MD", "", "MYNOTE~1"},
        {"my notes.md", "", "", "MY_NOTES"},
        {"QUARTERLY-REPORT.TXT", "QUARTE~1.TXT", "", "QUARTERL"},  // DOS takes the name cut short
        {"ARCHIVE.TAR.GZ", "", "", "ARCHIVE_"},
        {".PROFILE", "", "", "NONAME"},
    };
    for (const Case& c : cases) {
        RecoveryStem s = recoveryStem(c.name, c.listed);
        EXPECT_EQ(s.directory, c.directory) << "name '" << c.name << "'";
        EXPECT_EQ(s.base, c.base) << "name '" << c.name << "'";
    }
    struct Ext {
        int n;
        const char* ext;
    } exts[] = {{0, "SAV"}, {1, "SA1"}, {9, "SA9"}, {10, "S10"}, {99, "S99"}};
    for (const Ext& e : exts) {
        EXPECT_EQ(recoveryExtension(e.n), e.ext) << e.n;
        EXPECT_TRUE(isRecoveryExtension(e.ext)) << e.ext;
    }
    for (const char* other : {"SAX", "TXT", "S", "SA0", "S1", "S100", ""})
        EXPECT_FALSE(isRecoveryExtension(other)) << other;
    EXPECT_TRUE(isRecoveryExtension("sa2"));
}

TEST_F(PowerOffAnswerTest, AnUnmodifiedTextLeavesNothing) {
    writeFile("notes.txt", "as saved\r\n");
    createWindows();
    startWith("NOTES.TXT");
    then([&] {
        EXPECT_FALSE(answerPowerOff(m, *sh, false));
        EXPECT_FALSE(answerPowerOff(m, *sh, true));  // and asks nothing
        EXPECT_EQ(bottom().find("Save it?"), std::string::npos) << bottom();
    });
    leave(false);
    popUp();
    EXPECT_EQ(files(), (std::vector<std::string>{"edit.hlp", "home", "notes.txt"}));
    EXPECT_TRUE(pc::takePowerOffWords(m).empty());
}

// The recovery file beside the file: its name, the text with the file's own line ends, the
// file itself untouched, and the line the PC writes on the terminal afterwards.
TEST_F(PowerOffAnswerTest, TheRecoveryFileHoldsTheTextWithItsOwnLineEnds) {
    struct Case {
        const char* what;
        const char* file;  // "" for an unnamed text
        const char* contents;
        std::vector<const char*> taken;  // recovery names already there
        const char* recovery;
        const char* expected;
        const char* dosName;
    } cases[] = {
        {"CR LF", "notes.txt", "one\r\ntwo\r\n", {}, "notes.sav", "one\r\ntwo!\r\n", "NOTES.SAV"},
        {"LF", "notes.txt", "one\ntwo\n", {}, "notes.sav", "one\ntwo!\n", "NOTES.SAV"},
        {"unnamed", "", "", {}, "noname.sav", "one\r\ntwo!\r\n", "NONAME.SAV"},
        {"no extension", "readme", "one\r\ntwo\r\n", {}, "readme.sav", "one\r\ntwo!\r\n", "README.SAV"},
        {"SAV taken", "notes.txt", "one\r\ntwo\r\n", {"notes.sav"}, "notes.sa1", "one\r\ntwo!\r\n", "NOTES.SA1"},
        {"SAV and SA1 taken",
         "notes.txt",
         "one\r\ntwo\r\n",
         {"notes.sav", "NOTES.SA1"},
         "notes.sa2",
         "one\r\ntwo!\r\n",
         "NOTES.SA2"},
        {"a long name",
         "quarterly-report.txt",
         "one\r\ntwo\r\n",
         {},
         "quarterl.sav",
         "one\r\ntwo!\r\n",
         "QUARTERL.SAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        data = nullptr;
        SetUp();
        std::string file = c.file;
        if (!file.empty()) writeFile(file, c.contents);
        for (const char* t : c.taken) writeFile(t, "older\r\n");
        createWindows();
        if (!file.empty()) startWith(file);
        if (file.empty()) type("one\r");
        press(keys::ctrl('Q'));
        press(keys::ctrl('C'));  // the end of the text
        if (!file.empty()) press(keys::Up);
        press(keys::End);
        type(file.empty() ? "two!" : "!");
        noticeWithoutTerminal();
        leave();
        popUp();
        EXPECT_EQ(readFile(c.recovery), c.expected);
        EXPECT_EQ(hostMode(c.recovery), 0600u);
        if (!file.empty()) { EXPECT_EQ(readFile(file), c.contents); }
        for (const char* t : c.taken) EXPECT_EQ(readFile(t), "older\r\n") << t;
        std::vector<std::string> words = pc::takePowerOffWords(m);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_NE(words[0].find(std::string("is in ") + c.dosName), std::string::npos) << words[0];
    }
}

// Names already taken, by a file, a directory or a link (one that leads nowhere too), are
// passed over; DOS 2, which has no create-new, has them looked up first.
TEST_F(PowerOffAnswerTest, TakenNamesArePassedOverUnderEveryDos) {
    for (uint8_t major : {uint8_t(5), uint8_t(2)}) {
        SCOPED_TRACE("DOS " + std::to_string(major));
        TearDown();
        data = nullptr;
        dosMajor = major;
        SetUp();
        writeFile("notes.txt", "one\r\n");
        writeFile("notes.sav", "older\r\n");
        std::filesystem::create_directory(root + "/notes.sa1");
        std::filesystem::create_symlink(root + "/gone/nowhere.txt", root + "/notes.sa2");
        std::filesystem::create_symlink(root + "/nowhere.txt", root + "/notes.sa3");
        createWindows();
        startWith("NOTES.TXT");
        type("new ");
        noticeWithoutTerminal();
        leave();
        popUp();
        EXPECT_EQ(readFile("notes.sav"), "older\r\n");
        EXPECT_EQ(readFile("notes.sa4"), "new one\r\n");
        EXPECT_EQ(hostMode("notes.sa4"), 0600u);
        EXPECT_TRUE(std::filesystem::is_symlink(root + "/notes.sa3"));
        EXPECT_FALSE(fileThere("nowhere.txt")) << "nothing made through a link";
        EXPECT_FALSE(fileThere("home/notes.sav"));
        pc::takePowerOffWords(m);
    }
}

// A directory that cannot take the file sends it to the home directory (HOME in DOS form)
// and the terminal line names it. Running as root, permission bits refuse nothing, so the
// refusal here is a directory that has become a file; a read-only directory is tried too
// when the suite runs as an ordinary user.
TEST_F(PowerOffAnswerTest, ADirectoryThatRefusesSendsTheFileHome) {
    auto gone = [&] {
        std::filesystem::remove_all(root + "/work");
        writeFile("work", "not a directory\r\n");
        return true;
    };
    struct Case {
        const char* what;
        std::function<bool()> refuse;  // false: cannot be arranged here
        bool home;
    } cases[] = {
        {"the directory is gone (a file in its place)", gone, true},
        {"a read-only directory",
         [&] {
             if (geteuid() == 0) return false;
             chmod((root + "/work").c_str(), 0555);
             return true;
         },
         true},
        {"no home directory either", gone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        data = nullptr;
        withHome = c.home;
        SetUp();
        std::filesystem::create_directory(root + "/work");
        writeFile("work/plan.txt", "step\r\n");
        createWindows();
        startWith("D:\\WORK\\PLAN.TXT");
        type("first ");
        bool arranged = true;
        then([&] { arranged = c.refuse(); });
        noticeWithoutTerminal();
        leave();
        popUp();
        chmod((root + "/work").c_str(), 0755);
        std::vector<std::string> words = pc::takePowerOffWords(m);
        if (!arranged) continue;
        ASSERT_EQ(words.size(), 1u);
        if (!c.home) {
            EXPECT_NE(words[0].find("could not be saved (path not found; no home directory"), std::string::npos)
                << words[0];
            continue;
        }
        EXPECT_EQ(readFile("home/plan.sav"), "first step\r\n");
        EXPECT_EQ(hostMode("home/plan.sav"), 0600u);
        EXPECT_NE(words[0].find("is in D:\\HOME\\PLAN.SAV"), std::string::npos) << words[0];
        EXPECT_NE(words[0].find("its own directory refused it"), std::string::npos) << words[0];
    }
}

// A diskette drive that is not ready asks its critical-error question: nobody can answer it,
// so it fails at once and the file goes home instead of waiting out the notice's time.
TEST_F(PowerOffAnswerTest, ADriveThatIsNotReadyFailsAtOnceAndTheFileGoesHome) {
    TearDown();
    data = nullptr;
    disketteADir = "floppy";
    SetUp();
    pc::Far before24 = m.vector(0x24);
    std::filesystem::create_directory(root + "/floppy");
    writeFile("floppy/notes.txt", "one\r\n");
    createWindows();
    startWith("A:\\NOTES.TXT");
    type("new ");
    then([&] { std::filesystem::remove_all(root + "/floppy"); });  // the diskette taken out
    noticeWithoutTerminal();
    leave();
    popUp();
    EXPECT_EQ(readFile("home/notes.sav"), "new one\r\n");
    std::vector<std::string> words = pc::takePowerOffWords(m);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NE(words[0].find("is in D:\\HOME\\NOTES.SAV"), std::string::npos) << words[0];
    EXPECT_EQ(m.vector(0x24), before24);  // the question's handler is back
}

// With the heap used up (where the text is most at risk) the file is written through the
// shell's own small buffer, whole.
TEST_F(PowerOffAnswerTest, AFullHeapStillWritesTheWholeText) {
    writeFile("notes.txt", "");
    createWindows();
    startWith("NOTES.TXT");
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        std::string line = "line " + std::to_string(i) + " of a text written through a small buffer";
        type(line + "\r");
        expected += line + "\r\n";
    }
    then([&] {
        std::vector<std::pair<void*, size_t>> taken;
        while (size_t n = heap->largestFree() & ~size_t(7)) taken.emplace_back(heap->allocate(n), n);
        EXPECT_FALSE(answerPowerOff(m, *sh, false));
        for (auto& [p, n] : taken) heap->release(p, n);
    });
    leave();
    popUp();
    EXPECT_EQ(readFile("notes.sav"), expected);
}

// Fails every INT 21h write from the nth on by storing no byte: a full disk.
struct FullDisk {
    static inline pc::Far saved;
    static inline int calls = 0, nth = 0;
    static void install(pc::Machine& m, int n) {
        saved = m.vector(0x21);
        calls = 0;
        nth = n;
        pc::Far at(0x0000, 0x9F00);
        m.addEntry("full disk", at, [](pc::Machine& mm, pc::Regs& r) {
            if (r.ah() == 0x40 && r.cx() && ++calls >= nth) {
                r.setCf(false);
                r.a = 0;
                return;
            }
            mm.callFar(saved, r);
        });
        m.setVector(0x21, at);
    }
    static void remove(pc::Machine& m) { m.setVector(0x21, saved); }
};

// A write that fails leaves no partial file that could pass for the text, here or at home,
// and the PC says on the terminal that the text could not be saved.
TEST_F(PowerOffAnswerTest, AFullDiskLeavesNoPartialFileAndSaysSo) {
    writeFile("notes.txt", "");
    createWindows();
    startWith("NOTES.TXT");
    for (int i = 0; i < 300; ++i) type("a line long enough to need more than one buffer of the heap\r");
    then([&] {
        FullDisk::install(m, 2);  // the first buffer goes out, the second finds the disk full
        EXPECT_FALSE(answerPowerOff(m, *sh, false));
        FullDisk::remove(m);
    });
    leave();
    popUp();
    EXPECT_FALSE(fileThere("notes.sav"));
    EXPECT_FALSE(fileThere("home/notes.sav"));
    EXPECT_EQ(readFile("notes.txt"), "");
    std::vector<std::string> words = pc::takePowerOffWords(m);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NE(words[0].find("could not be saved (disk full)"), std::string::npos) << words[0];
}

// With a terminal the question is asked over the editor in the middle of its key wait: Esc
// keeps the PC on and gives the editor back exactly as it was; Yes saves; No discards.
TEST_F(PowerOffAnswerTest, WithATerminalTheUserIsAsked) {
    writeFile("notes.txt", "one\r\n");
    createWindows();
    startWith("NOTES.TXT");
    type("new ");
    std::string before;
    bool keptOn = false;
    then([&] {
        before = dump();
        keptOn = answerPowerOff(m, *sh, true);
    });
    then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom(); });
    press(keys::Esc);
    then([&] {
        EXPECT_TRUE(keptOn);
        EXPECT_EQ(dump(), before);
    });
    type("more ");  // the editor goes on where it was
    then([&] { EXPECT_FALSE(answerPowerOff(m, *sh, true)); });
    type("n");
    then([&] { EXPECT_EQ(readFile("notes.txt"), "one\r\n"); });
    then([&] { EXPECT_FALSE(answerPowerOff(m, *sh, true)); });
    type("y");
    leave(false);
    popUp();
    EXPECT_EQ(readFile("notes.txt"), "new more one\r\n");
    EXPECT_FALSE(sh->edwin->testOption(editor::opt::Modified));
    EXPECT_FALSE(fileThere("notes.sav"));
    EXPECT_TRUE(m.script().empty());
}

// A save that fails shows why and asks for another name; Esc there asks the question again.
TEST_F(PowerOffAnswerTest, AFailedSaveAsksForAnotherName) {
    createWindows();
    type("precious");
    then([&] {
        std::filesystem::create_directory(root + "/noname");  // the save cannot write NONAME
        EXPECT_FALSE(answerPowerOff(m, *sh, true));
    });
    type("y");
    then([&] { EXPECT_NE(bottom().find("Error saving NONAME"), std::string::npos) << bottom(); });
    press(keys::Esc);
    then([&] { EXPECT_NE(bottom().find("Save file as:"), std::string::npos) << bottom(); });
    press(keys::Esc);
    then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom(); });
    type("y");
    press(keys::Esc);  // the same error again
    type("KEPT.TXT\r");
    leave(false);
    popUp();
    EXPECT_EQ(readFile("kept.txt"), "precious\r\n");
    EXPECT_EQ(sh->currentName.view(), "KEPT.TXT");
    EXPECT_TRUE(m.script().empty());
}

// A kill that comes while the question waits ends the notice's time: the text goes to the
// recovery file on the way out.
TEST_F(PowerOffAnswerTest, AKillDuringTheQuestionStillKeepsTheText) {
    writeFile("notes.txt", "one\r\n");
    createWindows();
    startWith("NOTES.TXT");
    type("late ");
    then([&] {
        m.setInPowerOffNotice(true);
        m.setPowerOffDeadline(m.clockTicks() + 2);
        EXPECT_THROW(answerPowerOff(m, *sh, true), pc::PowerOffTimeUp);
        m.setInPowerOffNotice(false);
        m.setPowerOffDeadline(std::nullopt);
    });
    m.script().ticks(5);
    leave();
    popUp();
    EXPECT_EQ(readFile("notes.sav"), "late one\r\n");
    EXPECT_EQ(readFile("notes.txt"), "one\r\n");
}

}  // namespace
}  // namespace shell::test
