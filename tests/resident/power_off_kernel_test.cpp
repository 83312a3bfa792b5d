// The kernel's answer to the PC's power-off notice: a copy swapped out to EMS brings its image
// in, runs its power-off procedure, takes the image out again and chains the notice; inside its
// own pop-up it answers at once; unloading gives the hook up like every other vector.
#include "kernel_fixture.h"
#include "pc/dos/program.h"
#include "pc/power_off.h"
#include "resident/install_record.h"

namespace resident::test {
namespace {

pc::Settings emsSettings() {
    pc::Settings s = pc::test::dosSettings();
    s.emsKb = 2048;
    return s;
}

// What the procedure found when it ran.
struct Inside {
    uint8_t imageIn = 0;
    uint16_t psp = 0;
    uint16_t busyWord = 0;
};

class PowerOffKernelTest : public KernelTest {
protected:
    PowerOffKernelTest() : KernelTest(emsSettings()) {
        swapping = true;
        powerOff = true;
    }
    // A program that went resident before the copy hooked the notice first: the copy chains
    // to it.
    void SetUp() override {
        addProgram("EARLY.EXE", [this](pc::Machine& mm, pc::dos::ProgramContext& ctx) {
            pc::Far at(0x0100, ctx.psp.value);
            pc::Far saved = mm.vector(pc::kPowerOffVector);
            mm.addEntry("test", at, [this, saved](pc::Machine& m2, pc::Regs& r) {
                chained.push_back(r);
                m2.callFar(saved, r);
            });
            mm.setVector(pc::kPowerOffVector, at);
            early = at;
            pc::Regs k = pc::ahRegs(0x31);
            k.d = 0x20;
            mm.interrupt(0x21, k);
            return 1;
        });
        auto r = pc::dos::exec(m, "C:\\EARLY.EXE", "");
        ASSERT_EQ(r.how, pc::dos::Termination::Resident);
        KernelTest::SetUp();
        onPowerOff = [this](pc::Regs&) { inside.push_back({kd().imageInMemory, currentPsp(), kd().busyWord}); };
    }
    // Counts the calls of interrupt `n` in the current vector table while `body` runs.
    int callsDuring(uint8_t n, pc::Far scratch, const std::function<void()>& body) {
        probeCalls = 0;
        pc::Far saved = m.vector(n);
        m.addEntry("test", scratch, [this, saved](pc::Machine& m2, pc::Regs& r) {
            ++probeCalls;
            m2.callFar(saved, r);
        });
        m.setVector(n, scratch);
        body();
        m.setVector(n, saved);
        return probeCalls;
    }

    pc::Far early;
    int probeCalls = 0;
    std::vector<pc::Regs> chained;
    std::vector<Inside> inside;
};

TEST_F(PowerOffKernelTest, EveryReasonThatEndsThePcRunsTheProcedureWithTheImageIn) {
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        for (uint8_t reason = 1; reason <= 7; ++reason) {
            for (bool terminal : {false, true}) {
                SCOPED_TRACE("reason " + std::to_string(reason) + (terminal ? " with" : " without") + " a terminal");
                powerOffSeen.clear();
                chained.clear();
                inside.clear();
                pc::PowerOffAnswer answer{};
                int video = callsDuring(0x10, pc::Far(0x0100, fg.value),
                                        [&] { answer = pc::raisePowerOff(mm, pc::PowerOffReason(reason), terminal); });
                EXPECT_EQ(answer, pc::PowerOffAnswer::Off);
                ASSERT_EQ(chained.size(), 1u) << "the notice goes on down the chain";
                EXPECT_EQ(chained[0].al(), reason);
                EXPECT_EQ(chained[0].bl() & pc::kPowerOffTerminal, terminal ? pc::kPowerOffTerminal : 0);
                if (reason == 7) {
                    EXPECT_TRUE(powerOffSeen.empty()) << "only a running program ends: passed on untouched";
                    EXPECT_EQ(video, 0);
                    continue;
                }
                ASSERT_EQ(powerOffSeen.size(), 1u);
                EXPECT_EQ(powerOffSeen[0].ah(), pc::kPowerOffNotice);
                EXPECT_EQ(powerOffSeen[0].al(), reason);
                EXPECT_EQ(powerOffSeen[0].bl() & pc::kPowerOffTerminal, terminal ? pc::kPowerOffTerminal : 0);
                EXPECT_EQ(powerOffSeen[0].cl() & kPowerOffEditorUp, 0) << "nothing of the program was on screen";
                ASSERT_EQ(inside.size(), 1u);
                EXPECT_EQ(inside[0].imageIn, 1);
                EXPECT_EQ(inside[0].psp, psp.value) << "the program's own PSP";
                EXPECT_NE(inside[0].busyWord & busy::kPopup, 0);
                if (terminal) {
                    EXPECT_GT(video, 0) << "the swap messages, as on the hotkey";
                } else {
                    EXPECT_EQ(video, 0) << "no swap message and nothing drawn without a terminal";
                }
                EXPECT_EQ(kd().imageInMemory, 0) << "the image went out again";
                EXPECT_EQ(kd().swapMessageSwitch, 1);
                EXPECT_EQ(currentPsp(), fg.value);
                EXPECT_EQ(uint16_t(kd().busyWord), 0);
                EXPECT_EQ(kd().popupsEnabled, 1);
            }
        }
        // DOS busy (the notice came inside a DOS call): the answer is the last chance, and
        // this DOS keeps every caller's state apart, so it runs all the same.
        inside.clear();
        mm.mem().write8(kd().inDosPointer, 1);
        pc::raisePowerOff(mm, pc::PowerOffReason::Terminated, false);
        mm.mem().write8(kd().inDosPointer, 0);
        EXPECT_EQ(inside.size(), 1u) << "answered while DOS is busy";
    });
}

