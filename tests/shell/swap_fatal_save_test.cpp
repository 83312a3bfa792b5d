// MORVA resident swapping to disk when a swap file fails between or during pop-ups (the
// directory made read-only, the disk full, a link planted): swap file 2 that cannot be created
// at the hotkey refuses the pop-up with a bell and keeps the text; every other failure is
// the fatal stop, and before it waits the text goes to its recovery file from whichever copy
// of the image is still whole (memory, swap file 1 or swap file 2), which the terminal is
// told after the restart. With no whole copy left nothing can be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "pc/dos/exec.h"
#include "pc/power_off.h"
#include "resident/kernel_data.h"
#include "resident/resident_part.h"
#include "shell_fixture.h"
#include "startup/morva.h"

namespace shell::test {
namespace {

constexpr pc::KeyPress kAltTab{0x0F, false, pc::mods::Alt};
constexpr pc::KeyPress kCtrlAltDel{0x53, true, pc::mods::Ctrl | pc::mods::Alt};

enum class Fault { None, CreateSwap2, WriteSwap2, ReadSwap1 };

// INT 21h failing one swap file call while `fault` is set: creating swap file 2 (access
// denied), writing it (nothing written: the disk is full) or reading swap file 1 (nothing
// read). Hooked before MORVA goes resident, so that its own vector table has it too.
struct SwapFault {
    static inline Fault fault = Fault::None;
    static inline pc::Far dos;
    static inline int swap2 = -1, swap1 = -1;  // the handles open on them
    static bool names(pc::Machine& m, const pc::Regs& r, const char* name) {
        return m.mem().readString(pc::Far(r.dx(), r.ds), 80).find(name) != std::string::npos;
    }
    static void install(pc::Machine& m) {
        dos = m.vector(0x21);
        pc::Far at(0x1F40, 0xB800);  // the second text page: no exchange or editor writes there
        m.addEntry("swap fault", at, [](pc::Machine& mm, pc::Regs& r) {
            uint8_t ah = r.ah();
            uint16_t handle = r.bx();
            if (fault == Fault::CreateSwap2 && ah == 0x3C && names(mm, r, "MORSWAP2")) {
                r.setCf(true);
                r.a = 5;
                return;
            }
            if ((fault == Fault::WriteSwap2 && ah == 0x40 && handle == swap2) ||
                (fault == Fault::ReadSwap1 && ah == 0x3F && handle == swap1)) {
                r.setCf(false);
                r.a = 0;
                return;
            }
            bool create2 = ah == 0x3C && names(mm, r, "MORSWAP2");
            bool create1 = ah == 0x3C && names(mm, r, "MORSWAP1");
            bool open1 = ah == 0x3D && names(mm, r, "MORSWAP1");
            bool rename2 = ah == 0x56 && names(mm, r, "MORSWAP2");
            mm.callFar(dos, r);
            if (ah == 0x3E && handle == swap2) swap2 = -1;  // the number goes to the next file opened
            if (ah == 0x3E && handle == swap1) swap1 = -1;
            if (create2 && !r.cf()) swap2 = r.ax();
            if ((create1 || open1) && !r.cf()) swap1 = r.ax();
            // Swap file 2 became swap file 1, and the handle kept on it reads the image next.
            if (rename2 && !r.cf()) std::swap(swap1, swap2);
        });
        m.setVector(0x21, at);
    }
};

struct Case {
    const char* name;
    Fault fault;
    bool leaving;  // met when the pop-up ends (else at the hotkey, between pop-ups)
    bool saved;    // a whole copy was left: the recovery file holds the text
};

class SwapFatalSaveTest : public ShellTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
        installWaitingProgram();
        std::filesystem::create_directory(root + "/swap");
        SwapFault::fault = Fault::None;
        SwapFault::install(m);
        pc::dos::ExecResult r = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /PD:\\SWAP");
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
        resident = r.psp;
    }
    resident::KernelData& kd() { return resident::kernelData(m, resident); }
    bool swapFileThere(const char* n) { return std::filesystem::exists(root + "/swap/" + n); }
    void leave() {
        press(keys::ctrl('K'));
        press(keys::ctrl('Q'));
        type("n");  // leaves keeping the text
    }
    // Runs the foreground until Esc; true when the PC was restarted after its fatal stop.
    bool runForegroundUntilRestart() {
        try {
            pc::dos::exec(m, "D:\\WAIT.EXE", "");
        } catch (const pc::MachineRestart& r) { return r.afterStop; }
        return false;
    }

