/*
 * Keys are fed to the machine, INT 21h character functions are called, and the returned registers
 * and the text in host.tty are compared. Vectors 23h and 28h can be pointed at small handlers that
 * record in fixture fields what DOS does on Ctrl-C or while it waits. A test therefore hooks the
 * vector first, makes the call, and reads the fields last. The console text adds up over a test,
 * so an expected string covers all output since the start or the last clear.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dos_fixture.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/kernel.h"

namespace pc::test {
namespace {

using dos::Termination;

class ConsoleTest : public DosTest {
protected:
    // Hooks INT 28h to record the in-DOS and critical-error flags each time DOS idles.
    void watchIdle() {
        // Far takes the offset first, then the segment: this is 2000:0000. The break handler sits
        // at offset 10h of the same segment, so both can be installed together.
        Far at(0, 0x2000);
        m.addEntry("test", at, [this](Machine& mm, Regs&) {
            idleFlags.push_back({dos::inDosFlag(mm), dos::criticalErrorFlag(mm)});
        });
        m.setVector(0x28, at);
    }
    // Hooks INT 23h: counts calls; `terminate` makes it ask DOS to end the program.
    void watchBreak(bool terminate) {
        Far at(0x10, 0x2000);
        m.addEntry("test", at, [this, terminate](Machine& mm, Regs& r) {
            ++breaks;
            breakInDos = dos::inDosFlag(mm);
            r.setCf(terminate);
        });
        m.setVector(0x23, at);
    }
    std::vector<std::pair<uint8_t, uint8_t>> idleFlags;
    int breaks = 0;
    // EEh is neither 0 nor 1, so a handler that never ran can't be mistaken for one that saw the
    // flag clear.
    uint8_t breakInDos = 0xEE;
};

TEST_F(ConsoleTest, InDosIsSetWhileACallRunsAndDosIdlesThroughInt28) {
    uint8_t seenByFunction = 0;
    m.component<dos::Kernel>().setFunction(0xF0, [&](Machine& mm, Regs&) { seenByFunction = dos::inDosFlag(mm); });
    int21(0xF0);
    EXPECT_EQ(seenByFunction, 1);
    EXPECT_EQ(dos::inDosFlag(m), 0);

    watchIdle();
    host.ticks(1);  // the first waits find no key
    host.ticks(1);
    type("x");
    Regs r = int21(0x01);
    EXPECT_EQ(r.al(), 'x');
    // The loop below checks nothing if the list is empty, so the count is asserted first.
    ASSERT_GE(idleFlags.size(), 2u);
    for (auto [inDos, critical] : idleFlags) {
        EXPECT_EQ(inDos, 1) << "DOS is waiting for a key inside a call";
        EXPECT_EQ(critical, 0);
    }
    EXPECT_EQ(dos::inDosFlag(m), 0);
    EXPECT_EQ(host.tty, "x") << "01h echoes";
}

TEST_F(ConsoleTest, ReadFunctionsTable) {
    struct Case {
        const char* name;
        uint8_t ah;
        std::vector<KeyPress> keys;
        std::vector<uint8_t> results;  // AL of successive calls
        std::string echo;
    };
    std::vector<Case> cases = {
        {"01h echoes", 0x01, {typing('a')}, {'a'}, "a"},
        {"08h does not echo", 0x08, {typing('b')}, {'b'}, ""},
        {"07h hands Ctrl-C over", 0x07, {kCtrlC}, {0x03}, ""},
        {"extended key: 0 then the scan code", 0x08, {KeyPress{0x3B, false, 0}}, {0x00, 0x3B}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.tty.clear();
        for (KeyPress k : c.keys) press(k);
        // An extended key takes two calls: the first returns 0, the second the scan code 3Bh, with
        // only one key pressed.
        for (uint8_t want : c.results) EXPECT_EQ(int21(c.ah).al(), want);
        EXPECT_EQ(host.tty, c.echo);
        EXPECT_TRUE(host.empty());
    }
}

TEST_F(ConsoleTest, DirectInputDoesNotWait) {
    Regs none = ahRegs(0x06);
    // DL = FFh asks function 06h for input; another value would be printed as a character.
    none.d = 0xFF;
    Regs r = int21(none);
    EXPECT_TRUE(r.zf());
    EXPECT_EQ(r.al(), 0);
    // The call won't wait for a key, so it is delivered to the machine before the call.
    m.pressKey(typing('q'));
    m.poll();
    r = int21(none);
    EXPECT_FALSE(r.zf());
    EXPECT_EQ(r.al(), 'q');
    EXPECT_FALSE(int21(0x0B).al()) << "nothing left";
    m.pressKey(typing('w'));
    m.poll();
    EXPECT_EQ(int21(0x0B).al(), 0xFF);
    // 0Ch empties the input and then runs the function in AL, here 06h, with the same DL. ZF set
    // shows that the waiting w is gone.
    Regs flushRead = ahRegs(0x0C, 0x06);
    flushRead.d = 0xFF;
    EXPECT_TRUE(int21(flushRead).zf()) << "0Ch drops the waiting key first";
}

TEST_F(ConsoleTest, BufferedInputEditsAndEndsWithCr) {
    Far buf(0, 0x3000);
    // The first byte is the capacity including the CR. Of xyz12345 only xyz12 fits; 3, 4 and 5
    // each ring the bell and are dropped. The count at buf + 1 is then 5, as it leaves the CR out.
    m.mem().write8(buf, 6);  // room for 5 characters and the CR
    type("abc\bd");
    press(KeyPress{0x01, false, 0});  // Esc: the line starts over
    type("xyz12345\r");
    Regs r = ahRegs(0x0A);
    r.ds = 0x3000;
    r.d = 0;
    int21(r);
    EXPECT_EQ(m.mem().read8(buf + 1), 5);
    EXPECT_EQ(m.mem().readString(buf + 2, 6).substr(0, 6), "xyz12\r");
    // Backspace rubs out the c with back, space, back. Esc prints a backslash and moves to a new
    // line.
    EXPECT_EQ(host.tty, "abc\b \bd\\\r\nxyz12\a\a\a\r");
}

TEST_F(ConsoleTest, CtrlCRunsInt23AndTheCallGoesOn) {
    watchBreak(false);
    press(kCtrlC);
    type("y");
    EXPECT_EQ(int21(0x01).al(), 'y');
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(breakInDos, 0) << "the handler may call DOS";
    EXPECT_EQ(host.tty, "^C\r\ny");

    press(kCtrlBreak);  // BIOS INT 09h -> INT 1Bh -> DOS's flag
    type("z");
    EXPECT_EQ(int21(0x08).al(), 'z');
    EXPECT_EQ(breaks, 2);
}

TEST_F(ConsoleTest, CtrlCEndsTheProgramWhenTheHandlerSaysSo) {
    struct Case {
        const char* name;
        bool hook;
    } cases[] = {{"handler returns with CF set", true}, {"DOS's default handler", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Far before = m.vector(0x23);
        bool after = false;
        addProgram("WAIT.EXE", [&](Machine& mm, dos::ProgramContext&) {
            // The hook is set inside the program so that its end restores the old vector. The
            // second case depends on this: it must meet DOS's default handler, and breaks stays at
            // 1 for both cases.
            if (c.hook) watchBreak(true);  // the program's own handler, gone when it ends
            Regs r = ahRegs(0x08);
            mm.interrupt(0x21, r);
            after = true;
            return 0;
        });
        press(kCtrlC);
        dos::ExecResult res = dos::exec(m, "WAIT.EXE", "");
        ASSERT_TRUE(res.ok());
        EXPECT_EQ(res.how, Termination::CtrlC);
        // The interrupt call never returns to the program's code when Ctrl-C ends it.
        EXPECT_FALSE(after);
        EXPECT_EQ(m.vector(0x23), before) << "INT 23h restored from the PSP";
        EXPECT_EQ(dos::inDosFlag(m), 0);
    }
    EXPECT_EQ(breaks, 1);
}

TEST_F(ConsoleTest, BreakCheckingOnLooksAtEveryCall) {
    watchBreak(false);
    Regs get = int21(0x33, 0x00);
    EXPECT_EQ(get.dl(), 0) << "BREAK is off after boot";
    // This one Ctrl-C serves the whole test: it stays unread while BREAK is off and is found once
    // checking is on.
    m.pressKey(kCtrlC);
    m.poll();
    int21(0x30);
    EXPECT_EQ(breaks, 0) << "with BREAK OFF only character I/O looks";
    Regs on = ahRegs(0x33, 0x01);
    on.d = 1;
    int21(on);
    EXPECT_EQ(int21(0x33, 0x00).dl(), 1);
    int21(0x30);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(host.tty, "^C\r\n");
}

TEST_F(ConsoleTest, OutputExpandsTabsAndStopsAtDollar) {
    Far s(0, 0x3000);
    m.mem().writeString(s, "ab\tc$not this");
    Regs r = ahRegs(0x09);
    r.ds = 0x3000;
    r.d = 0;
    int21(r);
    Regs ch = ahRegs(0x02);
    ch.d = '!';
    int21(ch);
    // The tab at column 2 fills up to column 8 with six spaces. The dollar sign ends the string
    // and isn't printed.
    EXPECT_EQ(host.tty, "ab      c!");
}

}  // namespace
}  // namespace pc::test
