// The kernel's hotkey, pending request and pop-up gate, driven by a foreground program.
#include "kernel_fixture.h"
#include "pc/bios/timer.h"
#include "resident/install_record.h"

namespace resident::test {
namespace {

// A foreground program waits for keys through INT 16h; each case's key either pops up at once
// (no second key needed) or reaches the program as an ordinary key.
TEST_F(KernelTest, OnlyTheExactShiftMaskPopsUpAndAWaitingProgramNeedsNoSecondKey) {
    struct Case {
        const char* what;
        pc::KeyPress key;
        uint8_t function;  // 00h or 10h
        bool popsUp;
    };
    const Case cases[] = {
        {"Alt+Tab, waiting in 00h", kAltTabKey, 0x00, true},
        {"Alt+Tab, waiting in 10h", kAltTabKey, 0x10, true},
        {"Ctrl+Alt+Tab", {0x0F, false, pc::mods::Alt | pc::mods::Ctrl}, 0x00, false},
        {"Shift+Alt+Tab", {0x0F, false, pc::mods::Alt | pc::mods::Shift}, 0x10, false},
        {"Tab", {0x0F, false, 0}, 0x00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        std::vector<uint16_t> got;
        press(c.key);
        type("x");
        foreground([&](pc::Machine& mm, pc::Segment fg) {
            // Reads until the 'x': the pop-up, if any, comes while the program waits.
            while (got.empty() || (got.back() & 0xFF) != 'x') {
                pc::Regs r = pc::ahRegs(c.function);
                mm.interrupt(0x16, r);
                got.push_back(r.ax());
            }
            if (!seen.empty()) {
                EXPECT_EQ(uint16_t(seen[0].psp), psp.value) << "the resident program's PSP during its pop-up";
                EXPECT_TRUE(seen[0].ownDataSegment);
                EXPECT_NE(seen[0].busyWord & busy::kPopup, 0);
            }
            EXPECT_EQ(currentPsp(), fg.value) << "the foreground's PSP after it";
        });
        EXPECT_EQ(seen.size(), c.popsUp ? 1u : 0u);
        if (c.popsUp) { EXPECT_EQ(got.size(), 1u) << "the hotkey never reaches the program"; }
        EXPECT_TRUE(host.empty());
        EXPECT_EQ(uint16_t(kd().busyWord), 0);
        EXPECT_EQ(kd().popupsEnabled, 1);
    }
}

TEST_F(KernelTest, AHotkeyWhileDosIsBusyWaitsForDosToReturnOrCallIdle) {
    pc::Far inDos = kd().inDosPointer;
    foreground([&](pc::Machine& mm, pc::Segment) {
        // Inside a DOS call: the request waits as long as it takes, with no countdown.
        mm.mem().write8(inDos, 1);
        press(kAltTabKey);
        idleUntil([&] { return kd().pendingCountdown != 0; });
        host.ticks(100);
        idleUntil([&] { return host.empty(); });
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(uint16_t(kd().pendingCountdown), kCountdownTicks);
        // DOS waiting for console input calls INT 28h: the pop-up starts there.
        pc::Regs r;
        mm.interrupt(0x28, r);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].inDos, 1);

        // Again, and this time DOS returns: the next tick starts it.
        press(kAltTabKey);
        idleUntil([&] { return kd().pendingCountdown != 0; });
        host.ticks(5);
        idleUntil([&] { return host.empty(); });
        EXPECT_EQ(seen.size(), 1u);
        mm.mem().write8(inDos, 0);
        host.ticks(1);
        idleUntil([&] { return host.empty(); });
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].inDos, 0);
    });
}

TEST_F(KernelTest, AHotkeyMeetingABusyDiskIsDroppedAfter36Ticks) {
    for (unsigned busyTicks : {30u, 40u}) {
        SCOPED_TRACE(busyTicks);
        seen.clear();
        m.component<pc::bios::Bios>().setBusyTicks(0x13, busyTicks);
        foreground([&](pc::Machine& mm, pc::Segment) {
            press(kAltTabKey);
            idleUntil([&] { return kd().pendingCountdown != 0; });
            for (unsigned i = 0; i < busyTicks + 2; ++i) host.ticks(1);
            pc::Regs r = pc::ahRegs(0x00);  // reset the disk system: busy for `busyTicks`
            mm.interrupt(0x13, r);
            EXPECT_TRUE(seen.empty()) << "nothing starts while the disk is busy";
            idleUntil([&] { return host.empty(); });
        });
        EXPECT_EQ(seen.size(), busyTicks < kCountdownTicks ? 1u : 0u);
        EXPECT_EQ(uint16_t(kd().pendingCountdown), 0);
        EXPECT_EQ(kd().pendingFlags[0], 0) << "a dropped request leaves the slot free";
    }
}

