#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bios_fixture.h"
#include "pc/power_off.h"

namespace pc {
namespace {

using test::BiosTest;

struct Seen {
    int hook;
    uint8_t ah, al, bl;
};

class PowerOffTest : public BiosTest {
protected:
    // Hooks the notice with a handler that records what it saw, runs `body`, then chains.
    void hook(int id, std::function<void(Machine&, Regs&)> body = {}) {
        Far at(uint16_t(0x10 * id), 0x2000);
        Far saved = m.vector(kPowerOffVector);
        m.addEntry(
            "test", at,
            [this, id, saved, body](Machine& mm, Regs& r) {
                seen.push_back({id, r.ah(), r.al(), r.bl()});
                if (body) body(mm, r);
                mm.callFar(saved, r);
            },
            Segment(0x2000));
        m.setVector(kPowerOffVector, at);
    }
    std::vector<Seen> seen;
};

TEST_F(PowerOffTest, EveryReasonReachesEachHookNewestFirstWithTheTerminalFlag) {
    struct Case {
        PowerOffReason why;
        bool terminal;
    };
    const Case cases[] = {
        {PowerOffReason::ShellEnded, true},      {PowerOffReason::HangUp, false},
        {PowerOffReason::Terminated, false},     {PowerOffReason::Interrupted, false},
        {PowerOffReason::TerminalClosed, false}, {PowerOffReason::Restart, true},
    };
    hook(1);
    hook(2);
    for (const Case& c : cases) {
        SCOPED_TRACE("reason " + std::to_string(int(c.why)) + " terminal " + std::to_string(c.terminal));
        seen.clear();
        EXPECT_EQ(raisePowerOff(m, c.why, c.terminal), PowerOffAnswer::Off);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].hook, 2);
        EXPECT_EQ(seen[1].hook, 1);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.ah, kPowerOffNotice);
            EXPECT_EQ(s.al, uint8_t(c.why));
            EXPECT_EQ(s.bl & kPowerOffTerminal, c.terminal ? kPowerOffTerminal : 0);
        }
        EXPECT_FALSE(m.inPowerOffNotice());
    }
}

// A hook that waits for a key that never comes, with no terminal to ask: the notice ends
// after its two seconds of the PC's clock, and the PC can go off.
TEST_F(PowerOffTest, AHookThatDoesNotAnswerInTimeDoesNotKeepThePcOn) {
    uint64_t stoppedAt = 0;
    hook(1, [&](Machine& mm, Regs&) {
        uint64_t start = mm.clockTicks();
        try {
            for (;;) mm.idle();
        } catch (const PowerOffTimeUp&) {
            stoppedAt = mm.clockTicks() - start;
            throw;
        }
    });
    for (int i = 0; i < 200; ++i) host.ticks(1);
    EXPECT_EQ(raisePowerOff(m, PowerOffReason::HangUp, false), PowerOffAnswer::TimedOut);
    EXPECT_EQ(stoppedAt, kPowerOffTicks);
    EXPECT_FALSE(m.inPowerOffNotice());
    EXPECT_FALSE(m.powerOffDeadline());
    EXPECT_TRUE(m.interruptsEnabled());
}

// With a terminal the user is asked: waiting for the answer is not cut short, and a kill
// that comes during the question starts the clock.
TEST_F(PowerOffTest, WithATerminalTheHookMayWaitForTheUserUntilAKillComes) {
    hook(1, [&](Machine& mm, Regs&) {
        for (int i = 0; i < 3 * int(kPowerOffTicks); ++i) mm.idle();
    });
    for (int i = 0; i < 3 * int(kPowerOffTicks); ++i) host.ticks(1);
    EXPECT_EQ(raisePowerOff(m, PowerOffReason::ShellEnded, true), PowerOffAnswer::Off);

    hook(2, [&](Machine& mm, Regs&) {
        for (;;) mm.idle();
    });
    host.ticks(5);
    host.call([](Machine& mm) { raisePowerOff(mm, PowerOffReason::Terminated, false); });
    for (int i = 0; i < 200; ++i) host.ticks(1);
    uint64_t start = m.clockTicks();
    EXPECT_EQ(raisePowerOff(m, PowerOffReason::ShellEnded, true), PowerOffAnswer::TimedOut);
    EXPECT_EQ(m.clockTicks() - start, 5 + kPowerOffTicks);
}

