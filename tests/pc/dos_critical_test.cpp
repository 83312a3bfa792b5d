/*
 * Registers an extra INT 21h function that raises a critical error and turns the answer into CF
 * and AX, then checks what the caller sees for each answer of INT 24h. A test sets `error`,
 * installs a handler through answer() or leaves the default one, calls the function, and reads the
 * fields the handler filled in. Other tests cover errors that end the program, an error inside the
 * handler, the console question and its look on screen, and the rules of DOS 2.
 */
#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "pc/dos/critical.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/kernel.h"

namespace pc::test {
namespace {

using dos::CriticalAnswer;
using dos::CriticalError;

// A DOS function (AH = F1h) that meets a critical error as a file function would, and
// reports it to its caller: CF set with AX = 15h (not ready) on Fail, AX = answer otherwise.
class CriticalTest : public DosTest {
protected:
    // The function reads `error` when it is called, not when it is registered, so a test may
    // change the error between calls.
    explicit CriticalTest(Settings s = dosSettings()) : DosTest(std::move(s)) {
        m.component<dos::Kernel>().setFunction(0xF1, [this](Machine& mm, Regs& r) {
            CriticalAnswer a = dos::criticalError(mm, error);
            if (a == CriticalAnswer::Fail) dos::fail(mm, r, dos::Error::NotReady);
            else {
                dos::succeed(r);
                r.a = uint16_t(a);
            }
        });
    }
    // INT 24h answering `al`, recording what it saw.
    void answer(uint8_t al) {
        Far at(0, 0x2000);
        m.addEntry("test", at, [this, al](Machine& mm, Regs& r) {
            ++calls;
            seenAh = r.ah();
            seenAl = r.al();
            seenDi = r.di;
            seenCritical = dos::criticalErrorFlag(mm);
            seenInDos = dos::inDosFlag(mm);
            // Raised while the handler is still running; the answer for the outer error is put in
            // AL only afterwards.
            if (nested) nestedAnswer = dos::criticalError(mm, error);
            r.a.setL(al);
        });
        m.setVector(0x24, at);
    }

