// A `morva /N` started in the shell of a resident MORVA's session and killed from another
// terminal: its text is saved to the recovery file, the program ends in the session's PC and
// the session's shell goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kMorva = std::string(MORVA_BIN_DIR) + "/morva";

TEST(SessionKillE2e, AKilledMorvaInASessionLeavesItsTextInTheRecoveryFile) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* signal;
        const char* shellSays;  // what the session's shell reports of its ended job
        bool named;             // the text was saved as name.txt before more was typed
    };
    const Case cases[] = {{"TERM", "Terminated", true}, {"HUP", "Hangup", false}, {"KILL", "Killed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        char tmpl[] = "/tmp/morva-e2e-kill-XXXXXX";
        const std::string work = mkdtemp(tmpl);
        {
            TmuxSession t(e2e::residentCommand(work, "", ""), 80, 25);
            ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
            // The client's pid, for the kill from outside the session.
            t.type("sh -c 'echo $$ > client.pid; exec " + kMorva + " /N'");
            t.keys("Enter");
            ASSERT_TRUE(t.waitFor("NONAME")) << t.screen();
            std::string text = "typed in the session";
            t.type(text);
            if (c.named) {
                t.keys("F10");
                ASSERT_TRUE(t.waitFor("Save file as:")) << t.screen();
                for (int i = 0; i < 10; ++i) t.keys("BSpace");
                t.type("name.txt");
                t.keys("Enter");
                ASSERT_TRUE(t.waitFor("NAME.TXT")) << t.screen();
                t.keys("Enter");
                t.type("and after the save");
                text += "\r\nand after the save";
            }
            ASSERT_TRUE(t.waitFor(c.named ? "and after the save" : "typed in the session")) << t.screen();
            const std::string pid = e2e::readFile(work + "/client.pid");
            ASSERT_FALSE(pid.empty());
            e2e::run("kill -" + std::string(c.signal) + " " + pid);

            const std::string recovery = work + (c.named ? "/name.sav" : "/noname.sav");
            EXPECT_EQ(e2e::waitForFile(recovery), text + "\r\n");
            if (c.named) {
                EXPECT_EQ(e2e::readFile(work + "/name.txt"), "typed in the session\r\n") << "as it was saved";
            }
            std::error_code ec;
            auto perms = std::filesystem::status(recovery, ec).permissions();
            EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                      std::filesystem::perms::none)
                << "owner-only";
            EXPECT_TRUE(t.waitFor(c.shellSays)) << t.screen();
            t.type("echo shell-goes-on");
            t.keys("Enter");
            EXPECT_TRUE(t.waitForLine("shell-goes-on")) << t.screen();
            t.type("exit 0");
            t.keys("Enter");
            EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
        }
        std::filesystem::remove_all(work);
    }
}

}  // namespace