// Ctrl+Alt+Del raises the notice with a terminal; the hook can read the user's answer from
// the keyboard, and the PC restarts after it.
TEST_F(PowerOffTest, CtrlAltDelRaisesTheNoticeAndTheKeyboardStillAnswers) {
    uint16_t answer = 0;
    hook(1, [&](Machine& mm, Regs&) {
        Regs k = ahRegs(0x00);
        mm.interrupt(0x16, k);
        answer = k.ax();
    });
    host.key(KeyPress{0x15, false, 0});  // y
    EXPECT_THROW(press(KeyPress{0x53, false, uint8_t(mods::Ctrl | mods::Alt)}), MachineRestart);
    ASSERT_EQ(seen.size(), 2u) << "the notice, then the PC gone";
    EXPECT_EQ(seen[0].ah, kPowerOffNotice);
    EXPECT_EQ(seen[0].al, uint8_t(PowerOffReason::Restart));
    EXPECT_EQ(seen[0].bl & kPowerOffTerminal, kPowerOffTerminal);
    EXPECT_EQ(seen[1].ah, kPowerOffGone);
    EXPECT_EQ(answer, 0x1579);
    EXPECT_FALSE(m.inPowerOffNotice());
}

// Function 02h reaches every hook once, with interrupts off, whoever announces it and however
// often; a hook that throws does not stop the caller.
TEST_F(PowerOffTest, ThePcGoneIsAnnouncedOnceToEveryHook) {
    hook(1);
    bool interruptsOn = true;
    hook(2, [&](Machine& mm, Regs&) {
        interruptsOn = mm.interruptsEnabled();
        throw std::runtime_error("a hook gone wrong");
    });
    m.sti();
    EXPECT_NO_THROW(announcePowerGone(m));
    EXPECT_NO_THROW(announcePowerGone(m));
    ASSERT_EQ(seen.size(), 1u) << "hook 2 threw before chaining";
    EXPECT_EQ(seen[0].hook, 2);
    EXPECT_EQ(seen[0].ah, kPowerOffGone);
    EXPECT_FALSE(interruptsOn);
}

// A hook told to keep the PC on (the user took the restart back) sets BH bit 0: the restart
// does not happen and the keyboard goes on; without a terminal the answer is not heeded.
TEST_F(PowerOffTest, ARestartTheUserTakesBackKeepsThePcOn) {
    hook(1);
    hook(2, [](Machine&, Regs& r) { r.b = uint16_t(r.b | (kPowerOffKeepOn << 8)); });
    EXPECT_NO_THROW(press(KeyPress{0x53, false, uint8_t(mods::Ctrl | mods::Alt)}));
    EXPECT_EQ(seen.size(), 2u);
    press(KeyPress{0x1E, false, 0});
    EXPECT_EQ(call(0x16, 0x0000).ax(), 0x1E61);
    EXPECT_EQ(raisePowerOff(m, PowerOffReason::HangUp, false), PowerOffAnswer::Off);
}

// Function 01h passes every hook and the PC keeps the line for the terminal; taking the lines
// empties the list.
TEST_F(PowerOffTest, LinesLeftForTheTerminalAreKeptInOrder) {
    hook(1);
    auto leave = [&](const std::string& line) {
        Far at(0, 0x3000);
        m.mem().writeString(at, line);
        Regs r = ahRegs(kPowerOffWords);
        r.ds = at.seg;
        r.si = at.off;
        m.interrupt(kPowerOffVector, r);
    };
    leave("first");
    leave(std::string(300, 'x'));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].ah, kPowerOffWords);
    std::vector<std::string> words = takePowerOffWords(m);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], "first");
    EXPECT_EQ(words[1], std::string(255, 'x'));
    EXPECT_TRUE(takePowerOffWords(m).empty());
    EXPECT_EQ(raisePowerOff(m, PowerOffReason::HangUp, false), PowerOffAnswer::Off);  // the notice keeps nothing
    EXPECT_TRUE(takePowerOffWords(m).empty());
}

}  // namespace
}  // namespace pc
