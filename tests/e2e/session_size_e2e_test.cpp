// The session's shell inside the PC has the terminal's size and follows its resizes; MORVA
// pops up over such a screen and gives it back exactly.
#include <gtest/gtest.h>

#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kVpc = std::string(MORVA_BIN_DIR) + "/vpc";

std::string sessionCommand() {
    return "env PS1='pc$ ' VPC_SHELL=/bin/sh VPC_EMS=0 " + shellQuote(kVpc) + "; echo \"rc=$?\"; sleep 600";
}

// `stty size` typed inside the PC says `rows cols`. A resize reaches the pty a moment after
// tmux made it, so the question is asked again until the answer comes or time is up.
bool sttySays(const TmuxSession& t, int cols, int rows) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        t.type("clear; stty size");
        t.keys("Enter");
        if (t.waitForLine(std::to_string(rows) + " " + std::to_string(cols), 1500)) return true;
    }
    return false;
}

TEST(SessionSizeE2e, TheShellInsideThePcHasThePanesSizeAndFollowsAResize) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    struct Pane {
        int cols, rows;
    };
    for (Pane p : {Pane{80, 24}, Pane{120, 40}, Pane{200, 50}}) {
        SCOPED_TRACE(std::to_string(p.cols) + "x" + std::to_string(p.rows));
        TmuxSession t(sessionCommand(), p.cols, p.rows);
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        EXPECT_TRUE(sttySays(t, p.cols, p.rows)) << t.screen();
    }
    TmuxSession t(sessionCommand(), 120, 40);
    ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
    for (Pane p : {Pane{200, 50}, Pane{80, 24}, Pane{132, 43}}) {
        SCOPED_TRACE(std::to_string(p.cols) + "x" + std::to_string(p.rows));
        t.tmux("resize-window -t t -x " + std::to_string(p.cols) + " -y " + std::to_string(p.rows));
        EXPECT_TRUE(sttySays(t, p.cols, p.rows)) << t.screen();
    }
    t.type("exit");
    t.keys("Enter");
    EXPECT_TRUE(t.waitForLine("rc=0")) << t.screen();
}

TEST(SessionSizeE2e, ThePopUpOverALargerScreenGivesItBackExactly) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/morva-e2e-size-XXXXXX";
    const std::string work = mkdtemp(tmpl);
    {
        TmuxSession t(e2e::residentCommand(work, "VPC_EMS=2048", ""), 120, 40);
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        t.type("clear; stty size; printf '%130s|\\n' right");
        t.keys("Enter");
        ASSERT_TRUE(t.waitForLine("40 120")) << t.screen();
        ASSERT_TRUE(t.waitFor("right|")) << t.screen();
        ASSERT_TRUE(t.waitForStill()) << t.screen();
        const std::string before = t.screen(), cursor = t.cursor();
        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("File  Block")) << t.screen();
        t.keys("C-k C-q");
        EXPECT_TRUE(t.waitForScreen(before)) << "before:\n" << before << "\nafter:\n" << t.screen();
        EXPECT_TRUE(t.waitForCursor(cursor)) << t.cursor();
        t.type("exit");
        t.keys("Enter");
        EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
    }
    std::filesystem::remove_all(work);
}

}  // namespace
