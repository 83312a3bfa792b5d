// MORVA's process meets a fault (here a SIGSEGV sent from outside, as a bad pointer in a
// library would raise it) with unsaved text, run once or resident with the text swapped out:
// the text is in its recovery file, the terminal is given back exactly as it was (modes, the
// normal screen) with the line saying where the text went, no swap file left behind, and the
// process ended by the signal. A sanitizer build still writes its report after the line.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kMorva = std::string(MORVA_BIN_DIR) + "/morva";

class CrashE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-e2e-crash-XXXXXX";
        work_ = mkdtemp(tmpl);
        std::filesystem::create_directory(work_ + "/swap");
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    // MORVA with `env` and `args` in the work directory, the terminal's modes written down
    // before and after it, and its exit status.
    std::unique_ptr<TmuxSession> start(const std::string& env, const std::string& args) {
        std::string cmd = "cd " + shellQuote(work_) + "; stty -g > modes.before; env PS1='pc$ ' VPC_SHELL=/bin/sh " +
                          env + " " + shellQuote(kMorva) + " " + args +
                          "; echo \"morva-rc=$?\"; stty -g > modes.after; sleep 600";
        return std::make_unique<TmuxSession>(cmd, 100, 60);
    }
    static std::string morvaPid(const TmuxSession& t) {
        std::string pid = e2e::run("pgrep -P " + t.panePid() + " -x morva");
        return pid.substr(0, pid.find('\n'));
    }
    // Sends SIGSEGV and checks how the process ended and what the terminal shows.
    void crash(const TmuxSession& t) {
        std::string pid = morvaPid(t);
        ASSERT_FALSE(pid.empty()) << e2e::run("ps -ef");
        e2e::run("kill -SEGV " + pid);
#ifdef MORVA_SANITIZED
        ASSERT_TRUE(t.waitForLine("morva-rc=1")) << t.screen();
        EXPECT_NE(t.tmux("capture-pane -p -J -S - -t t").find("AddressSanitizer: SEGV"), std::string::npos)
            << "its report";
#else
        ASSERT_TRUE(t.waitForLine("morva-rc=139")) << "ended by SIGSEGV\n" << t.screen();
#endif
        EXPECT_FALSE(t.alternateOn());
        // The pane with what scrolled out of it (a sanitizer's report is long), lines unwrapped.
        std::string shown = t.tmux("capture-pane -p -J -S - -t t");
        EXPECT_NE(shown.find("the unsaved text of NONAME is in NONAME.SAV"), std::string::npos) << shown;
        ASSERT_FALSE(e2e::waitForFile(work_ + "/modes.after").empty());
        EXPECT_EQ(e2e::readFile(work_ + "/modes.after"), e2e::readFile(work_ + "/modes.before"))
            << "the terminal's modes as they were";
    }
    std::string work_;
};

TEST_F(CrashE2e, RunOnceTheTextIsInItsRecoveryFileAndTheTerminalIsBack) {
    auto t = start("", "/N");
    ASSERT_TRUE(t->waitFor("Line:")) << t->screen();
    t->type("typed before the crash");
    ASSERT_TRUE(t->waitFor("typed before the crash")) << t->screen();
    crash(*t);
    EXPECT_EQ(e2e::readFile(work_ + "/noname.sav"), "typed before the crash\r\n");
}

TEST_F(CrashE2e, ResidentTheSwappedOutTextIsInItsRecoveryFile) {
    struct Medium {
        const char* name;
        const char* env;
        const char* args;
    } media[] = {{"EMS", "VPC_EMS=2048", ""}, {"disk", "VPC_EMS=0", "/PSWAP"}};
    for (const Medium& medium : media) {
        SCOPED_TRACE(medium.name);
        std::filesystem::remove(work_ + "/noname.sav");
        auto t = start(medium.env, medium.args);
        ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
        t->keys("M-Tab");
        ASSERT_TRUE(t->waitFor("File  Block")) << t->screen();
        t->type("typed in the pop-up");
        ASSERT_TRUE(t->waitFor("typed in the pop-up")) << t->screen();
        t->leaveEditor("n");
        ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
        t->type("echo swapped-out");  // the shell takes keys again: the pop-up is over
        t->keys("Enter");
        ASSERT_TRUE(t->waitForLine("swapped-out")) << t->screen();
        crash(*t);
        EXPECT_EQ(e2e::readFile(work_ + "/noname.sav"), "typed in the pop-up\r\n");
        EXPECT_FALSE(std::filesystem::exists(work_ + "/swap/morswap1.$$$")) << "the text saved, its swap file went";
    }
}

}  // namespace
