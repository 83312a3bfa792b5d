// A signal that ends the PC ends the process even while it is held in a host call that never
// returns (here a read of a pipe nobody writes), with the terminal given back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

#include "pc/host/terminal.h"

namespace pc::host {
namespace {

// Waits up to `seconds` for the child; true when it ended.
bool reaped(pid_t pid, int seconds, int& status) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        timespec step{0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    return false;
}

TEST(TerminalWatchdog, AnEndingSignalEndsABlockedProcess) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        int ready[2], never[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(never), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Terminal t(never[0], ready[1]);
            t.enterRaw();
            ssize_t ignored = write(ready[1], "r", 1);
            (void)ignored;
            char c;
            while (read(never[0], &c, 1) != 0) {}  // blocks: nobody writes, the write end stays open
            _exit(0);
        }
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        kill(pid, sig);
        int status = 0;
        bool ended = reaped(pid, 10, status);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "still blocked ten seconds after the signal";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        for (int fd : {ready[0], ready[1], never[0], never[1]}) close(fd);
    }
}

}  // namespace
}  // namespace pc::host
