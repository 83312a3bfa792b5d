/*
 * Drives the timer interrupt and the INT 1Ah clock calls. Ticks are raised by hand and delivered
 * by polling, so the tick count in the BIOS data area can be compared exactly. The calendar tests
 * replace the host clock with a variable they move themselves, while the boot test compares
 * against the real one and needs a tolerance.
 */
#include <ctime>

#include "bios_fixture.h"
#include "pc/bios/timer.h"

namespace pc::test {
namespace {

class TimerTest : public BiosTest {
protected:
    void runTicks(int n) {
        // Raising ticks is not enough: the poll lets the interrupts run, so the count is up to
        // date on return.
        m.tick(n);
        m.poll();
    }
};

TEST_F(TimerTest, EachTickCountsCallsInt1CAndSendsEoi) {
    int userTicks = 0;
    bool eoiPendingInside = false;
    m.addEntry(
        "test", Far(0, 0x2400),
        [&](Machine& mm, Regs&) {
            ++userTicks;
            // Bit 0 stands for IRQ 0, the timer, which stays in service until the EOI is sent.
            eoiPendingInside = mm.irqInService() & 1;
        },
        Segment());
    m.setVector(0x1C, Far(0, 0x2400));
    d().ticks = 1000;
    runTicks(5);
    EXPECT_EQ(d().ticks, 1005u);
    EXPECT_EQ(userTicks, 5);
    EXPECT_TRUE(eoiPendingInside) << "INT 1Ch runs before the EOI";
    EXPECT_EQ(m.irqInService(), 0);
}

TEST_F(TimerTest, MidnightRollsTheCountOverAndSetsTheFlagUntilRead) {
    // From two ticks before midnight the count goes to the last tick of the day, then to 0 with
    // the flag set, then to 1.
    d().ticks = bios::kTicksPerDay - 2;
    runTicks(1);
    EXPECT_EQ(d().ticks, bios::kTicksPerDay - 1);
    EXPECT_EQ(d().midnight, 0);
    runTicks(2);
    EXPECT_EQ(d().ticks, 1u);
    EXPECT_EQ(d().midnight, 1);
    Regs r = call(0x1A, 0x0000);
    EXPECT_EQ(r.al(), 1);
    EXPECT_EQ(r.cx(), 0);
    EXPECT_EQ(r.dx(), 1);
    EXPECT_EQ(call(0x1A, 0x0000).al(), 0) << "reading clears the flag";
    // CX is the high half of the count and DX the low half.
    call(0x1A, 0x0100, 0, 0x0012, 0x3456);
    EXPECT_EQ(d().ticks, 0x00123456u);
}

TEST_F(TimerTest, RealTimeClockFollowsTheHostClockInBcd) {
    // The clock reads this variable by reference, so adding to it later moves the time on.
    std::time_t fixed = 1700000000;  // any instant; expectations use the local time of it
    m.component<bios::Bios>().setClock([&] { return fixed; });
    std::tm local{};
    localtime_r(&fixed, &local);
    Regs t = call(0x1A, 0x0200);
    EXPECT_FALSE(t.cf());
    EXPECT_EQ(t.ch(), bios::toBcd(local.tm_hour));
    EXPECT_EQ(t.cl(), bios::toBcd(local.tm_min));
    EXPECT_EQ(t.dh(), bios::toBcd(local.tm_sec));
    Regs dt = call(0x1A, 0x0400);
    // Century and year are separate BCD bytes: tm_year 123 gives 20h and 23h, so CX is 2023h.
    EXPECT_EQ(dt.cx(), uint16_t(bios::toBcd((local.tm_year + 1900) / 100) << 8 | bios::toBcd(local.tm_year % 100)));
    EXPECT_EQ(dt.dh(), bios::toBcd(local.tm_mon + 1));
    EXPECT_EQ(dt.dl(), bios::toBcd(local.tm_mday));

    // Setting the clock keeps it running from the new value.
    EXPECT_FALSE(call(0x1A, 0x0300, 0, 0x2359, 0x5800).cf());
    // Three seconds after 23:59:58 on 31 December 1999 it is 00:00:01 on 1 January 2000, so one
    // step carries through every field up to the century.
    EXPECT_FALSE(call(0x1A, 0x0500, 0, 0x1999, 0x1231).cf());
    fixed += 3;
    t = call(0x1A, 0x0200);
    EXPECT_EQ(t.cx(), 0x0000);
    EXPECT_EQ(t.dh(), 0x01);
    dt = call(0x1A, 0x0400);
    EXPECT_EQ(dt.cx(), 0x2000);
    EXPECT_EQ(dt.dx(), 0x0101);

    struct Bad {
        uint16_t ax, cx, dx;
    };
    // The values are refused for hour 24, a minute that is not BCD (5Ah), month 13 and day 0.
    for (Bad b :
         {Bad{0x0300, 0x2400, 0}, Bad{0x0300, 0x125A, 0}, Bad{0x0500, 0x2024, 0x1301}, Bad{0x0500, 0x2024, 0x0200}}) {
        SCOPED_TRACE(b.cx);
        EXPECT_TRUE(call(0x1A, b.ax, 0, b.cx, b.dx).cf());
    }
}

TEST(TimerBoot, StartUpTickCountComesFromTheClock) {
    // Taken before the boot, so the machine may start slightly later. The tolerance of 38 ticks is
    // about two seconds.
    std::time_t now = std::time(nullptr);
    Machine m;
    boot(m, Settings{});
    std::tm local{};
    localtime_r(&now, &local);
    double seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    EXPECT_NEAR(double(bda(m).ticks), seconds * bios::kTicksPerSecond, 2 * 19.0);
}

}  // namespace
}  // namespace pc::test
