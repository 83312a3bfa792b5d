#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kVpc = std::string(MORVA_BIN_DIR) + "/vpc";

// A pane that records the terminal modes, runs vpc with a plain sh as the PC's shell, then
// records the modes again and only then shows the exit status: once "rc=N" is on the pane,
// "after" is complete.
// `launcher` runs vpc (e.g. prlimit with a limit).
std::string sessionScript(const std::string& dir, const std::string& vpcArgs = "", const std::string& env = "",
                          const std::string& launcher = "") {
    return "cd " + shellQuote(dir) + "; stty -a > before; env PS1='pc$ ' VPC_SHELL=/bin/sh " + env + " " + launcher +
           " " + shellQuote(kVpc) + " " + vpcArgs + "; rc=$?; stty -a > after; echo \"rc=$rc\"; sleep 600";
}

struct VpcE2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    }
    std::unique_ptr<TmuxSession> start(const std::string& args = "", const std::string& env = "",
                                       const std::string& launcher = "") {
        char tmpl[] = "/tmp/vpc-e2e-work-XXXXXX";
        work_ = mkdtemp(tmpl);
        return std::make_unique<TmuxSession>(sessionScript(work_, args, env, launcher));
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
    struct Case {
        const char* key;
        const char* shown;
    } cases[] = {
        {"C-Left", "^[[1;5D"}, {"M-x", "^[x"},   {"F5", "^[[15~"}, {"S-F5", "^[[15;2~"}, {"C-F5", "^[[15;5~"},
        {"BTab", "^[[Z"},      {"Home", "^[[H"}, {"End", "^[[F"},  {"M-Tab", "^[^I"},    {"C-PageDown", "^[[6;5~"},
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
    // Each key passes the viewer's INT 09h hook (make code, shift byte) and INT 16h (key word).
    struct Case {
        const char* key;
        const char* line;
    } cases[] = {
        {"M-Tab", "make 0F       shift 08   key word A500"}, {"C-Left", "make E0 4B    shift 04   key word 73E0"},
        {"M-x", "make 2D       shift 08   key word 2D00"},   {"F5", "make 3F       shift 00   key word 3F00"},
        {"S-F5", "make 3F       shift 02   key word 5800"},  {"C-F5", "make 3F       shift 04   key word 6200"},
        {"BTab", "make 0F       shift 02   key word 0F00"},  {"Home", "make E0 47    shift 00   key word 47E0"},
        {"End", "make E0 4F    shift 00   key word 4FE0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        t->keys(c.key);
        EXPECT_TRUE(t->waitForLine(c.line)) << t->screen();
    }
    // The second Esc only once the first has come through on its own: two arriving together
    // would be one Alt+Esc.
    t->keys("Escape");
    ASSERT_TRUE(t->waitFor("key word 011B")) << t->screen();
    t->keys("Escape");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
    expectTerminalGivenBack(*t);
}

// The session's screen takes the terminal's size from 80x24 up: below that, the notice.
TEST_F(VpcE2e, ResizingBelowThePcScreenShowsANoticeAndBackShowsTheScreen) {
    auto t = start();
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    t->tmux("resize-window -t t -x 60 -y 20");
    ASSERT_TRUE(t->waitFor("needs 80x24")) << t->screen();
    t->type("echo still-$((1+1))");
    t->keys("Enter");
    t->tmux("resize-window -t t -x 100 -y 30");
    ASSERT_TRUE(t->waitFor("still-2")) << "the PC kept running: " << t->screen();
    t->type("exit");
    t->keys("Enter");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
}

TEST_F(VpcE2e, SignalsAndCrashesGiveTheTerminalBack) {
    struct Case {
        int sig;
        const char* name;
    } cases[] = {
        {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGSEGV, "SEGV"}, {SIGABRT, "ABRT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = start();
        ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
        std::string pid = vpcPid(*t);
        ASSERT_FALSE(pid.empty());
        e2e::run("kill -" + std::string(c.name) + " " + pid);
        int rc = 128 + c.sig;
#ifdef MORVA_SANITIZED
        if (c.sig == SIGSEGV) rc = 1;  // the sanitizer's report ends it, after the PC's own handler
#endif
        ASSERT_TRUE(t->waitForLine("rc=" + std::to_string(rc))) << t->screen();
        expectTerminalGivenBack(*t);
        TearDown();
        work_.clear();
    }
}

// Lines of text, LF-ended, about `size` bytes in all.
std::string pasteText(size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + " of a long paste, typed whole\n";
    return text;
}

TEST_F(VpcE2e, ALongPasteArrivesWholeInTheSessionsProgram) {
    auto t = start();
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    const std::string text = pasteText(100 * 1024);
    { std::ofstream(work_ + "/paste") << text; }
    t->type("stty -echo; cat > got; echo cat-done");
    t->keys("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t->tmux("load-buffer " + shellQuote(work_ + "/paste"));
    t->tmux("paste-buffer -t t");  // LF becomes Enter, as typed
    for (int i = 0; i < 600 && e2e::readFile(work_ + "/got").size() < text.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t->keys("C-d");
    ASSERT_TRUE(t->waitFor("cat-done", 1, 20000)) << t->screen();
    std::string got = e2e::readFile(work_ + "/got");
    ASSERT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text) << "the paste arrived changed";
    t->type("exit");
    t->keys("Enter");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
    expectTerminalGivenBack(*t);
}

TEST_F(VpcE2e, SignalsEndThePcDuringABurstOfInput) {
    for (const char* sig : {"TERM", "HUP"}) {
        SCOPED_TRACE(sig);
        auto t = start();
        ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
        // A program that reads no keys: the burst waits for it. (Small enough for the
        // terminal's own buffer, which is flushed when vpc ends, so nothing echoes after.)
        t->type("sleep 60");
        t->keys("Enter");
        { std::ofstream(work_ + "/paste") << pasteText(2048); }
        t->tmux("load-buffer " + shellQuote(work_ + "/paste"));
        t->tmux("paste-buffer -t t");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::string pid = vpcPid(*t);
        ASSERT_FALSE(pid.empty());
        e2e::run("kill -" + std::string(sig) + " " + pid);
        int num = std::string(sig) == "TERM" ? SIGTERM : SIGHUP;
        ASSERT_TRUE(t->waitForLine("rc=" + std::to_string(128 + num))) << t->screen();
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

TEST_F(VpcE2e, WithoutATerminalOnBothSidesItSaysSoAndExits1) {
    for (const char* redirect : {"> out.txt", "< /dev/null", "keys > out.txt"}) {
        SCOPED_TRACE(redirect);
        auto t = start(redirect);
        ASSERT_TRUE(t->waitForLine("rc=1")) << t->screen();
        EXPECT_NE(t->screen().find("vpc: needs a terminal"), std::string::npos) << t->screen();
        EXPECT_EQ(e2e::readFile(work_ + "/out.txt"), "") << "nothing drawn into the file";
        expectTerminalGivenBack(*t);
        TearDown();
        work_.clear();
    }
}

// With more and more descriptors vpc gets further, failing at each step that needs one, the
// pseudo-terminal among them: every such failure is one clear line, exit status 1 and the
// terminal as it was. From some limit on the shell runs (and may itself fail for want of
// descriptors, which vpc passes on as the shell's status).
TEST_F(VpcE2e, APtyThatCannotBeCreatedIsReportedAndTheTerminalRestored) {
    bool ptyRefused = false, ran = false;
    const std::regex outcome(R"(pc\$|^rc=\d+)", std::regex::ECMAScript | std::regex::multiline);
#ifdef MORVA_SANITIZED
    // The sanitizers' runtime needs descriptors of its own (its dynamic-type check probes
    // memory through a pipe) and reports false faults without them; the plain build runs this.
    GTEST_SKIP() << "descriptor starvation breaks the sanitizer runtime itself";
#endif
    for (int fds = 4; fds <= 24 && !ran; ++fds) {
        SCOPED_TRACE(fds);
        auto t = start("", "", "prlimit --nofile=" + std::to_string(fds) + " --");
        std::string seen = t->waitForMatch(outcome);
        ASSERT_FALSE(seen.empty()) << t->screen();
        if (seen == "pc$") {
            ran = true;
            t->type("exit");
            t->keys("Enter");
            ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
        } else if (seen == "rc=1") {
            std::string screen = t->screen();
            EXPECT_EQ(screen.rfind("vpc: ", 0), 0u) << screen;
            if (screen.find("vpc: cannot create a pseudo-terminal: ") != std::string::npos) ptyRefused = true;
        } else {
            ran = true;  // the shell started in the pty and failed on its own
        }
        expectTerminalGivenBack(*t);
        TearDown();
        work_.clear();
    }
    EXPECT_TRUE(ran) << "vpc never got enough descriptors";
    EXPECT_TRUE(ptyRefused) << "no limit made the pseudo-terminal fail";
}

TEST(VpcCommandLine, BadInputIsReportedOnStderrWithStatus) {
    struct Case {
        std::string cmd;
        int rc;
        const char* message;
    } cases[] = {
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
