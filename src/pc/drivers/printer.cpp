#include "pc/drivers/printer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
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
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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
    child_ = pid;
    return true;
}

bool PrinterPort::writeAll(const uint8_t* p, size_t n) {
    while (n) {
        ssize_t w = writeNoSigpipe(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

uint8_t PrinterPort::write(uint8_t byte) {
    if (!configured()) return lptStatus::NoPrinter | lptStatus::TimeOut;
    if (!open()) return status() | lptStatus::TimeOut;
    if (!writeAll(&byte, 1)) {
        fault_ = true;
        close();
        return status() | lptStatus::TimeOut;
    }
    return status();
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

void PrinterPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) {
        int st = 0;
        while (waitpid(child_, &st, 0) < 0 && errno == EINTR) {}
        child_ = -1;
    }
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
