/*
 * Runs the real vpc program and checks what its commands print and return, both inside a running
 * session and outside one. Inside, a command typed in a tmux pane is answered by the PC of the
 * session around it, which VPC_SESSION leads to; outside, vpc boots a PC for that one command.
 * Pane tests must see the prompt before typing and the echoed status before reading the screen,
 * since that status comes after the command's output. Tests without a pane run vpc through a pipe
 * and read its output directly.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kVpc = std::string(MORVA_BIN_DIR) + "/vpc";

// The free conventional memory a memory map shows, in KB (-1 when it shows none).
int freeKb(const std::string& text) {
    std::smatch m;
    // The commas go before the conversion because std::stoi stops at the first one: "1,024" would
    // give 1. With "(586K)" the group is "586" and the result 586.
    if (!std::regex_search(text, m, std::regex(R"(free:\s+[0-9,]+ bytes \(([0-9,]+)K\))"))) return -1;
    std::string digits = m[1];
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return std::stoi(digits);
}

// SetUp does not look for tmux: the tests that run vpc without a pane need only the directory, so
// each pane test makes its own check.
struct VpcSessionE2e : ::testing::Test {
    void SetUp() override {
        char tmpl[] = "/tmp/vpc-e2e-listing-XXXXXX";
        work_ = mkdtemp(tmpl);
    }
    // A test's TmuxSession is a local of its body, so its server has been killed before the
    // directory goes.
    void TearDown() override { std::filesystem::remove_all(work_); }
    std::string work_;
};

TEST_F(VpcSessionE2e, MemInsideASessionShowsThatSessionsPc) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession t("cd " + shellQuote(work_) + "; env PS1='pc$ ' VPC_SHELL=/bin/sh VPC_EMS=2048 " + shellQuote(kVpc) +
                  "; echo \"rc=$?\"; sleep 600");
    ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
    t.type("echo \"session=$VPC_SESSION\"");
    t.keys("Enter");
    // The whole path: the line is complete once the next prompt stands below it.
    std::string socket = t.waitForMatch(std::regex("session=(/\\S+)\\s*\\npc\\$"));
    ASSERT_FALSE(socket.empty()) << t.screen();
    std::string screen;

    // The session's PC has 2048K of EMS; a freshly booted one would have the default.
    t.type("VPC_EMS=0 " + kVpc + " mem; echo mem-rc=$?");
    t.keys("Enter");
    // The typed line shows "mem-rc=$?", so only the shell's own output can match here.
    ASSERT_TRUE(t.waitFor("mem-rc=0")) << t.screen();
    screen = t.screen();
    // 2048K in pages of 16K makes 128. The command sets VPC_EMS=0 for itself, so these figures
    // must come from the session's PC.
    EXPECT_NE(screen.find("2,048K"), std::string::npos) << screen;
    EXPECT_NE(screen.find("128 pages of 16K"), std::string::npos) << screen;
    int kb = freeKb(screen);
    // The -1 for a map without a free line fails here too.
    EXPECT_GE(kb, 560) << screen;
    EXPECT_LE(kb, 640) << screen;

    // The session's PC lists the shell's current directory as DOS sees it.
    std::ofstream(work_ + "/a-very-long-name.markdown") << "hello";
    t.type("clear; " + kVpc + " dir; echo dir-rc=$?");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("dir-rc=0")) << t.screen();
    screen = t.screen();
    // Six characters of the name, "~1" and three of the extension: a-very-long-name.markdown
    // becomes A-VERY~1.MAR.
    EXPECT_NE(screen.find("A-VERY~1.MAR"), std::string::npos) << screen;
    EXPECT_NE(screen.find("a-very-long-name.markdown"), std::string::npos) << screen;
    // The count holds because tmux keeps its socket in a directory of its own, not in work_.
    EXPECT_NE(screen.find("1 file(s)"), std::string::npos) << screen;

    t.type("exit");
    t.keys("Enter");
    ASSERT_TRUE(t.waitForLine("rc=0")) << t.screen();
    // "rc=0" is printed after vpc has ended, so its clean-up can be checked without waiting.
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket is removed";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path()));
}

// Keys typed in a session reach `vpc keys` typed there as they reach a PC booted on the
// terminal: Ctrl+] b is Ctrl+Break, Ctrl+] n turns Num Lock on.
TEST_F(VpcSessionE2e, KeysInsideASessionShowTheEscapeKeysAsThePcGetsThem) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxSession t("cd " + shellQuote(work_) + "; env PS1='pc$ ' VPC_SHELL=/bin/sh " + shellQuote(kVpc) +
                  "; echo \"rc=$?\"; sleep 600");
    ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
    t.type(kVpc + " keys; echo keys-rc=$?");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("Esc twice")) << t.screen();
    t.keys("C-] b");
    EXPECT_TRUE(t.waitForLine("make E0 46    shift 04   key word 0000")) << t.screen();
    t.keys("C-] n");
    t.type("a");
    // Num Lock yields no key word, so its make code 45 stands on the line of the next key, 1E for
    // "a". Shift 20 is the Num Lock bit, and 1E61 is the scan code with ASCII 61.
    EXPECT_TRUE(t.waitForLine("make 45 1E    shift 20   key word 1E61")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor("key word 011B")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitForLine("keys-rc=0")) << t.screen();
    t.type("exit");
    t.keys("Enter");
    EXPECT_TRUE(t.waitForLine("rc=0")) << t.screen();
}

TEST_F(VpcSessionE2e, MemOutsideASessionBootsAFreshPc) {
    int rc = -1;
    // VPC_SESSION is removed in case the tests themselves run inside a session, which would then
    // answer.
    std::string out = e2e::run("env -u VPC_SESSION VPC_EMS=0 " + shellQuote(kVpc) + " mem", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("EMS memory:            no EMS driver"), std::string::npos) << out;
    EXPECT_NE(out.find("COMMAND"), std::string::npos) << "the command interpreter's blocks:\n" << out;
    EXPECT_GE(freeKb(out), 560) << out;
    // A session that is named but cannot be reached is an error; vpc does not fall back to a fresh
    // PC.
    std::string err = e2e::run("VPC_SESSION=/nonexistent/socket " + shellQuote(kVpc) + " mem 2>&1", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("cannot reach the session"), std::string::npos) << err;
}

TEST_F(VpcSessionE2e, DirOutsideASessionListsAsDosSeesIt) {
    std::ofstream(work_ + "/a-very-long-name.markdown") << "hello";
    std::ofstream(work_ + "/short.txt") << "hi";
    int rc = -1;
    std::string out = e2e::run("cd " + shellQuote(work_) + " && env -u VPC_SESSION " + shellQuote(kVpc) + " dir", &rc);
    EXPECT_EQ(rc, 0);
    // The numbers are the sizes in bytes: 5 for "hello", 2 for "hi".
    EXPECT_NE(out.find("A-VERY~1.MAR             5"), std::string::npos) << out;
    EXPECT_NE(out.find("a-very-long-name.markdown"), std::string::npos) << out;
    EXPECT_NE(out.find("SHORT.TXT                2"), std::string::npos) << out;
    // The quotes hand the pattern to vpc itself, unexpanded by sh.
    out = e2e::run("env -u VPC_SESSION " + shellQuote(kVpc) + " dir " + shellQuote(work_ + "/*.TXT"), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.find("A-VERY~1"), std::string::npos) << out;
    std::string err =
        e2e::run("env -u VPC_SESSION " + shellQuote(kVpc) + " dir " + shellQuote(work_ + "/none/here") + " 2>&1", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("path not found"), std::string::npos) << err;
}

}  // namespace

namespace {

// In the session MORVA starts, the README's commands are found bare on PATH, and vpc says it
// is already in a session instead of booting a PC inside the PC.
TEST_F(VpcSessionE2e, TheProgramsAreOnPathInTheSessionMorvaStarts) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    // MORVA gets a PATH of system directories only, so the bare names below are found through what
    // it adds for the session.
    TmuxSession t(e2e::residentCommand(work_, "PATH=/usr/bin:/bin", "") + "; sleep 600");
    ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
    t.type("vpc mem >/dev/null; echo mem-rc=$?");
    t.keys("Enter");
    EXPECT_TRUE(t.waitForLine("mem-rc=0")) << t.screen();
    t.type("vpc; echo vpc-rc=$?");
    t.keys("Enter");
    EXPECT_TRUE(t.waitForLine("vpc-rc=1")) << t.screen();
    EXPECT_NE(t.screen().find("already in a session"), std::string::npos) << t.screen();
    t.type("morva /U; echo u-rc=$?");
    t.keys("Enter");
    EXPECT_TRUE(t.waitForLine("u-rc=0")) << t.screen();
    EXPECT_NE(t.screen().find("MORVA unloaded"), std::string::npos) << t.screen();
    // Unloading MORVA leaves the shell running; the session ends with this exit.
    t.type("exit");
    t.keys("Enter");
    EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
}

}  // namespace
