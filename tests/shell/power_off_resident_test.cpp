// MORVA resident, swapped out to EMS or to disk, when the PC raises its power-off notice while
// a foreground program waits for keys: nothing for an unmodified text; without a terminal the
// recovery file, with nothing drawn; with one the editor over the screen with the save
// question. Also inside a pop-up, for a notice that ends only a running program, and unloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "pc/dos/exec.h"
#include "pc/power_off.h"
#include "resident/resident_part.h"
#include "shell_fixture.h"
#include "startup/morva.h"

namespace shell::test {
namespace {

constexpr pc::KeyPress kAltTab{0x0F, false, pc::mods::Alt};
constexpr pc::KeyPress kCtrlAltDel{0x53, true, pc::mods::Ctrl | pc::mods::Alt};
// Probe entries go where neither an exchange nor the editor writes: the second text page.
constexpr pc::Far kProbe(0x1F00, 0xB800);

class PowerOffResidentTest : public ShellTest, public ::testing::WithParamInterface<Medium> {
protected:
    PowerOffResidentTest() { emsKb = GetParam().emsKb; }
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
        installWaitingProgram();
        std::filesystem::create_directory(root + "/swap");
        bootVector = m.vector(pc::kPowerOffVector);
        pc::dos::ExecResult r = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", GetParam().tail);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
        resident = r.psp;
        paintScreen();
    }
    resident::KernelData& kd() { return resident::kernelData(m, resident); }
    // The foreground waits for keys until Esc; the script's steps run inside that wait.
    void runForeground() { ASSERT_TRUE(pc::dos::exec(m, "D:\\WAIT.EXE", "").ok()); }
    void typeInPopup(std::string_view s) {
        press(kAltTab);
        type(s);
        press(keys::ctrl('K'));
        press(keys::ctrl('Q'));
        type("n");  // leaves keeping the text
    }
    // Raises the notice when the script gets here; the answer and the number of video BIOS
    // calls made meanwhile (swap messages, cursor moves) are recorded.
    void raise(pc::PowerOffReason why, bool terminal) {
        m.script().call([this, why, terminal](pc::Machine& mm) {
            pc::Far saved = mm.vector(0x10);
            pc::Far probe = kProbe;
            videoCalls = 0;
            mm.addEntry("test", probe, [this, saved](pc::Machine& m2, pc::Regs& r) {
                ++videoCalls;
                m2.callFar(saved, r);
            });
            mm.setVector(0x10, probe);
            answer = pc::raisePowerOff(mm, why, terminal);
            mm.setVector(0x10, saved);
        });
    }

