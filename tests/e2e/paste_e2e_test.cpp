// Pasted bytes that no key is made of (control sequences with intermediate bytes) reach the
// PC's key decoding in the shell, in the pop-up and in `morva /N`: each goes on running and
// takes the keys typed after them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kBin = MORVA_BIN_DIR;

// Pastes `bytes` into the pane as a terminal paste does: all of them in one write.
void paste(const TmuxSession& t, const std::string& bytes) {
    t.tmux("set-buffer -b hostile " + shellQuote(bytes));
    t.tmux("paste-buffer -d -b hostile -t t");
}

TEST(PasteE2e, ControlSequencesWithIntermediatesLeaveShellPopUpAndRunOnceEditorRunning) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/morva-e2e-paste-XXXXXX";
    std::string work = mkdtemp(tmpl);
    {
        TmuxSession t(e2e::residentCommand(work, "VPC_EMS=2048", ""), 80, 25);
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();

        // The shell.
        paste(t, "\x1b[&Z");
        t.type("echo alive-$((2+3))");
        t.keys("Enter");
        ASSERT_TRUE(t.waitForLine("alive-5")) << t.screen();

        // The pop-up.
        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("File  Block")) << t.screen();
        paste(t, "\x1b[ A");
        t.type("typed after the paste");
        ASSERT_TRUE(t.waitFor("typed after the paste")) << t.screen();
        t.leaveEditor("n");
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();

        // MORVA run once.
        t.type("clear; " + shellQuote(kBin + "/morva") + " /N");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("NONAME")) << t.screen();
        paste(t, "\x1b[!Z");
        t.type("run once after the paste");
        ASSERT_TRUE(t.waitFor("run once after the paste")) << t.screen();
        t.leaveEditor("n");
        ASSERT_TRUE(t.waitForLine("pc$")) << t.screen();

        t.type("exit");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("File modified. Save it?")) << t.screen();
        t.type("n");
        EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
    }
    std::filesystem::remove_all(work);
}

}  // namespace