TEST_F(PowerOffKernelTest, TheProcedureKeepsThePcOnOnlyWithATerminal) {
    onPowerOff = [](pc::Regs& r) { r.b.setH(uint8_t(r.bh() | pc::kPowerOffKeepOn)); };
    foreground([&](pc::Machine& mm, pc::Segment) {
        EXPECT_EQ(pc::raisePowerOff(mm, pc::PowerOffReason::Restart, true), pc::PowerOffAnswer::KeptOn);
        EXPECT_EQ(pc::raisePowerOff(mm, pc::PowerOffReason::HangUp, false), pc::PowerOffAnswer::Off);
        ASSERT_EQ(chained.size(), 2u);
        EXPECT_NE(chained[0].bh() & pc::kPowerOffKeepOn, 0) << "the answer travels down the chain";
    });
}

// The notice comes while the program's pop-up runs (a signal while the editor waits for a
// key): the procedure answers at once, told the program is on screen, and nothing is exchanged.
// A program under the pop-up that hooked the notice itself still gets it, with its own memory.
TEST_F(PowerOffKernelTest, InsideItsOwnPopupTheCopyAnswersAndTheProgramUnderItHearsToo) {
    int emsCalls = -1;
    onPowerOff = [&](pc::Regs&) {
        emsCalls = probeCalls;
        inside.push_back({kd().imageInMemory, currentPsp(), kd().busyWord});
    };
    onPopup = [&] {
        callsDuring(0x67, pc::Far(0x00C0, psp.value), [&] { pc::raisePowerOff(m, pc::PowerOffReason::HangUp, false); });
        inside.push_back({kd().imageInMemory, currentPsp(), kd().busyWord});
    };
    press(kAltTabKey);
    type("x");
    std::vector<std::string> under;  // what the program under the pop-up found when notified
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        pc::Far mark(0x0200, fg.value);
        mm.mem().writeString(mark, "under");
        pc::Far hook(0x0100, fg.value), saved = mm.vector(pc::kPowerOffVector);
        mm.addEntry("test", hook, [&, mark, saved, fg](pc::Machine& m2, pc::Regs& r) {
            under.push_back(m2.mem().readString(mark) + (currentPsp() == fg.value ? " own psp" : " other psp"));
            m2.callFar(saved, r);
        });
        mm.setVector(pc::kPowerOffVector, hook);
        pc::Regs r = pc::ahRegs(0x00);
        mm.interrupt(0x16, r);
        mm.setVector(pc::kPowerOffVector, saved);
    });
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(powerOffSeen.size(), 1u);
    EXPECT_EQ(powerOffSeen[0].cl() & kPowerOffEditorUp, kPowerOffEditorUp);
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside[0].imageIn, 1);
    EXPECT_EQ(inside[1].imageIn, 1) << "the image back in for the rest of the pop-up";
    EXPECT_EQ(inside[1].psp, psp.value);
    EXPECT_EQ(emsCalls, 0) << "no exchange before the answer";
    EXPECT_EQ(under, std::vector<std::string>{"under own psp"});
    EXPECT_EQ(chained.size(), 1u) << "the earlier hook once";
    EXPECT_EQ(kd().imageInMemory, 0) << "the pop-up took the image out as usual";
}