// The timer handler needs ticks only while a hotkey's request counts down: the rest of the
// time a wait for input may sleep through them. A clock hooked over it still needs every tick.
TEST_F(KernelTest, TheTimerHandlerRestsUnlessARequestCountsDown) {
    EXPECT_FALSE(pc::bios::ticksWanted(m)) << "resident and idle";
    pc::Far inDos = kd().inDosPointer;
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        mm.mem().write8(inDos, 1);  // inside a DOS call: the request waits, counting down
        press(kAltTabKey);
        idleUntil([&] { return kd().pendingCountdown != 0; });
        EXPECT_TRUE(pc::bios::ticksWanted(mm)) << "a request counting down";
        pc::Regs idle;
        mm.interrupt(0x28, idle);  // DOS idle: the pop-up starts
        ASSERT_EQ(seen.size(), 1u);
        mm.mem().write8(inDos, 0);
        EXPECT_FALSE(pc::bios::ticksWanted(mm)) << "the request was served";

        pc::Far before = mm.vector(0x1C);
        pc::Far clock(0x0100, fg.value);
        int clockTicks = 0;
        mm.addEntry("test", clock, [&](pc::Machine& m2, pc::Regs& r) {
            ++clockTicks;
            m2.callFar(before, r);
        });
        mm.setVector(0x1C, clock);
        EXPECT_TRUE(pc::bios::ticksWanted(mm)) << "a clock on INT 1Ch";
        host.ticks(4);
        idleUntil([&] { return host.empty(); });
        EXPECT_EQ(clockTicks, 4);
        mm.setVector(0x1C, before);
        EXPECT_EQ(unloadResidentCopy(mm, kName, nullptr), UnloadResult::Unloaded);
    });
    EXPECT_TRUE(m.component<pc::bios::Bios>().tickRests.empty()) << "the rest is withdrawn on unloading";
}

TEST_F(KernelTest, ACopyThatNoLongerOwnsItsVectorsIsNotUnloaded) {
    std::string said;
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        // A program loaded later hooks INT 09h in front of the kernel.
        pc::Far before = mm.vector(0x09);
        pc::Far hook(0x0100, fg.value);
        mm.addEntry("test", hook, [before](pc::Machine& m2, pc::Regs& r) { m2.callFar(before, r); });
        mm.setVector(0x09, hook);
        EXPECT_EQ(unloadResidentCopy(mm, kName, nullptr), UnloadResult::Refused);
        EXPECT_EQ(kd().popupsEnabled, 1) << "the refused copy keeps working";
        press(kAltTabKey);
        type("x");
        pc::Regs r = pc::ahRegs(0x00);
        mm.interrupt(0x16, r);
        EXPECT_EQ(seen.size(), 1u) << "the hotkey still pops up";
        mm.setVector(0x09, before);
        EXPECT_EQ(unloadResidentCopy(mm, kName, nullptr), UnloadResult::Unloaded);
        EXPECT_EQ(unloadResidentCopy(mm, kName, nullptr), UnloadResult::NotInstalled);
    });
    EXPECT_EQ(vectorsIntoFreeMemory(), "") << "vectors left pointing into freed memory";
    EXPECT_EQ(uint16_t(pc::dos::arenaHeader(m, psp).owner), 0) << "the resident block is free";
    EXPECT_EQ(m.vector(0x09), pc::bios::rom::int09);
    EXPECT_EQ(m.vector(0x08), pc::bios::rom::int08);
    EXPECT_EQ(m.vector(0x16), pc::bios::rom::int16);
}

// The program ends inside its pop-up (a fatal error): the interrupted program goes on, the
// copy unloads itself and leaves nothing behind.
TEST_F(KernelTest, AProgramEndingInsideItsPopupUnloadsAndTheInterruptedProgramGoesOn) {
    onPopup = [] { throw pc::dos::ProgramHalt{1}; };
    bool goesOn = false;
    press(kAltTabKey);
    type("x");
    foreground([&](pc::Machine& mm, pc::Segment fg) {
        pc::Regs r = pc::ahRegs(0x00);
        mm.interrupt(0x16, r);
        EXPECT_EQ(r.al(), 'x');
        EXPECT_EQ(currentPsp(), fg.value);
        goesOn = true;
    });
    EXPECT_TRUE(goesOn);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(uint16_t(pc::dos::arenaHeader(m, psp).owner), 0) << "the copy released its memory";
    EXPECT_EQ(vectorsIntoFreeMemory(), "");
    EXPECT_TRUE(findInstalledCopy(m, kName).isNull());
}

// A resident copy swapping to EMS; drive A: is a diskette drive with no disk in it.
pc::Settings emsWithEmptyDiskette() {
    pc::Settings s = pc::test::dosSettings();
    s.emsKb = 2048;
    s.drives[0] = pc::DriveMapping{"/nonexistent-diskette", 3};
    return s;
}

class SwappingKernelTest : public KernelTest {
protected:
    SwappingKernelTest() : KernelTest(emsWithEmptyDiskette()) { swapping = true; }
};

TEST_F(SwappingKernelTest, CriticalErrorsInsideAPopupFailTheCallWithTheirCode) {
    pc::Regs open;
    onPopup = [&] {
        pc::Far name(0x0080, psp.value);  // scratch in the PSP's command tail
        m.mem().writeString(name, "A:\\FILE.TXT");
        open = pc::ahRegs(0x3D, 0x00);
        open.d = name.off;
        open.ds = name.seg;
        m.interrupt(0x21, open);
        EXPECT_EQ(m.vector(0x24).seg, kernelSegment(psp).value) << "the pop-up's own handler";
    };
    press(kAltTabKey);
    type("x");
    pc::Far before24;
    foreground([&](pc::Machine& mm, pc::Segment) {
        before24 = mm.vector(0x24);
        pc::Regs r = pc::ahRegs(0x00);
        mm.interrupt(0x16, r);
        EXPECT_EQ(mm.vector(0x24), before24) << "the foreground's handler back after the pop-up";
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(open.cf());
    EXPECT_EQ(open.ax(), 150 + 2) << "drive not ready, as the pop-up's handler recorded it";
}

}  // namespace
}  // namespace resident::test