    pc::Segment resident;
};

TEST_P(SwapFatalSaveTest, TheTextIsKeptOrSavedBeforeTheFatalStop) {
    const Case& c = GetParam();
    const std::string text = "typed before the swap file failed";
    press(kAltTab);
    type(text);
    if (c.leaving) then([&] { SwapFault::fault = c.fault; });
    leave();
    if (!c.leaving) then([&] { SwapFault::fault = c.fault; });
    int beeps = 0;
    then([&] { beeps = m.script().beeps; });
    press(kAltTab);  // the swap-in meets the fault (or, met on leaving, the stopped PC ignores it)
    m.script().ticks(3);

    if (c.fault == Fault::CreateSwap2 && !c.leaving) {
        // Refused with a bell before anything moved; once the fault is gone the text is there.
        then([&] {
            EXPECT_EQ(m.script().beeps, beeps + 1);
            EXPECT_EQ(kd().inPopup, 0);
            EXPECT_FALSE(m.stopped());
            SwapFault::fault = Fault::None;
        });
        press(kAltTab);
        then([&] { EXPECT_TRUE(screenHas(text)) << "the text kept\n" << dump(); });
        leave();
        press(keys::Esc);
        EXPECT_FALSE(runForegroundUntilRestart());
        EXPECT_FALSE(fileThere("noname.sav"));
        EXPECT_TRUE(swapFileThere("morswap1.$$$"));
        return;
    }
    then([&] { EXPECT_TRUE(screenHas(resident::kFatalSwapText)) << dump(); });
    press(kCtrlAltDel);
    EXPECT_TRUE(runForegroundUntilRestart());
    EXPECT_TRUE(m.stopped());
    EXPECT_EQ(kd().swapErrorCode, resident::kSwapFileFailed);
    std::vector<std::string> words = pc::takePowerOffWords(m);
    pc::announcePowerGone(m);  // done already by the restart: nothing more
    if (c.saved) {
        EXPECT_EQ(readFile("noname.sav").rfind(text, 0), 0u) << readFile("noname.sav");
        ASSERT_EQ(words.size(), 1u);
        EXPECT_NE(words[0].find("is in NONAME.SAV"), std::string::npos) << words[0];
        EXPECT_FALSE(swapFileThere("morswap1.$$$")) << "the text is safe: the swap files went";
        EXPECT_FALSE(swapFileThere("morswap2.$$$"));
    } else {
        EXPECT_FALSE(fileThere("noname.sav"));
        EXPECT_TRUE(words.empty());
    }
}

const Case kCases[] = {
    {"SwapFile2NotCreatedAtTheHotkey", Fault::CreateSwap2, false, false},
    {"SwapFile2NotWrittenAtTheHotkey", Fault::WriteSwap2, false, true},
    {"SwapFile2NotCreatedOnLeaving", Fault::CreateSwap2, true, true},
    {"SwapFile2NotWrittenOnLeaving", Fault::WriteSwap2, true, true},
    {"SwapFile1NotReadOnLeaving", Fault::ReadSwap1, true, true},
    {"SwapFile1NotReadAtTheHotkey", Fault::ReadSwap1, false, false},  // no whole copy is left
};

INSTANTIATE_TEST_SUITE_P(Failures, SwapFatalSaveTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shell::test
