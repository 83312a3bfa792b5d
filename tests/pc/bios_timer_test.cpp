/*
 * Checks the tick interrupt, the clock services of INT 1Ah and the decision whether ticks may be
 * skipped. Ticks are raised on the machine and delivered by a poll; their count and the midnight
 * flag live in the BIOS data, which tests set directly to start near an edge. For the skip
 * decision the tests build chains of hooks on the vectors, declare rests for them and ask
 * ticksWanted, which follows the chain from the current vectors. The clock test puts a variable in
 * place of the host clock, so time moves only when the test changes it.
 */
#include <ctime>

#include "bios_fixture.h"
#include "pc/bios/timer.h"

namespace pc::test {
namespace {

class TimerTest : public BiosTest {
protected:
    void runTicks(int n) {
        // tick() raises the interrupts and poll() lets them run, so both are needed before the
        // count can be checked.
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
            // Bit 0 of the in-service state is IRQ 0, the timer. It is set until the handler sends
            // its EOI.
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

// The timer's rest service: a hook that declared a rest and whose word is zero needs no ticks;
// any hook that did not declare one (a clock drawn on the screen) needs every tick, and so
// does whatever the chain reaches through it.
class TickRestTest : public TimerTest {
protected:
    static constexpr Far kWord{0x0100, 0x2000};
    // A hook at `at` that chains to what the vector held.
    Far hook(uint8_t vector, Far at) {
        // Read before the vector is replaced, so that the hook chains to its predecessor. The
        // caller passes the returned address on to rest() as the next link.
        Far previous = m.vector(vector);
        m.addEntry(
            "test", at, [previous](Machine& mm, Regs& r) { mm.callFar(previous, r); }, Segment());
        m.setVector(vector, at);
        return previous;
    }
    Regs rest(uint8_t al, Far entry, Far next, Far word) {
        Regs r;
        // ES:BX names the hook, CX:DX the handler it chains to and DS:SI its word in memory. Carry
        // clear on return means the request was accepted.
        r.a = uint16_t(bios::kTickRestFunction << 8 | al);
        r.es = entry.seg;
        r.b = entry.off;
        r.c = next.seg;
        r.d = next.off;
        r.ds = word.seg;
        r.si = word.off;
        m.interrupt(0x1A, r);
        return r;
    }
};

TEST_F(TickRestTest, OnlyHooksThatDeclaredARestAndNeedNothingLetTicksBeSkipped) {
    EXPECT_FALSE(bios::ticksWanted(m)) << "nothing hooks the timer";

    const Far resting{0, 0x2400}, clock{0x10, 0x2400}, under{0x20, 0x2400};
    Far next = hook(0x08, resting);
    EXPECT_TRUE(bios::ticksWanted(m)) << "a hook that said nothing needs every tick";
    EXPECT_FALSE(rest(bios::kTickRestDeclare, resting, next, kWord).cf());
    EXPECT_FALSE(bios::ticksWanted(m)) << "declared, its word zero";
    // The word is looked at on every question, so the hook can ask for ticks again without a new
    // declaration.
    m.mem().write16(kWord, 3);
    EXPECT_TRUE(bios::ticksWanted(m)) << "its word nonzero: it counts down";
    m.mem().write16(kWord, 0);

    Far restingOnly = m.vector(0x1C);
    hook(0x1C, clock);
    EXPECT_TRUE(bios::ticksWanted(m)) << "a clock on INT 1Ch";
    m.setVector(0x1C, restingOnly);

    hook(0x08, clock);
    EXPECT_TRUE(bios::ticksWanted(m)) << "a clock hooked over the resting hook";
    m.setVector(0x08, resting);

    // A resting hook over one that did not declare a rest: the one beneath needs its ticks.
    m.setVector(0x08, next);
    // The vector holds the BIOS handler again, so bios08 equals next. The chain built here runs
    // from 2400:0030 to 2400:0020 and then to the BIOS.
    Far bios08 = hook(0x08, under);
    hook(0x08, Far(0x30, 0x2400));
    EXPECT_FALSE(rest(bios::kTickRestDeclare, Far(0x30, 0x2400), under, kWord).cf());
    EXPECT_TRUE(bios::ticksWanted(m)) << "the hook beneath the resting one never declared a rest";
    EXPECT_FALSE(rest(bios::kTickRestDeclare, under, bios08, kWord).cf());
    EXPECT_FALSE(bios::ticksWanted(m)) << "both resting";
    // A second declaration for the same hook replaces the first. Its next link now names
    // 2400:0040, which nobody declared.
    EXPECT_FALSE(rest(bios::kTickRestDeclare, under, Far(0x40, 0x2400), kWord).cf());
    EXPECT_TRUE(bios::ticksWanted(m)) << "declared as chaining elsewhere: the chain leads to a hook unknown";

    m.setVector(0x08, resting);
    // The hook's own address is enough to withdraw; the other two stay empty.
    EXPECT_FALSE(rest(bios::kTickRestWithdraw, resting, Far(), Far()).cf());
    EXPECT_TRUE(bios::ticksWanted(m)) << "withdrawn";
    EXPECT_TRUE(rest(0x07, resting, next, kWord).cf()) << "an unknown subfunction";
}

TEST_F(TickRestTest, AChainThatLoopsOnItselfWantsTicks) {
    const Far a{0, 0x2400}, b{0x10, 0x2400};
    // The two declarations point at each other, so the chain never reaches the BIOS handler. The
    // walk must still end, and it answers with the cautious result. No entries are added because
    // nothing calls these addresses.
    EXPECT_FALSE(rest(bios::kTickRestDeclare, a, b, kWord).cf());
    EXPECT_FALSE(rest(bios::kTickRestDeclare, b, a, kWord).cf());
    m.setVector(0x08, a);
    EXPECT_TRUE(bios::ticksWanted(m));
}

TEST_F(TimerTest, MidnightRollsTheCountOverAndSetsTheFlagUntilRead) {
    d().ticks = bios::kTicksPerDay - 2;
    runTicks(1);
    EXPECT_EQ(d().ticks, bios::kTicksPerDay - 1);
    EXPECT_EQ(d().midnight, 0);
    // From the last count of the day, the first tick wraps to 0 and the second gives 1.
    runTicks(2);
    EXPECT_EQ(d().ticks, 1u);
    EXPECT_EQ(d().midnight, 1);
    Regs r = call(0x1A, 0x0000);
    EXPECT_EQ(r.al(), 1);
    EXPECT_EQ(r.cx(), 0);
    EXPECT_EQ(r.dx(), 1);
    EXPECT_EQ(call(0x1A, 0x0000).al(), 0) << "reading clears the flag";
    // The count travels as CX:DX, high word first: 0012 and 3456 make 00123456.
    call(0x1A, 0x0100, 0, 0x0012, 0x3456);
    EXPECT_EQ(d().ticks, 0x00123456u);
}

TEST_F(TimerTest, RealTimeClockFollowsTheHostClockInBcd) {
    std::time_t fixed = 1700000000;  // any instant; expectations use the local time of it
    // The clock captures the variable by reference, so adding to it later moves the time.
    m.component<bios::Bios>().setClock([&] { return fixed; });
    std::tm local{};
    localtime_r(&fixed, &local);
    Regs t = call(0x1A, 0x0200);
    EXPECT_FALSE(t.cf());
    EXPECT_EQ(t.ch(), bios::toBcd(local.tm_hour));
    EXPECT_EQ(t.cl(), bios::toBcd(local.tm_min));
    EXPECT_EQ(t.dh(), bios::toBcd(local.tm_sec));
    Regs dt = call(0x1A, 0x0400);
    EXPECT_EQ(dt.cx(), uint16_t(bios::toBcd((local.tm_year + 1900) / 100) << 8 | bios::toBcd(local.tm_year % 100)));
    EXPECT_EQ(dt.dh(), bios::toBcd(local.tm_mon + 1));
    EXPECT_EQ(dt.dl(), bios::toBcd(local.tm_mday));

    // Setting the clock keeps it running from the new value.
    EXPECT_FALSE(call(0x1A, 0x0300, 0, 0x2359, 0x5800).cf());
    EXPECT_FALSE(call(0x1A, 0x0500, 0, 0x1999, 0x1231).cf());
    // 1999-12-31 23:59:58 plus three seconds is 2000-01-01 00:00:01, which carries through all
    // fields including the century.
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
    // Hour 24, minute 5A (not a BCD number), month 13 and day 0 must be refused with carry set.
    for (Bad b :
         {Bad{0x0300, 0x2400, 0}, Bad{0x0300, 0x125A, 0}, Bad{0x0500, 0x2024, 0x1301}, Bad{0x0500, 0x2024, 0x0200}}) {
        SCOPED_TRACE(b.cx);
        EXPECT_TRUE(call(0x1A, b.ax, 0, b.cx, b.dx).cf());
    }
}

TEST(TimerBoot, StartUpTickCountComesFromTheClock) {
    std::time_t now = std::time(nullptr);
    Machine m;
    boot(m, Settings{});
    std::tm local{};
    localtime_r(&now, &local);
    double seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // The clock is read before the boot, so the count may be a little ahead. At about 18.2 ticks a
    // second, the 38 allowed are roughly two seconds.
    EXPECT_NEAR(double(bda(m).ticks), seconds * bios::kTicksPerSecond, 2 * 19.0);
}

}  // namespace
}  // namespace pc::test
