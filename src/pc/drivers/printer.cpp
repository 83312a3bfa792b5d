#include "pc/drivers/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace pc::drivers {

uint8_t printerCriticalError(uint8_t status) {
    if (status & lptStatus::OutOfPaper) return 0x09;
    if (status & lptStatus::IoError) return 0x0A;
    if (status & lptStatus::TimeOut) return 0x02;
    return 0x00;
}

namespace {
// write() on a pipe whose reader has gone raises SIGPIPE; block it for the call and take a
// pending one back so the process keeps its own disposition.
ssize_t writeNoSigpipe(int fd, const void* p, size_t n) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    bool wasPending = sigismember(&pendingBefore, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t w = ::write(fd, p, n);
    int err = errno;
    if (w < 0 && err == EPIPE && !wasPending) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return w;
}
}  // namespace

// ---------------------------------------------------------------------------------------
bool PrinterPort::open() {
    if (fd_ >= 0) return true;
    if (fault_ || destination_.empty()) return false;
    if (destination_[0] == '|') {
        if (!openPipe(destination_.substr(1))) fault_ = true;
    } else {
        // Non-blocking: a pipe without a reader neither hangs the open nor the writes.
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        if (fd_ < 0) fault_ = true;
    }
    return fd_ >= 0;
}

bool PrinterPort::openPipe(const std::string& command) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[0], 0);
    // The PC owns the terminal: the command's own output would scribble over the screen.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    // The command starts with default signal handling and nothing blocked, whatever the PC's
    // process ignores or blocks (an ignored SIGPIPE would survive exec).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Its own process group, so that ending it ends whatever the shell started for it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/bin/sh", &fa, &attr, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    ::close(p[0]);
    if (rc != 0) {
        ::close(p[1]);
        return false;
    }
    fd_ = p[1];
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    child_ = pid;
    return true;
}

PrinterPort::Sent PrinterPort::send(uint8_t byte) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        ssize_t w = writeNoSigpipe(fd_, &byte, 1);
        if (w == 1) return Sent::Ok;
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) return Sent::Failed;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= kNotReadyMs) return Sent::NotReady;
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, int(kNotReadyMs - waited));
    }
}

uint8_t PrinterPort::write(uint8_t byte) {
    if (!configured()) return lptStatus::NoPrinter | lptStatus::TimeOut;
    if (!open()) return status() | lptStatus::TimeOut;
    switch (send(byte)) {
    case Sent::Ok: return status();
    case Sent::NotReady: return lptStatus::Selected | lptStatus::TimeOut;  // busy, timed out
    case Sent::Failed: break;
    }
    fault_ = true;
    close();
    return status() | lptStatus::TimeOut;
}

uint8_t PrinterPort::status() const {
    if (!configured()) return lptStatus::NoPrinter;
    if (fault_) return lptStatus::Selected | lptStatus::IoError;
    return lptStatus::Ready;
}

uint8_t PrinterPort::init() {
    fault_ = false;
    return status();
}

// The command gets the end of its input and a while to finish; one that is still running
// then (it reads nothing, or hangs) is ended, so that closing never hangs the PC.
void PrinterPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ <= 0) return;
    auto exited = [&](int waitMs) {
        for (int waited = 0;; waited += 10) {
            int st = 0;
            pid_t r = waitpid(child_, &st, WNOHANG);
            if (r == child_ || (r < 0 && errno != EINTR)) return true;
            if (waited >= waitMs) return false;
            timespec step{0, 10 * 1000 * 1000};
            nanosleep(&step, nullptr);
        }
    };
    if (!exited(kCloseWaitMs)) {
        kill(-child_, SIGTERM);
        if (!exited(200)) {
            kill(-child_, SIGKILL);
            exited(200);
        }
    }
    child_ = -1;
}

// ---------------------------------------------------------------------------------------
PrinterPorts::PrinterPorts(const std::array<std::string, 3>& destinations) {
    for (int i = 0; i < kPorts; ++i) ports_[size_t(i)].setDestination(destinations[size_t(i)]);
}

PrinterPort* PrinterPorts::port(int n) { return n >= 0 && n < kPorts ? &ports_[size_t(n)] : nullptr; }

uint8_t PrinterPorts::write(int n, uint8_t byte) {
    PrinterPort* p = port(n);
    return p ? p->write(byte) : uint8_t(lptStatus::NoPrinter | lptStatus::TimeOut);
}

uint8_t PrinterPorts::status(int n) const {
    return n >= 0 && n < kPorts ? ports_[size_t(n)].status() : lptStatus::NoPrinter;
}

uint8_t PrinterPorts::init(int n) {
    PrinterPort* p = port(n);
    return p ? p->init() : lptStatus::NoPrinter;
}

void PrinterPorts::closeAll() {
    for (auto& p : ports_) p.close();
}

}  // namespace pc::drivers
