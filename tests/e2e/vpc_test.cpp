#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kVpc = std::string(MORVA_BIN_DIR) + "/vpc";

// A pane that records the terminal modes, runs vpc with a plain sh as the PC's shell, then
// records the modes again and the exit status.
std::string sessionScript(const std::string& dir, const std::string& vpcArgs = "",
                          const std::string& env = "") {
    return "cd " + shellQuote(dir) + "; stty -a > before; env PS1='pc$ ' VPC_SHELL=/bin/sh " +
           env + " " + shellQuote(kVpc) + " " + vpcArgs + "; echo \"rc=$?\"; stty -a > after; sleep 600";
}

struct VpcE2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    }
    std::unique_ptr<TmuxSession> start(const std::string& args = "", const std::string& env = "") {
        char tmpl[] = "/tmp/vpc-e2e-work-XXXXXX";
        work_ = mkdtemp(tmpl);
        return std::make_unique<TmuxSession>(sessionScript(work_, args, env));
    }
    void expectTerminalGivenBack(const TmuxSession& t) {
        EXPECT_EQ(e2e::readFile(work_ + "/before"), e2e::readFile(work_ + "/after"))
            << "terminal modes differ after vpc";
        EXPECT_FALSE(t.alternateOn()) << "still in the alternate screen";
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    std::string vpcPid(const TmuxSession& t) {
        return e2e::run("pgrep -P " + t.panePid() + " -x vpc | head -1").substr(0, 12);
    }
    std::string work_;
};

TEST_F(VpcE2e, SignalsAndCrashesGiveTheTerminalBack) {
    struct Case { int sig; const char* name; } cases[] = {
        {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGSEGV, "SEGV"}, {SIGABRT, "ABRT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = start();
        ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
        std::string pid = vpcPid(*t);
        ASSERT_FALSE(pid.empty());
        e2e::run("kill -" + std::string(c.name) + " " + pid);
        ASSERT_TRUE(t->waitFor("rc=" + std::to_string(128 + c.sig))) << t->screen();
        expectTerminalGivenBack(*t);
        TearDown();
        work_.clear();
    }
}

TEST_F(VpcE2e, AShellThatCannotRunIsReportedAndTheTerminalRestored) {
    auto t = start("", "VPC_SHELL=/nonexistent/shell");
    ASSERT_TRUE(t->waitFor("rc=1")) << t->screen();
    EXPECT_TRUE(t->waitFor("cannot run the shell /nonexistent/shell")) << t->screen();
    expectTerminalGivenBack(*t);
}

TEST(VpcCommandLine, BadInputIsReportedOnStderrWithStatus) {
    struct Case { std::string cmd; int rc; const char* message; } cases[] = {
        {kVpc + " </dev/null", 1, "needs a terminal"},
        {"VPC_ROWS=30 " + kVpc, 1, "VPC_ROWS=30"},
        {"VPC_EMS=lots " + kVpc, 1, "VPC_EMS=lots"},
        {kVpc + " frobnicate", 2, "unknown command 'frobnicate'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        int rc = -1;
        std::string err = e2e::run(c.cmd + " 2>&1 >/dev/null", &rc);
        EXPECT_EQ(rc, c.rc);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    int rc = -1;
    std::string help = e2e::run(kVpc + " --help", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(help.find("vpc keys"), std::string::npos);
}

}  // namespace
