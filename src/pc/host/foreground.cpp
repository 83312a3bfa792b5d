#include "pc/host/foreground.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "pc/bios/bios_data.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/host/frame.h"
#include "pc/host/key_encoder.h"
#include "pc/host/working_directory.h"

namespace pc::host {

namespace {
void screenSize(Machine& m, int& rows, int& cols) {
    BiosData& d = bda(m);
    cols = d.columns ? d.columns : 80;
    rows = d.rowsMinus1 ? d.rowsMinus1 + 1 : 25;
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

Foreground::Foreground(Machine& m, std::string shell) : m_(m), shell_(std::move(shell)) {
    adoptDisplaySize();
    screenSize(m_, rows_, cols_);
    vt_ = std::make_unique<VtermScreen>(rows_, cols_);
}

Foreground::~Foreground() {
    if (master_ >= 0) close(master_);  // hangs up the session: the shell gets SIGHUP
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGHUP);
        for (int i = 0; i < 50 && waitpid(pid_, &status_, WNOHANG) == 0; ++i) usleep(10000);
        if (waitpid(pid_, &status_, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
}

void Foreground::start() {
    winsize ws{};
    ws.ws_row = uint16_t(rows_);
    ws.ws_col = uint16_t(cols_);
    // A pipe closed on exec tells the parent whether the shell could be started.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot create a pipe: ") + strerror(errno));
    pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid < 0) {
        int e = errno;
        close(report[0]);
        close(report[1]);
        master_ = -1;
        throw std::runtime_error(std::string("cannot create a pseudo-terminal: ") + strerror(e));
    }
    if (pid == 0) {
        close(report[0]);
        signal(SIGPIPE, SIG_DFL);  // ignored by vpc; an ignored disposition survives exec
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLUMNS");
        unsetenv("LINES");
        for (const auto& [name, value] : childEnv_) setenv(name.c_str(), value.c_str(), 1);
        std::string argv0 = baseName(shell_);
        execlp(shell_.c_str(), argv0.c_str(), static_cast<char*>(nullptr));
        int e = errno;
        ssize_t ignored = write(report[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    pid_ = pid;
    close(report[1]);
    int childErrno = 0;
    ssize_t n;
    while ((n = read(report[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {}
    close(report[0]);
    if (n == sizeof childErrno) {
        waitpid(pid_, &status_, 0);
        exited_ = true;
        throw std::runtime_error("cannot run the shell " + shell_ + ": " + strerror(childErrno));
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
}

int Foreground::run() {
    m_.host().screenTaken(m_);
    mirror();
    std::vector<int> fds;
    while (step()) {
        fds.clear();
        if (!eof_) fds.push_back(master_);  // after EIO the master would poll readable forever
        for (auto* s : services_) s->fds(fds);
        m_.idleForInput(fds);
        for (auto* s : services_) s->serve(m_);
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return 1;
}

bool Foreground::step() {
    followScreenSize();
    deliverKeys();
    writeChild();
    readChild();
    bool ended = reap();
    if (!ended) followDirectory();
    mirror();
    return !ended;
}

// Each pass: what the shell or the program it runs did (a cd, a program started in another
// directory) shows in its output first, so the directory is up to date when a key pops
// something up. A directory no drive reaches leaves the PC's as it is.
void Foreground::followDirectory() {
    std::string dir = foregroundDirectory(master_, pid_);
    if (dir.empty()) return;
    if (dir == hostDir_ && (dosDir_.empty() || dosCurrentDirectory(m_) == dosDir_)) return;
    hostDir_ = dir;
    dosDir_ = enterHostDirectory(m_, dir) ? dosCurrentDirectory(m_) : std::string();
}

void Foreground::deliverKeys() {
    for (;;) {
        Regs r = ahRegs(0x11);
        r.setZf(true);  // a keyboard service that is not there reports no key
        m_.interrupt(0x16, r);
        if (r.zf()) break;
        uint8_t shift = bios::shiftWhenTyped(m_).value_or(0);
        r = ahRegs(0x10);
        m_.interrupt(0x16, r);
        Regs asked = ahRegs(0xE2);
        asked.setCf(true);
        m_.interrupt(0x16, asked);
        pasteBracket(!asked.cf() && asked.ax() == 1);
        sendKeyWord(r.ax(), *vt_, shift);
        toChild_ += vt_->takeOutput();
    }
    // The paste's keys may come in more than one buffer's worth: it ends once none are left.
    if (inPaste_ && !m_.pasting()) {
        pasteBracket(false);
        toChild_ += vt_->takeOutput();
    }
}

void Foreground::pasteBracket(bool pasted) {
    if (pasted == inPaste_) return;
    inPaste_ = pasted;
    if (pasted) vt_->startPaste();
    else vt_->endPaste();
}

void Foreground::writeChild() {
    toChild_ += vt_->takeOutput();  // the terminal's answers to the child's queries
    while (!toChild_.empty() && master_ >= 0) {
        ssize_t n = write(master_, toChild_.data(), toChild_.size());
        if (n > 0) toChild_.erase(0, size_t(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // full: the rest goes on the next pass
    }
}

bool Foreground::readChild() {
    if (master_ < 0 || eof_) return false;
    // What the child wrote goes to the mirror in one piece: lines that scroll off within it
    // cost nothing there.
    constexpr size_t kRead = 65536, kReads = 16;  // bounded, so keys keep flowing under heavy output
    readBuf_.resize(kRead * kReads);
    size_t got = 0;
    for (size_t i = 0; i < kReads; ++i) {
        ssize_t n = read(master_, readBuf_.data() + got, kRead);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (!(n < 0 && errno == EAGAIN)) eof_ = true;  // EIO: every slave descriptor is closed
        break;
    }
    if (got) vt_->write(std::string_view(readBuf_.data(), got));
    return !eof_;
}

void Foreground::feed(std::string_view bytes) {
    vt_->write(bytes);
    mirror();
}

bool Foreground::reap() {
    if (exited_ || pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
    exited_ = true;
    // The shell is gone; what it wrote last may still sit in the pty. A background job
    // that still holds the terminal does not keep the session open.
    readChild();
    return true;
}

// The session's screen has the display's size (the terminal's, as the host told the BIOS):
// asked for through the text-size service as a DOS program would. A screen the service
// cannot size (another mode, the 8x8 font) stays as it is.
void Foreground::adoptDisplaySize() {
    Regs r = ahRegs(0xE0, 0x00);
    m_.interrupt(0x10, r);
    if (r.al() != 0xE0 || r.c == r.d) return;
    Regs set = ahRegs(0xE0, 0x01);
    set.c = r.c;
    m_.interrupt(0x10, set);
}

void Foreground::followScreenSize() {
    adoptDisplaySize();
    int rows, cols;
    screenSize(m_, rows, cols);
    if (rows == rows_ && cols == cols_) return;
    rows_ = rows;
    cols_ = cols;
    vt_->resize(rows, cols);
    if (master_ >= 0) {
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        ioctl(master_, TIOCSWINSZ, &ws);
    }
}

void Foreground::mirror() {
    if (!vt_->dirty()) return;
    vt_->clearDirty();
    bool blink = bios::blinkEnabled(m_);
    uint8_t* base = m_.mem().ptr(videoPageAddress(m_));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            Cell cell = vt_->cell(r, c, blink);
            uint8_t* p = base + (r * cols_ + c) * 2;
            p[0] = cell.ch;
            p[1] = cell.attr;
        }
    // The cursor goes through the video BIOS, as a DOS program sets it.
    BiosData& d = bda(m_);
    uint16_t pos = uint16_t(vt_->cursorRow() << 8 | vt_->cursorCol());
    if (d.cursorPos[d.activePage & 7] != pos) {
        Regs r = ahRegs(0x02);
        r.b.setH(d.activePage);
        r.d = pos;
        m_.interrupt(0x10, r);
    }
    uint16_t shape = vt_->cursorShape() == CursorShape::Block ? 0x0007 : 0x0607;
    if (!vt_->cursorVisible()) shape = 0x2607;
    if (d.cursorShape != shape) {
        Regs r = ahRegs(0x01);
        r.c = shape;
        m_.interrupt(0x10, r);
    }
}

int ShellProgram::main(Machine& m, dos::ProgramContext&) {
    Foreground fg(m, shell_);
    fg.start();
    return fg.run();
}

}  // namespace pc::host
