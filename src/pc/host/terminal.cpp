#include "pc/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "pc/host/crash_save.h"

namespace pc::host {

namespace {
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?2004h";
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr char kLeaveScreen[] =
    "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";

// What a signal handler needs to give the terminal back. Process-wide by nature: signal
// handlers and atexit cannot reach an object.
struct Restore {
    volatile sig_atomic_t attached = 0;
    volatile sig_atomic_t raw = 0;
    volatile sig_atomic_t screen = 0;
    int inFd = -1, outFd = -1;
    termios saved{};
    int pipe[2] = {-1, -1};
    int guardian = -1;                 // write end of the guardian's pipe
    volatile sig_atomic_t ending = 0;  // the signal that ends the PC, once one has come
};
Restore g_restore;

// What the guardian is told, one byte each, so that it knows what to put back.
constexpr char kRawOn = 'R', kRawOff = 'r', kScreenOn = 'S', kScreenOff = 's';

void tellGuardian(char what) {
    if (g_restore.guardian < 0) return;
    ssize_t ignored = ::write(g_restore.guardian, &what, 1);
    (void)ignored;
}

// The guardian: a small process sharing the terminal that waits for the PC's process to end,
// however it ends (SIGKILL included: the kernel closes the pipe), and then puts back what
// that process had changed and not restored itself.
[[noreturn]] void guardianMain(int rd, int in, int out, const termios& saved) {
    // Its own process group: a signal for the PC's job (kill %1, kill -9 %1) leaves it alone;
    // terminal job-control signals would only stop it.
    setpgid(0, 0);
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGWINCH, SIGPIPE, SIGCONT}) signal(s, SIG_IGN);
    for (int s : {SIGTERM, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) signal(s, SIG_DFL);
    int keep = std::max({rd, in, out});
    for (int fd = 0; fd <= keep; ++fd)
        if (fd != rd && fd != in && fd != out) ::close(fd);
    closefrom(keep + 1);
    bool raw = false, screen = false;
    char buf[64];
    for (;;) {
        ssize_t n = ::read(rd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == kRawOn) raw = true;
            else if (buf[i] == kRawOff) raw = false;
            else if (buf[i] == kScreenOn) screen = true;
            else if (buf[i] == kScreenOff) screen = false;
        }
    }
    if (screen) {
        ssize_t ignored = ::write(out, kLeaveScreen, sizeof kLeaveScreen - 1);
        (void)ignored;
    }
    if (raw) tcsetattr(in, TCSAFLUSH, &saved);
    _exit(0);
}

constexpr int kForwarded[] = {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT};

void restoreNow() {
    if (g_restore.screen) {
        ssize_t ignored = ::write(g_restore.outFd, kLeaveScreen, sizeof kLeaveScreen - 1);
        (void)ignored;
        g_restore.screen = 0;
        tellGuardian(kScreenOff);
    }
    if (g_restore.raw) {
        tcsetattr(g_restore.inFd, TCSAFLUSH, &g_restore.saved);
        g_restore.raw = 0;
        tellGuardian(kRawOff);
    }
}

// The signals that end the PC. The main loop sees them through the self-pipe; should it be
// held in a host call that does not return (a read or write that blocks), a watchdog ends
// the process three seconds later (after the power-off notice's time) with the terminal given back.
bool endsThePc(int sig) { return sig == SIGTERM || sig == SIGHUP || sig == SIGINT; }

void onForwarded(int sig) {
    int saved = errno;
    unsigned char b = uint8_t(sig);
    ssize_t ignored = ::write(g_restore.pipe[1], &b, 1);
    (void)ignored;
    if (endsThePc(sig) && !g_restore.ending) {
        g_restore.ending = sig;
        alarm(3);  // past the power-off notice's two seconds
    }
    errno = saved;
}

void onWatchdog(int) {
    restoreNow();
    endByDefaultAction(g_restore.ending);
}

void atExit() {
    if (g_restore.attached) restoreNow();
}

