#include <gtest/gtest.h>

#include <csignal>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kVpc = std::string(MORVA_BIN_DIR) + "/vpc";

// A pane that records the terminal modes, runs vpc with a plain sh as the PC's shell, then
// records the modes again and only then shows the exit status: once "rc=N" is on the pane,
// "after" is complete.
std::string sessionScript(const std::string& dir, const std::string& vpcArgs = "",
                          const std::string& env = "") {
    return "cd " + shellQuote(dir) + "; stty -a > before; env PS1='pc$ ' VPC_SHELL=/bin/sh " +
           env + " " + shellQuote(kVpc) + " " + vpcArgs +
           "; rc=$?; stty -a > after; echo \"rc=$rc\"; sleep 600";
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

TEST_F(VpcE2e, EchoThenExitEndsWithTheShellsStatusAndGivesTheTerminalBack) {
    auto t = start();
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    EXPECT_TRUE(t->alternateOn()) << "the PC screen is the full 80x25 screen";
    t->type("echo hello-$((6*7))");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("hello-42")) << t->screen();
    t->type("exit 3");
    t->keys("Enter");
    ASSERT_TRUE(t->waitForLine("rc=3")) << t->screen();
    expectTerminalGivenBack(*t);
}

TEST_F(VpcE2e, ModifiedKeysReachTheShellAsTheRightBytes) {
    auto t = start();
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    t->type("cat -vT");
    t->keys("Enter");
    struct Case { const char* key; const char* shown; } cases[] = {
        {"C-Left", "^[[1;5D"}, {"M-x", "^[x"},     {"F5", "^[[15~"}, {"S-F5", "^[[15;2~"},
        {"C-F5", "^[[15;5~"},  {"BTab", "^[[Z"},   {"Home", "^[[H"}, {"End", "^[[F"},
        {"M-Tab", "^[^I"},     {"C-PageDown", "^[[6;5~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        t->type("<");
        t->keys(c.key);
        t->type(">");
        t->keys("Enter");
        // cat -v shows the line it read: the bytes between the brackets.
        EXPECT_TRUE(t->waitFor(std::string("<") + c.shown + ">", 1, 4000)) << t->screen();
    }
    t->keys("C-d");
    t->type("exit");
    t->keys("Enter");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
}

TEST_F(VpcE2e, KeysShowsWhatThePcReceives) {
    auto t = start("keys");
    ASSERT_TRUE(t->waitFor("Esc twice")) << t->screen();
    EXPECT_FALSE(t->alternateOn()) << "vpc keys writes plain lines";
    t->keys("M-Tab");
    ASSERT_TRUE(t->waitFor("key word A500")) << t->screen();
    EXPECT_TRUE(t->waitFor("shift 08")) << t->screen();
    t->keys("C-Left");
    EXPECT_TRUE(t->waitFor("make E0 4B    shift 04   key word 73E0")) << t->screen();
    // The second Esc only once the first has come through on its own: two arriving together
    // would be one Alt+Esc.
    t->keys("Escape");
    ASSERT_TRUE(t->waitFor("key word 011B")) << t->screen();
    t->keys("Escape");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
    expectTerminalGivenBack(*t);
}

TEST_F(VpcE2e, ResizingBelowThePcScreenShowsANoticeAndBackShowsTheScreen) {
    auto t = start();
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    t->tmux("resize-window -t t -x 60 -y 20");
    ASSERT_TRUE(t->waitFor("needs 80x25")) << t->screen();
    t->type("echo still-$((1+1))");
    t->keys("Enter");
    t->tmux("resize-window -t t -x 100 -y 30");
    ASSERT_TRUE(t->waitFor("still-2")) << "the PC kept running: " << t->screen();
    t->type("exit");
    t->keys("Enter");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
}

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
        ASSERT_TRUE(t->waitForLine("rc=" + std::to_string(128 + c.sig))) << t->screen();
        expectTerminalGivenBack(*t);
        TearDown();
        work_.clear();
    }
}

TEST_F(VpcE2e, AShellThatCannotRunIsReportedAndTheTerminalRestored) {
    auto t = start("", "VPC_SHELL=/nonexistent/shell");
    ASSERT_TRUE(t->waitForLine("rc=1")) << t->screen();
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