    pc::Segment resident;
    pc::Far bootVector;
    pc::PowerOffAnswer answer{};
    int videoCalls = 0;
};

// Every reason without a terminal: nothing for the unmodified text, the recovery file with
// the text for a modified one; nothing drawn, no swap message, the screen as it was.
TEST_P(PowerOffResidentTest, WithoutATerminalTheRecoveryFileHoldsAModifiedTextAndNothingIsDrawn) {
    using R = pc::PowerOffReason;
    const R reasons[] = {R::HangUp, R::Terminated, R::Interrupted, R::TerminalClosed};
    for (bool modified : {false, true}) {
        if (modified) typeInPopup("typed before the end");
        for (R why : reasons) {
            SCOPED_TRACE(std::string(modified ? "modified" : "unmodified") + ", reason " + std::to_string(int(why)));
            std::string before;
            then([&] { before = dump(); });
            raise(why, false);
            std::string during;
            then([&] { during = dump(); });
            press(keys::Esc);
            runForeground();
            EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
            EXPECT_EQ(videoCalls, 0) << "no swap message, no cursor moved";
            EXPECT_EQ(during, before);
            EXPECT_EQ(kd().imageInMemory, 0);
            if (modified) {
                EXPECT_EQ(readFile("noname.sav").rfind("typed before the end", 0), 0u) << readFile("noname.sav");
                std::filesystem::remove(root + "/noname.sav");
            } else {
                EXPECT_FALSE(fileThere("noname.sav"));
            }
        }
    }
}

// The shell ended or Ctrl+Alt+Del, with the terminal there: the editor comes up with the
// question over the text; Esc keeps the PC on and goes back to the editor, No discards, Yes saves.
TEST_P(PowerOffResidentTest, WithATerminalTheEditorAsksOverTheText) {
    using R = pc::PowerOffReason;
    for (R why : {R::ShellEnded, R::Restart}) {
        SCOPED_TRACE(int(why));
        // Unmodified: nothing comes up.
        if (why == R::ShellEnded) {
            std::string before;
            then([&] { before = dump(); });
            raise(why, true);
            then([&] { EXPECT_EQ(dump(), before); });
            press(keys::Esc);
            runForeground();
            EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
        }
        typeInPopup("asked about");
        std::string before;
        then([&] { before = dump(); });
        raise(why, true);
        then([&] {
            EXPECT_TRUE(screenHas("File modified. Save it?")) << dump();
            EXPECT_TRUE(screenHas("asked about")) << "the question over the text\n" << dump();
        });
        press(keys::Esc);
        then([&] { EXPECT_FALSE(screenHas("File modified. Save it?")) << "back in the editor\n" << dump(); });
        type("!");
        press(keys::ctrl('K'));
        press(keys::ctrl('Q'));
        type("n");
        then([&] { EXPECT_EQ(dump(), before) << "the screen back after leaving"; });
        raise(why, true);
        type("n");
        raise(why, true);
        type("y");
        press(keys::Esc);
        runForeground();
        EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
        EXPECT_EQ(readFile("noname").rfind("asked about!", 0), 0u) << readFile("noname");
        EXPECT_FALSE(fileThere("noname.sav"));
        EXPECT_EQ(kd().imageInMemory, 0);
        std::filesystem::remove(root + "/noname");
        typeInPopup(" ");  // modified again for the next reason
        typeInPopup("\b");
    }
}

// The shell ended over a graphics screen, where the editor cannot come up: the text goes to
// the recovery file rather than being lost with a bell.
TEST_P(PowerOffResidentTest, AScreenTheEditorCannotUseGetsTheRecoveryFile) {
    typeInPopup("typed before the graphics");
    then([&] {
        pc::Regs mode;
        mode.a = 0x0012;
        m.interrupt(0x10, mode);
    });
    raise(pc::PowerOffReason::ShellEnded, true);
    press(keys::Esc);
    runForeground();
    EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
    EXPECT_EQ(readFile("noname.sav").rfind("typed before the graphics", 0), 0u) << readFile("noname.sav");
}

// A kill comes while the question waits: two seconds later the notice ends with the editor
// off the screen, the image out, and the text in the recovery file.
TEST_P(PowerOffResidentTest, AKillDuringTheQuestionEndsItWithTheScreenBackAndTheTextKept) {
    typeInPopup("asked when the kill came");
    std::string before;
    then([&] { before = dump(); });
    raise(pc::PowerOffReason::ShellEnded, true);
    then([&] { EXPECT_TRUE(screenHas("File modified. Save it?")) << dump(); });
    m.script().call([](pc::Machine& mm) { pc::raisePowerOff(mm, pc::PowerOffReason::Terminated, false); });
    for (int i = 0; i < 2 * int(pc::kPowerOffTicks); ++i) m.script().ticks(1);
    then([&] { EXPECT_EQ(dump(), before) << "the screen back"; });
    press(keys::Esc);
    runForeground();
    EXPECT_EQ(answer, pc::PowerOffAnswer::TimedOut);
    EXPECT_EQ(kd().imageInMemory, 0);
    EXPECT_EQ(readFile("noname.sav").rfind("asked when the kill came", 0), 0u) << readFile("noname.sav");
}

// Ctrl+Alt+Del typed while a program runs: the question, Yes saves, then the PC restarts.
TEST_P(PowerOffResidentTest, CtrlAltDelAsksAndThePcRestartsAfterTheSave) {
    typeInPopup("saved at the restart");
    press(kCtrlAltDel);
    then([&] { EXPECT_TRUE(screenHas("File modified. Save it?")) << dump(); });
    type("y");
    EXPECT_THROW(runForeground(), pc::MachineRestart);
    EXPECT_EQ(readFile("noname").rfind("saved at the restart", 0), 0u);
}

// The notice comes while the editor is up: answered there, with no exchange; with a terminal
// the question comes over the editor.
TEST_P(PowerOffResidentTest, InsideAPopupTheAnswerComesAtOnce) {
    press(kAltTab);
    type("typed in the pop-up");
    raise(pc::PowerOffReason::HangUp, false);
    then([&] {
        EXPECT_TRUE(screenHas("typed in the pop-up")) << "the editor still up\n" << dump();
        EXPECT_EQ(kd().imageInMemory, 1);
    });
    // Ctrl+Alt+Del in the editor: the question over it, and Esc takes the restart back.
    press(kCtrlAltDel);
    then([&] { EXPECT_TRUE(screenHas("File modified. Save it?")) << dump(); });
    press(keys::Esc);
    type("!");
    then([&] { EXPECT_TRUE(screenHas("typed in the pop-up!")) << "back in the editor\n" << dump(); });
    press(keys::ctrl('K'));
    press(keys::ctrl('Q'));
    type("n");
    press(keys::Esc);
    runForeground();
    EXPECT_EQ(videoCalls, 0);
    EXPECT_EQ(readFile("noname.sav").rfind("typed in the pop-up", 0), 0u) << readFile("noname.sav");
}

// A MORVA run once is the program under the resident copy when the PC goes: each answers
// for its own text, the run-once copy first (it hooked the notice last), and neither text
// is lost or mixed with the other.
TEST_P(PowerOffResidentTest, ARunOnceCopyUnderneathAndTheResidentOneBothKeepTheirTexts) {
    typeInPopup("resident text");
    type("run once text");
    raise(pc::PowerOffReason::HangUp, false);
    press(keys::ctrl('K'));
    press(keys::ctrl('Q'));
    type("n");
    ASSERT_TRUE(pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /N").ok());
    EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
    EXPECT_EQ(readFile("noname.sav").rfind("run once text", 0), 0u) << readFile("noname.sav");
    EXPECT_EQ(readFile("noname.sa1").rfind("resident text", 0), 0u) << readFile("noname.sa1");
    EXPECT_EQ(kd().imageInMemory, 0);
    // The terminal's two lines say which copy's text went where.
    std::vector<std::string> words = pc::takePowerOffWords(m);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], "MORVA (run once): the unsaved text of NONAME is in NONAME.SAV");
    EXPECT_EQ(words[1], "MORVA (resident): the unsaved text of NONAME is in NONAME.SA1");
}

