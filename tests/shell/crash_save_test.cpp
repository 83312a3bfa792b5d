// A fault in the host process (a bad pointer in a library, a failed assertion) while MORVA has
// unsaved text: each text reaches its recovery file, the run-once editor's and the resident
// copy's, swapped out or popped up; the process then ends by the signal, a handler that was
// there before (a sanitizer's) having had its say; a fault or a hang while saving ends it at
// once. Each crash runs in a child process (a death test) that shares the host directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "pc/dos/exec.h"
#include "pc/host/crash_save.h"
#include "pc/power_off.h"
#include "shell_fixture.h"
#include "startup/morva.h"

#if defined(__SANITIZE_ADDRESS__)
#define CRASH_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASH_TEST_ASAN 1
#endif
#endif

namespace shell::test {
namespace {

constexpr pc::KeyPress kAltTab{0x0F, false, pc::mods::Alt};
constexpr pc::Far kHookEntry(0x1F00, 0xB800);  // the second text page: nothing else writes there

#ifdef CRASH_TEST_ASAN
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif

// A read of a page nobody may read: a real fault, not a raised signal.
void readForbiddenPage() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    (void)*static_cast<volatile char*>(page);
}

struct Crash {
    const char* name;
    int signal;
    std::function<void()> cause;
};
const Crash kCrashes[] = {
    {"a bad pointer", SIGSEGV, readForbiddenPage},
    {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
    {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
    {"SIGILL", SIGILL, [] { raise(SIGILL); }},
    {"a failed assertion", SIGABRT, [] { std::abort(); }},
};

// The child ended by `sig`, or, with AddressSanitizer, by its report when it handles `sig`.
std::function<bool(int)> endedBy(int sig) {
    return [sig](int status) {
        if (WIFSIGNALED(status) && WTERMSIG(status) == sig) return true;
        return kAsan && sig != SIGABRT && WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
}

class CrashSaveTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
        installWaitingProgram();
        std::filesystem::create_directory(root + "/swap");
    }
    void runMorvaOnce() { pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /N"); }
    void goResident(const char* tail) {
        pc::dos::ExecResult r = pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", tail);
        ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
    }
    void runForeground() { pc::dos::exec(m, "D:\\WAIT.EXE", ""); }
    void typeInPopup(std::string_view s) {
        press(kAltTab);
        type(s);
        press(keys::ctrl('K'));
        press(keys::ctrl('Q'));
        type("n");  // leaves keeping the text
    }
    // The crash comes when the program waits for the next key, as a decoder's would.
    void crashHere(const std::function<void()>& cause) {
        then([cause] { cause(); });
    }
    // INT 65h hooked by `body` at the front of the chain, when the script gets here.
    void hookNoticeHere(const std::function<void()>& body) {
        then([this, body] {
            m.addEntry("test", kHookEntry, [body](pc::Machine&, pc::Regs&) { body(); });
            m.setVector(pc::kPowerOffVector, kHookEntry);
        });
    }
    std::string recovery(const std::string& name) {
        std::string text = readFile(name);
        std::filesystem::remove(root + "/" + name);
        return text;
    }
};

TEST_F(CrashSaveTest, EveryFaultLeavesTheRunOnceTextInItsRecoveryFileAndEndsByItsSignal) {
    for (const Crash& c : kCrashes) {
        SCOPED_TRACE(c.name);
        std::string report = "unsaved text of NONAME is in NONAME\\.SAV";
        if (kAsan && c.signal == SIGSEGV) report += ".*AddressSanitizer";  // its report still comes
        EXPECT_EXIT(
            {
                pc::host::CrashSave save(m);
                type("typed before the fault");
                crashHere(c.cause);
                runMorvaOnce();
            },
            endedBy(c.signal), report);
        EXPECT_EQ(recovery("noname.sav"), "typed before the fault\r\n");
    }
}

class ResidentCrashSaveTest : public CrashSaveTest, public ::testing::WithParamInterface<Medium> {
protected:
    ResidentCrashSaveTest() { emsKb = GetParam().emsKb; }
    void SetUp() override {
        CrashSaveTest::SetUp();
        goResident(GetParam().tail);
    }
};

// Each case in a fresh PC: a child that went off released the swap files it shares with us.
TEST_P(ResidentCrashSaveTest, TheTextSwappedOutReachesItsRecoveryFile) {
    EXPECT_EXIT(
        {
            pc::host::CrashSave save(m);
            typeInPopup("resident text");
            crashHere(readForbiddenPage);
            runForeground();
        },
        endedBy(SIGSEGV), "unsaved text of NONAME is in NONAME\\.SAV");
    EXPECT_EQ(recovery("noname.sav").rfind("resident text", 0), 0u);
}

TEST_P(ResidentCrashSaveTest, TheTextOfAnOpenPopUpReachesItsRecoveryFile) {
    EXPECT_EXIT(
        {
            pc::host::CrashSave save(m);
            press(kAltTab);
            type("resident text");
            crashHere(readForbiddenPage);
            runForeground();
        },
        endedBy(SIGSEGV), "unsaved text of NONAME is in NONAME\\.SAV");
    EXPECT_EQ(recovery("noname.sav").rfind("resident text", 0), 0u);
}

// Both copies: each text in its own file.
TEST_P(ResidentCrashSaveTest, ARunOnceCopyOverTheResidentOneBothKeepTheirTexts) {
    EXPECT_EXIT(
        {
            pc::host::CrashSave save(m);
            typeInPopup("resident text");
            type("run once text");
            crashHere([] { std::abort(); });
            runMorvaOnce();
        },
        endedBy(SIGABRT), "NONAME\\.SAV.*NONAME\\.SA1");
    EXPECT_EQ(recovery("noname.sav").rfind("run once text", 0), 0u);
    EXPECT_EQ(recovery("noname.sa1").rfind("resident text", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Media, ResidentCrashSaveTest,
                         ::testing::Values(Medium{"EMS", 2048, ""}, Medium{"disk", 0, " /PD:\\SWAP"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The handler found first is called after the save, before the default action.
void handlerBefore(int) {
    static const char line[] = "the handler before ran\n";
    ssize_t ignored = write(STDERR_FILENO, line, sizeof line - 1);
    (void)ignored;
    _exit(42);
}

TEST_F(CrashSaveTest, TheHandlerThatWasThereBeforeRunsAfterTheSave) {
    EXPECT_EXIT(
        {
            signal(SIGILL, handlerBefore);
            pc::host::CrashSave save(m);
            type("typed");
            crashHere([] { raise(SIGILL); });
            runMorvaOnce();
        },
        ::testing::ExitedWithCode(42), "NONAME\\.SAV\n.*the handler before ran");
    EXPECT_EQ(recovery("noname.sav"), "typed\r\n");
}

// A second fault inside the save ends the process by it at once; a save that hangs is given
// up after its seconds, ending by the first signal. Neither leaves a file or a line.
TEST_F(CrashSaveTest, AFaultOrAHangWhileSavingEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            pc::host::CrashSave save(m);
            type("typed");
            hookNoticeHere(readForbiddenPage);
            crashHere([] { std::abort(); });
            runMorvaOnce();
        },
        endedBy(SIGSEGV), "");
    EXPECT_FALSE(fileThere("noname.sav"));
    EXPECT_EXIT(
        {
            pc::host::CrashSave save(m);
            type("typed");
            hookNoticeHere([] {
                for (;;) pause();
            });
            crashHere([] { std::abort(); });
            runMorvaOnce();
        },
        endedBy(SIGABRT), "");
    EXPECT_FALSE(fileThere("noname.sav"));
}

}  // namespace
}  // namespace shell::test