// A fatal end inside the answer is taken by the exit procedure: the copy unloads, and the
// notice still goes on to the programs hooked before it.
TEST_F(PowerOffKernelTest, AProgramEndingInsideTheAnswerUnloadsAndTheNoticeGoesOn) {
    onPowerOff = [](pc::Regs&) { throw pc::dos::ProgramHalt{1}; };
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        EXPECT_EQ(pc::raisePowerOff(mm, pc::PowerOffReason::Terminated, false), pc::PowerOffAnswer::Off);
        EXPECT_EQ(chained.size(), 1u);
        EXPECT_EQ(currentPsp(), fg.value);
        EXPECT_EQ(mm.vector(pc::kPowerOffVector), early);
    });
    EXPECT_EQ(powerOffSeen.size(), 1u);
    EXPECT_TRUE(findInstalledCopy(m, kName).isNull());
    EXPECT_EQ(uint16_t(pc::dos::arenaHeader(m, psp).owner), 0) << "the copy released its memory";
    EXPECT_EQ(vectorsIntoFreeMemory(), "");
}

// The answer waits past the notice's time (no terminal): the notice ends there, with the
// image out and the interrupted program's PSP back.
TEST_F(PowerOffKernelTest, AnAnswerThatTakesTooLongIsCutWithTheImageOut) {
    onPowerOff = [this](pc::Regs&) {
        for (;;) m.idle();
    };
    for (int i = 0; i < 100; ++i) host.ticks(1);
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        EXPECT_EQ(pc::raisePowerOff(mm, pc::PowerOffReason::HangUp, false), pc::PowerOffAnswer::TimedOut);
        EXPECT_EQ(kd().imageInMemory, 0);
        EXPECT_EQ(currentPsp(), fg.value);
        EXPECT_EQ(uint16_t(kd().busyWord), 0);
        EXPECT_EQ(kd().inPopup, 0);
    });
}

TEST_F(PowerOffKernelTest, UnloadGivesTheHookUpAndIsRefusedWhileAnotherProgramHookedOverIt) {
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        EXPECT_EQ(mm.vector(pc::kPowerOffVector), kernelEntry(psp, popup_entry::kPowerOff));
        pc::Far ours = mm.vector(pc::kPowerOffVector);
        int overSaw = 0;
        pc::Far over(0x0100, fg.value);
        mm.addEntry("test", over, [&overSaw, ours](pc::Machine& m2, pc::Regs& r) {
            ++overSaw;
            m2.callFar(ours, r);
        });
        mm.setVector(pc::kPowerOffVector, over);
        EXPECT_EQ(unloadResidentCopy(mm, kName, nullptr), UnloadResult::Refused);
        pc::raisePowerOff(mm, pc::PowerOffReason::HangUp, false);
        EXPECT_EQ(overSaw, 1);
        EXPECT_EQ(powerOffSeen.size(), 1u) << "the refused copy still answers";
        EXPECT_EQ(chained.size(), 1u);

        mm.setVector(pc::kPowerOffVector, ours);
        EXPECT_EQ(unloadResidentCopy(mm, kName, nullptr), UnloadResult::Unloaded);
        EXPECT_EQ(mm.vector(pc::kPowerOffVector), early) << "the hook given up";
        pc::raisePowerOff(mm, pc::PowerOffReason::HangUp, false);
        EXPECT_EQ(powerOffSeen.size(), 1u);
        EXPECT_EQ(chained.size(), 2u);
    });
    EXPECT_EQ(vectorsIntoFreeMemory(), "");
}

}  // namespace
}  // namespace resident::test