// In disk mode with swap file 1 gone the image is lost: nothing to answer with, and only a
// terminal hears the bell.
TEST_P(PowerOffResidentTest, AGoneSwapFileLeavesNothingToAnswerWith) {
    if (std::string(GetParam().name) != "disk") GTEST_SKIP() << "disk swapping only";
    typeInPopup("lost with the swap file");
    then([&] { ASSERT_TRUE(std::filesystem::remove(root + "/swap/morswap1.$$$")); });
    int beeps = 0;
    then([&] { beeps = m.script().beeps; });
    raise(pc::PowerOffReason::HangUp, false);
    then([&] { EXPECT_EQ(m.script().beeps, beeps); });
    raise(pc::PowerOffReason::ShellEnded, true);
    then([&] { EXPECT_EQ(m.script().beeps, beeps + 1); });
    press(keys::Esc);
    runForeground();
    EXPECT_FALSE(fileThere("noname.sav"));
    EXPECT_EQ(kd().imageInMemory, 0);
}

// A caller of a running program went away: only that program ends, this text does not.
// Unloaded, the copy no longer answers and the notice's vector is as the PC booted it.
TEST_P(PowerOffResidentTest, ANoticeForOneProgramPassesAndAnUnloadedCopyNoLongerAnswers) {
    typeInPopup("kept");
    raise(pc::PowerOffReason::CallerGone, false);
    press(keys::Esc);
    runForeground();
    EXPECT_FALSE(fileThere("noname.sav"));

    pc::dos::ExecResult u = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /U");
    ASSERT_TRUE(u.ok());
    EXPECT_TRUE(screenHas("MORVA unloaded")) << dump();
    EXPECT_EQ(m.vector(pc::kPowerOffVector), bootVector);
    EXPECT_EQ(pc::raisePowerOff(m, pc::PowerOffReason::HangUp, false), pc::PowerOffAnswer::Off);
    EXPECT_FALSE(fileThere("noname.sav"));
}

