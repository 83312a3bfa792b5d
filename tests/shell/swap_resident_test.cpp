// MORVA resident with disk swapping over a foreground program: what the pop-up does when its
// swap file is gone or replaced while it is resident.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "pc/dos/arena.h"
#include "pc/dos/exec.h"
#include "resident/resident_part.h"
#include "shell_fixture.h"
#include "startup/morva.h"

namespace shell::test {
namespace {

constexpr pc::KeyPress kAltTab{0x0F, false, pc::mods::Alt};
constexpr pc::KeyPress kCtrlAltDel{0x53, true, pc::mods::Ctrl | pc::mods::Alt};

class SwapFileTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
        installWaitingProgram();
        std::filesystem::create_directory(root + "/swap");
        pc::dos::ExecResult r = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /PD:\\SWAP");
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
        resident = r.psp;
    }
    resident::KernelData& kd() { return resident::kernelData(m, resident); }
    std::string swapFile() { return root + "/swap/morswap1.$$$"; }
    void runForeground() { ASSERT_TRUE(pc::dos::exec(m, "D:\\WAIT.EXE", "").ok()); }

    pc::Segment resident;
};

// The hotkey finds no swap file: a bell, no pop-up, and the copy stays resident.
TEST_F(SwapFileTest, ADeletedSwapFileGivesABellAndNoPopUp) {
    ASSERT_TRUE(std::filesystem::remove(swapFile()));
    int beeps = m.script().beeps;
    bool poppedUp = false;
    press(kAltTab);
    m.script().ticks(2);
    then([&] { poppedUp = kd().inPopup != 0; });
    press(keys::Esc);
    runForeground();
    EXPECT_FALSE(poppedUp);
    EXPECT_EQ(m.script().beeps, beeps + 1);
    EXPECT_EQ(kd().swappingActive, 1);
    EXPECT_EQ(kd().imageInMemory, 0);
    EXPECT_FALSE(std::filesystem::exists(swapFile()));
}

// The disk exchange fails (swap file 1 is now a directory): the fatal message on the bottom
// row, the PC waits, and Ctrl+Alt+Del restarts it.
TEST_F(SwapFileTest, AFailedExchangeStopsThePcUntilCtrlAltDel) {
    ASSERT_TRUE(std::filesystem::remove(swapFile()));
    std::filesystem::create_directory(swapFile());
    press(kAltTab);
    m.script().ticks(5);  // the stopped PC keeps taking ticks and does nothing with them
    std::string row;
    then([&] { row = bottom(); });
    press(kCtrlAltDel);
    bool restarted = false;
    try {
        runForeground();
    } catch (const pc::MachineRestart& r) { restarted = r.afterStop; }
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(m.stopped());
    EXPECT_EQ(row.substr(0, 2 + sizeof resident::kFatalSwapText - 1), "  " + std::string(resident::kFatalSwapText))
        << dump();
    EXPECT_EQ(kd().swapErrorCode, resident::kSwapFileFailed);
}

}  // namespace
}  // namespace shell::test
