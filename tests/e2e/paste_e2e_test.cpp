// Pastes in the session: the real terminal's bracketed paste is on while the PC has the
// screen, so a two-line paste into bash inside the PC waits for Enter as in a plain terminal,
// and an indented snippet pasted into MORVA's editor lands exactly as it was copied.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

TEST(PasteE2e, PastesReachBashBracketedAndTheEditorAsCopied) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "bash is not installed";
    char tmpl[] = "/tmp/morva-e2e-paste-XXXXXX";
    const std::string work = mkdtemp(tmpl);
    {
        TmuxSession t("cd " + shellQuote(work) + "; env HOME=" + shellQuote(work) +
                          " INPUTRC=/dev/null PS1='pc$ ' VPC_SHELL=/bin/bash VPC_EMS=2048 " +
                          shellQuote(std::string(MORVA_BIN_DIR) + "/morva") + "; echo morva-rc=$?",
                      80, 25);
        ASSERT_TRUE(t.waitFor("Going Resident")) << t.screen();
        t.type("PS1='pc''$ '");  // a system bashrc may have set its own
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        auto paste = [&](const std::string& text) {
            t.tmux("set-buffer -b p -- " + shellQuote(text));
            t.tmux("paste-buffer -p -b p -t t");
        };
        paste("echo one-$((1))\necho two-$((2))\n");
        ASSERT_TRUE(t.waitFor("two-$((2))")) << t.screen();
        ASSERT_TRUE(t.waitForStill()) << t.screen();
        EXPECT_EQ(t.screen().find("one-1"), std::string::npos) << "ran before Enter:\n" << t.screen();
        t.keys("Enter");
        EXPECT_TRUE(t.waitFor("two-2")) << t.screen();
        EXPECT_NE(t.screen().find("one-1"), std::string::npos) << t.screen();

        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("File  Block")) << t.screen();
        paste("    a\n        b\n    c\n");
        ASSERT_TRUE(t.waitFor("    c")) << t.screen();
        t.keys("F10");
        ASSERT_TRUE(t.waitFor("Save file as:")) << t.screen();
        for (int i = 0; i < 10; ++i) t.keys("BSpace");
        t.type("snip.txt");
        t.keys("Enter");
        std::string saved = e2e::waitForFile(work + "/snip.txt");
        EXPECT_EQ(saved.substr(0, 25), "    a\r\n        b\r\n    c\r\n") << saved;
        t.keys("C-k C-q");
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        t.type("exit");
        t.keys("Enter");
        EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
    }
    std::filesystem::remove_all(work);
}

}  // namespace