// Another program hooked over the notice: the copy is not unloaded, and still answers.
TEST_P(PowerOffResidentTest, AnotherProgramHookedOverTheNoticeKeepsTheCopyLoaded) {
    pc::Far ours = m.vector(pc::kPowerOffVector);
    pc::Far over = kProbe + 0x10;
    m.addEntry("test", over, [ours](pc::Machine& mm, pc::Regs& r) { mm.callFar(ours, r); });
    m.setVector(pc::kPowerOffVector, over);
    pc::dos::ExecResult u = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /U");
    ASSERT_TRUE(u.ok());
    EXPECT_TRUE(screenHas("Unable to unload MORVA")) << dump();
    typeInPopup("still answered");
    raise(pc::PowerOffReason::Terminated, false);
    press(keys::Esc);
    runForeground();
    EXPECT_EQ(readFile("noname.sav").rfind("still answered", 0), 0u);
}

// Unloaded and loaded again, twice: the copy loaded last answers every reason that ends the
// PC, for an unmodified text (nothing) and a modified one (the recovery file without a
// terminal, the question with one).
TEST_P(PowerOffResidentTest, AfterUnloadsAndReloadsEveryReasonIsAnswered) {
    using R = pc::PowerOffReason;
    struct Case {
        R why;
        bool terminal;
    };
    const Case cases[] = {{R::ShellEnded, true},   {R::HangUp, false},         {R::Terminated, false},
                          {R::Interrupted, false}, {R::TerminalClosed, false}, {R::Restart, true}};
    for (int cycle = 1; cycle <= 2; ++cycle) {
        ASSERT_TRUE(pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /U").ok());
        ASSERT_TRUE(screenHas("MORVA unloaded")) << dump();
        pc::dos::ExecResult r = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", GetParam().tail);
        ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
        resident = r.psp;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("unmodified, reason " + std::to_string(int(c.why)));
        std::string before;
        then([&] { before = dump(); });
        raise(c.why, c.terminal);
        then([&] { EXPECT_EQ(dump(), before) << "nothing to answer"; });
        press(keys::Esc);
        runForeground();
        EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
        EXPECT_FALSE(fileThere("noname.sav"));
    }
    typeInPopup("typed after the reloads");  // stays modified: No only lets the PC go
    for (const Case& c : cases) {
        SCOPED_TRACE("reason " + std::to_string(int(c.why)) + (c.terminal ? " with" : " without") + " a terminal");
        raise(c.why, c.terminal);
        if (c.terminal) {
            then([&] { EXPECT_TRUE(screenHas("File modified. Save it?")) << dump(); });
            type("n");
        }
        press(keys::Esc);
        runForeground();
        EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
        EXPECT_EQ(kd().imageInMemory, 0);
        if (c.terminal) {
            EXPECT_FALSE(fileThere("noname.sav"));
        } else {
            EXPECT_EQ(readFile("noname.sav").rfind("typed after the reloads", 0), 0u) << readFile("noname.sav");
            std::filesystem::remove(root + "/noname.sav");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Media, PowerOffResidentTest,
                         ::testing::Values(Medium{"EMS", 2048, ""}, Medium{"disk", 0, " /PD:\\SWAP"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shell::test
