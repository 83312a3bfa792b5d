// Sessions that take no connections for a while (a pop-up open, a process stopped) never
// hold up a later start of the same user: twelve `vpc` starts all reach their shell.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kBin = MORVA_BIN_DIR;

size_t linesIn(const std::string& path) {
    std::ifstream f(path);
    size_t n = 0;
    for (std::string l; std::getline(f, l);) ++n;
    return n;
}

TEST(SessionLivenessE2e, TwelveStartsReachTheirShellBesideAPopUpAndAStoppedSession) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/vpc-e2e-live-XXXXXX";
    const std::string work = mkdtemp(tmpl);
    // The sessions of this test keep their directories here, apart from any others.
    const std::string run = work + "/run";
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    const std::string env = "XDG_RUNTIME_DIR= TMPDIR=" + shellQuote(run);
    {
        // One session with MORVA's pop-up open: its foreground takes no requests meanwhile.
        TmuxSession popUp(e2e::residentCommand(work, env + " VPC_EMS=2048", ""), 80, 25);
        ASSERT_TRUE(popUp.waitFor("pc$")) << popUp.screen();
        popUp.keys("M-Tab");
        ASSERT_TRUE(popUp.waitFor("File  Block")) << popUp.screen();

        // One stopped.
        TmuxSession stopped("cd " + shellQuote(work) + "; env PS1='pc$ ' VPC_SHELL=/bin/sh " + env + " " +
                            shellQuote(kBin + "/vpc") + "; echo stopped-rc=$?; sleep 600");
        ASSERT_TRUE(stopped.waitFor("pc$")) << stopped.screen();
        std::string pid = e2e::run("pgrep -P " + stopped.panePid() + " -x vpc | head -1");
        pid = pid.substr(0, pid.find('\n'));
        ASSERT_FALSE(pid.empty());
        ASSERT_EQ(kill(std::stoi(pid), SIGSTOP), 0);
        struct Resume {
            int pid;
            ~Resume() { kill(pid, SIGCONT); }
        } resume{std::stoi(pid)};

        // Both look as old as a session that crashed long ago would.
        for (const auto& e : std::filesystem::directory_iterator(run))
            std::filesystem::last_write_time(e.path(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));

        // Twelve starts, one after the other; each one's shell records that it ran.
        const std::string reached = work + "/reached";
        const std::string shell = work + "/reach.sh";
        std::ofstream(shell) << "#!/bin/sh\necho reached >> " << shellQuote(reached) << "\n";
        std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
        auto begin = std::chrono::steady_clock::now();
        TmuxSession starts("cd " + shellQuote(work) +
                           "; for i in 1 2 3 4 5 6 7 8 9 10 11 12; do env VPC_SHELL=" + shellQuote(shell) + " " + env +
                           " " + shellQuote(kBin + "/vpc") + "; done; echo starts-done; sleep 600");
        EXPECT_TRUE(starts.waitForLine("starts-done", 120000)) << starts.screen();
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
        RecordProperty("twelve_starts_ms", std::to_string(took.count()));
        EXPECT_EQ(linesIn(reached), 12u);

        // The stopped session goes on, and the pop-up's session is still there to leave.
        kill(std::stoi(pid), SIGCONT);
        stopped.type("exit");
        stopped.keys("Enter");
        EXPECT_TRUE(stopped.waitForLine("stopped-rc=0")) << stopped.screen();
        popUp.type("back");
        EXPECT_TRUE(popUp.waitFor("back")) << popUp.screen();
        popUp.leaveEditor("n");
        ASSERT_TRUE(popUp.waitFor("pc$")) << popUp.screen();
        popUp.type("exit");
        popUp.keys("Enter");
        ASSERT_TRUE(popUp.waitFor("File modified. Save it?")) << popUp.screen();
        popUp.type("n");
        EXPECT_TRUE(popUp.waitForLine("morva-rc=0")) << popUp.screen();
    }
    std::filesystem::remove_all(work);
}

}  // namespace
