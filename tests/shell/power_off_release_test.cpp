// MORVA resident when its PC has gone off (INT 65h function 02h after the notice): the swap
// medium (swap files or EMS pages) is given back as an unload gives it back once the text was
// answered (unmodified, saved, discarded, in its recovery file), and kept while the image holds
// the text's only copy (no recovery file could be written, the PC was kept on, a pop-up ran
// after the answer).
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "pc/dos/exec.h"
#include "pc/power_off.h"
#include "resident/resident_part.h"
#include "shell_fixture.h"
#include "startup/morva.h"

namespace shell::test {
namespace {

constexpr pc::KeyPress kAltTab{0x0F, false, pc::mods::Alt};

// What happens before the PC goes off.
enum class Before { Nothing, Unanswerable, KeptOn, PopupAfter };

struct Case {
    const char* name;
    bool modified;
    pc::PowerOffReason why;
    bool terminal;
    const char* answer;  // typed at the save question ("" for none)
    Before before;
    bool released;
};

// INT 21h with create-new (the recovery file's create; swap files are made with 3Ch) refused
// while `refusing`: no directory takes the recovery file. Hooked before MORVA goes resident,
// so that its own vector table has it too.
struct NoRecoveryFile {
    static inline bool refusing = false;
    static inline pc::Far dos;
    static void install(pc::Machine& m) {
        dos = m.vector(0x21);
        pc::Far at(0x1F40, 0xB800);  // the second text page: no exchange or editor writes there
        m.addEntry("no recovery file", at, [](pc::Machine& mm, pc::Regs& r) {
            if (refusing && r.ah() == 0x5B) {
                r.setCf(true);
                r.a = 5;  // access denied
                return;
            }
            mm.callFar(dos, r);
        });
        m.setVector(0x21, at);
    }
};

class PowerOffReleaseTest : public ShellTest, public ::testing::WithParamInterface<std::tuple<Medium, Case>> {
protected:
    PowerOffReleaseTest() { emsKb = medium().emsKb; }
    static const Medium& medium() { return std::get<0>(GetParam()); }
    static const Case& theCase() { return std::get<1>(GetParam()); }
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
        installWaitingProgram();
        std::filesystem::create_directory(root + "/swap");
        NoRecoveryFile::refusing = false;
        NoRecoveryFile::install(m);
        pc::dos::ExecResult r = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", medium().tail);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
        resident = r.psp;
    }
    resident::KernelData& kd() { return resident::kernelData(m, resident); }
    bool disk() const { return medium().emsKb == 0; }
    bool swapFileThere() { return std::filesystem::exists(root + "/swap/morswap1.$$$"); }
    void runForeground() { ASSERT_TRUE(pc::dos::exec(m, "D:\\WAIT.EXE", "").ok()); }
    void typeInPopup(std::string_view s) {
        press(kAltTab);
        type(s);
        press(keys::ctrl('K'));
        press(keys::ctrl('Q'));
        type("n");  // leaves keeping the text
    }

    pc::Segment resident;
};

TEST_P(PowerOffReleaseTest, TheSwapMediumGoesOnceTheTextIsAnswered) {
    const Case& c = theCase();
    if (c.modified) typeInPopup("typed before the PC went off");
    if (c.before == Before::Unanswerable) {
        // No directory takes the recovery file, and there is no home to send it to.
        then([] { NoRecoveryFile::refusing = true; });
    }
    pc::PowerOffAnswer answer{};
    m.script().call([&](pc::Machine& mm) { answer = pc::raisePowerOff(mm, c.why, c.terminal); });
    if (*c.answer) {
        then([&] { EXPECT_TRUE(screenHas("File modified. Save it?")) << dump(); });
        type(c.answer);
    }
    if (c.before == Before::KeptOn) {
        press(keys::Esc);  // the restart taken back: the editor until the user leaves it
        press(keys::ctrl('K'));
        press(keys::ctrl('Q'));
        type("n");
    }
    if (c.before == Before::PopupAfter) typeInPopup("!");
    press(keys::Esc);
    runForeground();
    EXPECT_EQ(answer, c.before == Before::KeptOn ? pc::PowerOffAnswer::KeptOn : pc::PowerOffAnswer::Off);
    ASSERT_EQ(kd().swappingActive, 1) << "the medium is kept until the PC is off";
    if (disk()) { ASSERT_TRUE(swapFileThere()); }

    pc::announcePowerGone(m);
    EXPECT_EQ(kd().swappingActive, c.released ? 0 : 1);
    EXPECT_EQ(kd().popupsEnabled, c.released ? 0 : 1) << "nothing pops up in a PC that is off";
    if (disk()) {
        EXPECT_EQ(swapFileThere(), !c.released);
        EXPECT_FALSE(std::filesystem::exists(root + "/swap/morswap2.$$$"));
    } else {
        pc::Regs free = pc::ahRegs(0x42);  // EMS pages free: all of them once the handle is gone
        m.interrupt(0x67, free);
        EXPECT_EQ(free.bx() == free.dx(), c.released) << free.bx() << " of " << free.dx() << " pages free";
    }
}

using R = pc::PowerOffReason;
const Case kCases[] = {
    {"UnmodifiedHangUp", false, R::HangUp, false, "", Before::Nothing, true},
    {"UnmodifiedShellEnded", false, R::ShellEnded, true, "", Before::Nothing, true},
    {"RecoveryFileAtHangUp", true, R::HangUp, false, "", Before::Nothing, true},
    {"RecoveryFileAtTerminalClosed", true, R::TerminalClosed, false, "", Before::Nothing, true},
    {"DiscardedAtExit", true, R::ShellEnded, true, "n", Before::Nothing, true},
    {"SavedAtExit", true, R::ShellEnded, true, "y", Before::Nothing, true},
    {"DiscardedAtRestart", true, R::Restart, true, "n", Before::Nothing, true},
    {"NoRecoveryFileAnywhere", true, R::Terminated, false, "", Before::Unanswerable, false},
    {"RestartTakenBack", true, R::Restart, true, "", Before::KeptOn, false},
    {"APopupAfterTheAnswer", true, R::Interrupted, false, "", Before::PopupAfter, false},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerOffReleaseTest,
    ::testing::Combine(::testing::Values(Medium{"EMS", 2048, ""}, Medium{"disk", 0, " /PD:\\SWAP"}),
                       ::testing::ValuesIn(kCases)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

}  // namespace
}  // namespace shell::test
