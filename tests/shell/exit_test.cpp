// A fatal error ends MORVA through its one exit routine, which the resident kernel can point
// elsewhere.
#include <gtest/gtest.h>

#include "pc/code_entry.h"
#include "shell/bottom_row.h"
#include "shell_fixture.h"
#include "toolkit/program_exit.h"

namespace shell::test {
namespace {

struct ReturnedToKernel {
    uint8_t code;
};

class ExitTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        createWindows();
    }
};

TEST_F(ExitTest, TheExitRoutineIsCodeInTheDataSegment) {
    pc::Far routine = toolkit::exitRoutine(m);
    // Linear addresses are compared because different segment and offset pairs can name the same
    // byte.
    EXPECT_EQ(routine.linear(), pc::Far(uint16_t(offsetof(startup::MorvaData, exitCode)), kDataSeg).linear());
    EXPECT_TRUE(m.hasEntry(routine));
    try {
        // Called directly, not from a queued step, so the halt reaches this catch without popUp().
        fatalError(m, "Error reading X.TXT");
        ADD_FAILURE() << "a fatal error returned";
    } catch (const pc::dos::ProgramHalt& h) { EXPECT_EQ(h.code, 1); }
}

TEST_F(ExitTest, ARedirectedExitReachesTheNewRoutineInsteadOfEndingTheProgram) {
    const pc::Far kernelReturn(0, 0x9800);
    m.addEntry("kernel pop-up return", kernelReturn, [](pc::Machine&, pc::Regs& r) {
        // The routine is entered with the registers of the DOS terminate call: 4Ch in AH and the
        // exit code in AL.
        EXPECT_EQ(r.ah(), 0x4C);
        // Throwing unwinds out of the failing call, which must not carry on after its exit.
        throw ReturnedToKernel{r.al()};
    });
    toolkit::setExitRoutine(m, kernelReturn);
    struct Site {
        const char* name;
        std::function<void()> fail;
    } sites[] = {
        {"fatal error on the bottom row", [&] { fatalError(m, "Error reading X.TXT"); }},
        {"toolkit exit", [&] { toolkit::exitProgram(m, 3); }},
    };
    // The redirection set above stays in force for both sites. Each must arrive with a non-zero
    // code, so that the kernel can tell a failure from a normal end.
    for (const Site& s : sites) {
        SCOPED_TRACE(s.name);
        try {
            s.fail();
            ADD_FAILURE() << "returned";
        } catch (const ReturnedToKernel& r) { EXPECT_NE(r.code, 0); } catch (const pc::dos::ProgramHalt&) {
            ADD_FAILURE() << "ended the program instead of returning to the kernel";
        }
    }
}

}  // namespace
}  // namespace shell::test
