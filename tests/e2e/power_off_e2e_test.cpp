// morva /N with unsaved text, ended from outside as a user's session ends it: the text is in
// NAME.SAV beside the file, the terminal is given back with a line saying where the text went,
// and the next start names the recovery file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kMorva = std::string(MORVA_BIN_DIR) + "/morva";

struct PowerOffE2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-e2e-poweroff-XXXXXX";
        work_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    std::unique_ptr<TmuxSession> start() {
        return std::make_unique<TmuxSession>(
            "cd " + shellQuote(work_) + "; " + shellQuote(kMorva) + " /N; echo \"rc=$?\"; sleep 600", 80, 25);
    }
    std::string file(const std::string& name) { return e2e::readFile(work_ + "/" + name); }
    // The morva the pane's shell started.
    static std::string morvaPid(const TmuxSession& t) {
        std::string pid = e2e::run("pgrep -P " + t.panePid() + " -x morva");
        return pid.substr(0, pid.find('\n'));
    }
    static bool gone(const std::string& pid) {
        for (int i = 0; i < 200; ++i) {
            if (kill(std::stoi(pid), 0) != 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string work_;
};

TEST_F(PowerOffE2e, AKilledRunOnceKeepsTheTypedTextAndTheNextStartNamesIt) {
    struct Case {
        const char* what;
        const char* signal;  // "": the pane is closed (the terminal hangs up)
    } cases[] = {{"kill -TERM", "TERM"}, {"kill -HUP", "HUP"}, {"the pane closed", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(work_ + "/name.sav");
        { std::ofstream(work_ + "/name.txt") << "first\r\n"; }
        auto t = start();
        ASSERT_TRUE(t->waitFor("NONAME")) << t->screen();
        t->keys("F5");  // the directory list, on the one file here
        ASSERT_TRUE(t->waitFor("Directory:")) << t->screen();
        t->keys("Enter");
        ASSERT_TRUE(t->waitFor("name.txt")) << t->screen();
        t->keys("Enter");
        ASSERT_TRUE(t->waitFor("NAME.TXT")) << t->screen();
        t->type("typed text ");
        ASSERT_TRUE(t->waitFor("typed text first")) << t->screen();
        std::string pid = morvaPid(*t);
        ASSERT_FALSE(pid.empty()) << e2e::run("ps -ef");
        if (*c.signal) {
            e2e::run(std::string("kill -") + c.signal + " " + pid);
            std::string rc = std::string(c.signal) == "TERM" ? "rc=143" : "rc=129";
            ASSERT_TRUE(t->waitForLine(rc)) << t->screen();
            EXPECT_FALSE(t->alternateOn());
            // Once the terminal is back, the PC says where the text went.
            std::string shown = t->screen();
            std::erase(shown, '\n');  // the line is longer than the pane is wide
            EXPECT_NE(shown.find("MORVA (run once): the unsaved text of"), std::string::npos) << t->screen();
            EXPECT_NE(shown.find("\\NAME.TXT is in C:\\"), std::string::npos) << t->screen();
            EXPECT_NE(shown.find("\\NAME.SAV"), std::string::npos) << t->screen();
        } else {
            t->tmux("kill-pane -t t");
        }
        ASSERT_TRUE(gone(pid));
        EXPECT_EQ(file("name.sav"), "typed text first\r\n");
        EXPECT_EQ(file("name.txt"), "first\r\n");
    }

    // The next start in that directory says so on its console: run once, the line stays on
    // the terminal when the editor's screen goes.
    auto once = start();
    ASSERT_TRUE(once->waitFor("Line:")) << once->screen();
    once->keys("M-x");
    ASSERT_TRUE(once->waitForLine("rc=0")) << once->screen();
    EXPECT_NE(once->screen().find("Unsaved text was kept in NAME.SAV"), std::string::npos) << once->screen();
    // Going resident, it stands above the shell the PC then runs.
    TmuxSession t("cd " + shellQuote(work_) + "; env PS1='pc$ ' VPC_SHELL=/bin/sh VPC_EMS=2048 " + shellQuote(kMorva) +
                      "; echo \"rc=$?\"; sleep 600",
                  80, 25);
    ASSERT_TRUE(t.waitFor("Unsaved text was kept in NAME.SAV")) << t.screen();
    ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
    t.type("exit");
    t.keys("Enter");
    ASSERT_TRUE(t.waitForLine("rc=0")) << t.screen();
}

}  // namespace