    CriticalError error = dataAreaNotReady();
    static CriticalError dataAreaNotReady() {
        CriticalError e;
        e.code = 0x02;
        e.area = 3;
        return e;
    }
    int calls = 0;
    // 0xEE is neither of the expected flag values, so a handler that never ran cannot pass for one
    // that saw in-DOS clear.
    uint8_t seenAh = 0, seenAl = 0, seenCritical = 0, seenInDos = 0xEE;
    uint16_t seenDi = 0;
    bool nested = false;
    CriticalAnswer nestedAnswer = CriticalAnswer::Ignore;
};

TEST_F(CriticalTest, AnswersComeBackToTheCallerByDosRules) {
    struct Case {
        const char* name;
        uint8_t al;
        bool ignore, retry, fail;
        bool failed;      // the call reports CF with 15h
        uint16_t result;  // AX otherwise
    };
    // F1h does not repeat anything on retry; it hands back the answer, so AX is 1.
    Case cases[] = {
        {"fail", 3, true, true, true, true, 0},
        {"ignore", 0, true, true, true, false, 0},
        {"retry", 1, true, true, true, false, 1},
        {"ignore not allowed becomes fail", 0, false, true, true, true, 0},
        {"retry not allowed becomes fail", 1, true, false, true, true, 0},
        {"an answer past 3 fails", 7, true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.al);
        error.allowIgnore = c.ignore;
        error.allowRetry = c.retry;
        error.allowFail = c.fail;
        Regs r = int21(0xF1);
        EXPECT_EQ(r.cf(), c.failed);
        EXPECT_EQ(r.ax(), c.failed ? 0x15 : c.result);
        EXPECT_EQ(seenCritical, 1) << "the critical-error flag is set while the handler runs";
        EXPECT_EQ(seenInDos, 0) << "DOS leaves in-DOS while it asks";
        EXPECT_EQ(dos::criticalErrorFlag(m), 0);
        EXPECT_EQ(dos::inDosFlag(m), 0);
        // With all three allowed, 0x20 | 0x10 | 0x08 = 0x38. Area 3 sits in bits 1 and 2 and gives
        // 0x06, and bit 0 is clear for a read, so AH is 0x3E.
        uint8_t allowBits = uint8_t((c.ignore ? 0x20 : 0) | (c.retry ? 0x10 : 0) | (c.fail ? 0x08 : 0));
        EXPECT_EQ(seenAh, allowBits | 0x06) << "data area, read";
        EXPECT_EQ(seenDi & 0xFF, 0x02);
    }
}

TEST_F(CriticalTest, AbortAndFailNotAllowedEndTheProgram) {
    for (uint8_t al : {uint8_t(2), uint8_t(3)}) {
        SCOPED_TRACE(int(al));
        answer(al);
        // 2 is abort and ends the program even with fail allowed; 3 is fail and must turn into
        // abort when fail is not allowed.
        error.allowFail = al != 3;
        // Set only if INT 21h returns, which a program being ended must not see.
        bool after = false;
        addProgram("DISK.EXE", [&](Machine& mm, dos::ProgramContext&) {
            Regs r = ahRegs(0xF1);
            mm.interrupt(0x21, r);
            after = true;
            return 0;
        });
        dos::ExecResult res = dos::exec(m, "DISK.EXE", "");
        ASSERT_TRUE(res.ok());
        EXPECT_EQ(res.how, dos::Termination::CriticalError);
        EXPECT_FALSE(after);
        EXPECT_EQ(dos::criticalErrorFlag(m), 0);
        EXPECT_EQ(dos::inDosFlag(m), 0);
    }
}

TEST_F(CriticalTest, AnErrorInsideTheHandlerFailsAtOnce) {
    answer(0);
    nested = true;
    Regs r = int21(0xF1);
    // The outer error is answered with ignore and so succeeds. The inner one must not enter the
    // handler again, so calls stays 1 while its answer is fail.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nestedAnswer, CriticalAnswer::Fail);
    EXPECT_FALSE(r.cf());
}

TEST_F(CriticalTest, DefaultHandlerAsksOnTheConsole) {
    error.drive = 0;
    type("xf");  // x is not an answer
    Regs r = int21(0xF1);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 0x15);
    EXPECT_EQ(host.tty, "\r\nNot ready reading drive A\r\nAbort, Retry, Ignore, Fail?F\r\n");
}

// The question over a full screen (an editor's text and status line): each of its lines is on
// a row blanked to its end in that row's colour, so nothing of the old row shows beside it.
TEST_F(CriticalTest, EachLineOfTheQuestionIsOnARowOfItsOwn) {
    // Colour text memory has two bytes for each cell, the character and then its attribute.
    auto cell = [&](int row, int col) { return Far(uint16_t((row * 80 + col) * 2), 0xB800); };
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            m.mem().write8(cell(row, col), uint8_t('a' + col % 26));
            // Row 12 gets another colour than the rest, so a question line blanked in one fixed
            // colour would show.
            m.mem().write8(cell(row, col) + 1, uint8_t(row == 12 ? 0x70 : 0x1E));
        }
    Regs at = ahRegs(0x02);
    // The question begins with CR LF, so from row 10 its two lines land on rows 11 and 12.
    at.d = uint16_t(10 << 8 | 40);  // row 10, column 40
    m.interrupt(0x10, at);
    type("f");
    int21(0xF1);
    auto row = [&](int r) {
        std::string s;
        for (int col = 0; col < 80; ++col) s += char(m.mem().read8(cell(r, col)));
        return s;
    };
    auto blanksAfter = [](std::string text) { return text + std::string(80 - text.size(), ' '); };
    EXPECT_EQ(row(11), blanksAfter("Not ready reading drive A"));
    EXPECT_EQ(row(12), blanksAfter("Abort, Retry, Ignore, Fail?F"));
    for (int col = 0; col < 80; ++col) {
        EXPECT_EQ(m.mem().read8(cell(11, col) + 1), 0x1E) << col;
        EXPECT_EQ(m.mem().read8(cell(12, col) + 1), 0x70) << col;
    }
    std::string before;
    for (int col = 0; col < 80; ++col) before += char('a' + col % 26);
    EXPECT_EQ(row(10).substr(0, 40), before.substr(0, 40)) << "the row the question came after";
    EXPECT_EQ(row(13), before) << "the row after the answer is left alone";
}

class Dos2CriticalTest : public CriticalTest {
protected:
    Dos2CriticalTest() : CriticalTest(dosSettings(2, 11)) {}
};

TEST_F(Dos2CriticalTest, NoAllowBitsAndNoFail) {
    answer(0);
    Regs r = int21(0xF1);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(seenAh, 0x06) << "DOS 2 has no allow bits";
    EXPECT_EQ(seenCritical, 1);
    answer(3);  // unknown to DOS 2: abort
    addProgram("DISK.EXE", [&](Machine& mm, dos::ProgramContext&) {
        Regs q = ahRegs(0xF1);
        mm.interrupt(0x21, q);
        return 0;
    });
    EXPECT_EQ(dos::exec(m, "DISK.EXE", "").how, dos::Termination::CriticalError);
}

}  // namespace
}  // namespace pc::test
