// MORVA run once (/N through EXEC) and the PC's power-off notice: every reason with an
// unmodified and a modified text, Ctrl+Alt+Del asking the user, the hook gone afterwards, and
// the next start naming the recovery file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "editor/edwin.h"
#include "pc/dos/exec.h"
#include "pc/power_off.h"
#include "shell_fixture.h"
#include "startup/morva.h"

namespace shell::test {
namespace {

class RunOncePowerOffTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
    }
    pc::dos::ExecResult runMorva() { return pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /N"); }
    // Opens NOTES.TXT through F5's directory list (edit.hlp, then notes.txt).
    void openNotes() {
        press(keys::F5);
        press(keys::Enter);
        press(keys::Right);
        press(keys::Enter);
    }
    // The PC raises the notice while the editor waits for a key.
    void notice(pc::PowerOffReason why, bool terminal, std::optional<pc::PowerOffAnswer>& answer) {
        then([&, why, terminal] { answer = pc::raisePowerOff(m, why, terminal); });
    }
    void pressCtrlAltDel() { press(pc::KeyPress{0x53, true, uint8_t(pc::mods::Ctrl | pc::mods::Alt)}); }
};

TEST_F(RunOncePowerOffTest, EveryReasonWithAnUnmodifiedAndAModifiedText) {
    using R = pc::PowerOffReason;
    struct Case {
        R why;
        bool terminal;
    } cases[] = {{R::ShellEnded, true},      {R::HangUp, false}, {R::Terminated, false}, {R::Interrupted, false},
                 {R::TerminalClosed, false}, {R::Restart, true}, {R::CallerGone, false}};
    for (const Case& c : cases) {
        for (bool modified : {false, true}) {
            SCOPED_TRACE("reason " + std::to_string(int(c.why)) + (modified ? " modified" : " unmodified"));
            TearDown();
            data = nullptr;
            SetUp();
            writeFile("notes.txt", "one\r\n");
            openNotes();
            if (modified) type("new ");
            std::optional<pc::PowerOffAnswer> answer;
            notice(c.why, c.terminal, answer);
            if (modified && c.terminal) {
                then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom(); });
                press(keys::Esc);  // the editor goes on
            }
            type("!");
            press(keys::alt('X'));
            type("n");
            ASSERT_TRUE(runMorva().ok());
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, modified && c.terminal ? pc::PowerOffAnswer::KeptOn : pc::PowerOffAnswer::Off);
            EXPECT_EQ(fileThere("notes.sav"), modified && !c.terminal);
            if (modified && !c.terminal) { EXPECT_EQ(readFile("notes.sav"), "new one\r\n"); }
            EXPECT_EQ(readFile("notes.txt"), "one\r\n");
            EXPECT_EQ(pc::takePowerOffWords(m).size(), modified && !c.terminal ? 1u : 0u);
            EXPECT_TRUE(m.script().empty());
        }
    }
}

// Ctrl+Alt+Del in the editor: Esc takes the restart back and the editor goes on as it was;
// No restarts without saving; Yes saves, then restarts. The hook is gone after the run,
// however it ended.
TEST_F(RunOncePowerOffTest, CtrlAltDelAsksAndEscKeepsThePcOn) {
    pc::Far before = m.vector(pc::kPowerOffVector);
    struct Case {
        char key;  // 0: Esc
        const char* file;
        bool restarted;
    } cases[] = {{0, "one\r\n", false}, {'n', "one\r\n", true}, {'y', "new one\r\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? std::string(1, c.key) : std::string("Esc"));
        TearDown();
        data = nullptr;
        SetUp();
        writeFile("notes.txt", "one\r\n");
        openNotes();
        type("new ");
        std::string screen;
        then([&] { screen = dump(); });
        pressCtrlAltDel();
        then([&] { EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom(); });
        if (c.key) {
            type(std::string(1, c.key));
        } else {
            press(keys::Esc);
            then([&] { EXPECT_EQ(dump(), screen); });
            press(keys::alt('X'));
            type("n");
        }
        bool restarted = false;
        try {
            ASSERT_TRUE(runMorva().ok());
        } catch (const pc::MachineRestart&) { restarted = true; }
        EXPECT_EQ(restarted, c.restarted);
        EXPECT_EQ(readFile("notes.txt"), c.file);
        EXPECT_FALSE(fileThere("notes.sav"));
        EXPECT_TRUE(m.script().empty());
        EXPECT_EQ(m.vector(pc::kPowerOffVector), before);  // the hook went with the run
    }
}

// Ctrl+Alt+Del while one of the editor's own questions waits: the notice's question comes on
// top, and Esc gives the waiting question back as it was, still answerable.
TEST_F(RunOncePowerOffTest, ANoticeInsideAQuestionGivesTheQuestionBack) {
    writeFile("notes.txt", "one\r\n");
    openNotes();
    type("new ");
    press(keys::alt('X'));
    std::string asked;
    then([&] {
        asked = dump();
        EXPECT_EQ(bottom().substr(0, 24), " File modified. Save it?") << bottom();
    });
    pressCtrlAltDel();
    press(keys::Esc);
    then([&] { EXPECT_EQ(dump(), asked); });
    type("y");  // the leaving question's answer
    ASSERT_TRUE(runMorva().ok());
    EXPECT_EQ(readFile("notes.txt"), "new one\r\n");
    EXPECT_TRUE(m.script().empty());
}

// The next start says on its console that recovery files are here and names them, before the
// screen is cleared for the editor (a live terminal keeps the line as plain text).
TEST_F(RunOncePowerOffTest, TheNextStartNamesTheRecoveryFiles) {
    struct Case {
        std::vector<const char*> files;
        const char* line;  // "" : none
    } cases[] = {
        {{}, ""},
        {{"notes.txt", "notes.sax"}, ""},
        {{"notes.sav"}, "Unsaved text was kept in NOTES.SAV"},
        {{"notes.sav", "noname.sa1"}, "Unsaved texts were kept in NONAME.SA1 and NOTES.SAV"},
        {{"a.sav", "b.sav", "c.sav", "d.s10", "e.s99"}, "Unsaved texts were kept in A.SAV, B.SAV, C.SAV and 2 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.empty() ? std::string("none") : c.files.front());
        TearDown();
        data = nullptr;
        SetUp();
        for (const char* f : c.files) writeFile(f, "kept\r\n");
        // The console text as a live host shows it: teletype output, the script played as ever.
        struct ConsoleTap : pc::Host {
            std::string text;
            void idle(pc::Machine& mm, std::span<const int> fds) override { mm.script().idle(mm, fds); }
            void teletype(pc::Machine&, uint8_t ch) override { text += char(ch); }
        } tap;
        struct Tapped {
            pc::Machine& m;
            ~Tapped() { m.setHost(nullptr); }  // back to the script host, also on failure
        } tapped{m};
        m.setHost(&tap);
        press(keys::alt('X'));
        ASSERT_TRUE(runMorva().ok());
        std::string console = tap.text.substr(0, tap.text.find("MORVA 2.0 Loading"));
        // The console line goes out before the screen is cleared for the editor.
        EXPECT_EQ(console, *c.line ? std::string(c.line) + "\r\n" : std::string()) << console;
    }
}

}  // namespace
}  // namespace shell::test