// Starts the guardian; without one (no pipe, no process) the PC's own handlers still restore
// the terminal on every way out but SIGKILL.
pid_t startGuardian(int in, int out, const termios& saved) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) guardianMain(p[0], in, out, saved);
    ::close(p[0]);
    if (pid < 0) {
        ::close(p[1]);
        return -1;
    }
    g_restore.guardian = p[1];
    return pid;
}

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}
}  // namespace

void giveTerminalBackNow() {
    if (g_restore.attached) restoreNow();
}

void endByDefaultAction(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

Terminal::Terminal(int inFd, int outFd) : in_(inFd), out_(outFd), inTty_(isatty(inFd)), outTty_(isatty(outFd)) {
    if (g_restore.attached) throw std::logic_error("a terminal is already attached");
    if (g_restore.pipe[0] < 0) {
        if (pipe(g_restore.pipe) != 0) throw std::runtime_error(std::string("pipe: ") + strerror(errno));
        setNonBlocking(g_restore.pipe[0]);
        setNonBlocking(g_restore.pipe[1]);
        std::atexit(atExit);
    }
    g_restore.inFd = in_;
    g_restore.outFd = out_;
    g_restore.attached = 1;
}

Terminal::~Terminal() {
    restore();
    if (guardian_ > 0) {
        // The guardian ends when its pipe closes; with nothing left to put back it does nothing.
        ::close(g_restore.guardian);
        g_restore.guardian = -1;
        int st;
        while (waitpid(guardian_, &st, 0) < 0 && errno == EINTR) {}
        guardian_ = -1;
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s : kForwarded) sigaction(s, &dfl, nullptr);
    g_restore.attached = 0;
    // Once an ending signal has come the watchdog stays armed: the rest of the way out must
    // not take longer either.
}

void Terminal::enterRaw() {
    struct sigaction fwd {};
    fwd.sa_handler = onForwarded;
    sigemptyset(&fwd.sa_mask);
    fwd.sa_flags = SA_RESTART;
    for (int s : kForwarded) sigaction(s, &fwd, nullptr);
    struct sigaction watchdog {};
    watchdog.sa_handler = onWatchdog;
    sigemptyset(&watchdog.sa_mask);
    sigaction(SIGALRM, &watchdog, nullptr);
    installCrashHandlers();
    signal(SIGPIPE, SIG_IGN);

    if (!inTty_ || raw_) return;
    if (tcgetattr(in_, &saved_) != 0) return;
    termios t = saved_;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    g_restore.saved = saved_;
    if (guardian_ < 0) guardian_ = startGuardian(in_, out_, saved_);
    tcsetattr(in_, TCSAFLUSH, &t);
    raw_ = true;
    g_restore.raw = 1;
    tellGuardian(kRawOn);
}

void Terminal::enterScreen() {
    if (screen_ || !outTty_) return;
    tellGuardian(kScreenOn);
    write(kEnterScreen);
    if (mouse_) write(kMouseOn);
    screen_ = true;
    g_restore.screen = 1;
}

void Terminal::setMouseReports(bool on) {
    if (on == mouse_) return;
    mouse_ = on;
    if (screen_) write(on ? kMouseOn : kMouseOff);
}

void Terminal::restore() {
    if (screen_) {
        write(kLeaveScreen);
        tellGuardian(kScreenOff);
    }
    screen_ = false;
    g_restore.screen = 0;
    if (raw_) {
        tcsetattr(in_, TCSAFLUSH, &saved_);
        tellGuardian(kRawOff);
    }
    raw_ = false;
    g_restore.raw = 0;
}

bool Terminal::lineFeedReturns() const {
    termios t{};
    if (!outTty_ || tcgetattr(out_, &t) != 0) return false;
    return (t.c_oflag & OPOST) && (t.c_oflag & ONLCR);
}

bool Terminal::size(int& rows, int& cols) const {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

bool Terminal::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(out_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{out_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

int Terminal::signalFd() const { return g_restore.pipe[0]; }

std::vector<int> Terminal::takeSignals() {
    std::vector<int> sigs;
    unsigned char buf[64];
    ssize_t n;
    while ((n = read(g_restore.pipe[0], buf, sizeof buf)) > 0)
        for (ssize_t i = 0; i < n; ++i) sigs.push_back(buf[i]);
    return sigs;
}

}  // namespace pc::host
