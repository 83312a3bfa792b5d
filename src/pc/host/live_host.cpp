#include "pc/host/live_host.h"

#include "pc/bios/bios.h"
#include "pc/bios/video.h"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/timer.h"
#include "pc/drivers/mouse.h"
#include "pc/host/cp437.h"
#include "pc/host/key_delivery.h"
#include "pc/host/press_pairing.h"
#include "pc/power_off.h"

namespace pc::host {

namespace {
// A typist waits this long for a full keyboard buffer before typing on (and hearing the beep).
constexpr auto kFullBufferPatience = std::chrono::milliseconds(500);
// Decoded input held for the PC beyond this stops the reading of the terminal: the rest of a
// long paste waits in the terminal's own buffer until the PC has taken keys.
constexpr size_t kMaxQueued = 4096;
// Frames drawn during a burst of typed input, and under a flood of output (kFloodFrames large
// frames in a row, each within kFrameInterval of the one before).
constexpr auto kBurstRenderInterval = std::chrono::milliseconds(50);
constexpr auto kFrameInterval = std::chrono::milliseconds(10);
// How often a busy real program's PC looks at the terminal.
constexpr auto kLookInterval = std::chrono::milliseconds(5);
constexpr int kFloodFrames = 3;
constexpr size_t kFloodFrameBytes = 1024;

// Ticks a wait for input alone may sleep through while no program needs the timer's ticks.
constexpr int kTicksSlept = 16;

// `timeout` (ms, -1 for none) shortened so that the wait ends by `deadline`.
int until(int timeout, std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    int ms = int(std::max<long long>(left, 0));
    return timeout < 0 ? ms : std::min(timeout, ms);
}

// Free entries of the BIOS keyboard buffer (0040:001A-001C, bounds at 0040:0080/0082).
int biosBufferFree(Machine& m) {
    const BiosData& d = bda(m);
    int size = d.kbdEnd > d.kbdStart ? (d.kbdEnd - d.kbdStart) / 2 : 16;
    int used = ((d.kbdTail - d.kbdHead) / 2 + size) % size;
    return size - 1 - used;
}
}  // namespace

namespace {
// Terminal types whose terminfo entries offer REP (CSI n b), as ncurses describes them.
bool repeatsCharacters(const char* termType) {
    std::string_view t = termType ? termType : "";
    return t == "xterm" || t == "xterm-256color";
}
}  // namespace

LiveHost::LiveHost(Terminal& t, const char* termType) : term_(t), keys_(termType) {
    term_.size(termRows_, termCols_);
    renderer_.setRepeat(repeatsCharacters(termType));
}

void LiveHost::out(std::string_view bytes) {
    if (bytes.empty() || left_) return;
    written_ += bytes.size();
    term_.write(bytes);
}

void LiveHost::flush() {
    out(buf_);
    buf_.clear();
}

void LiveHost::teletype(Machine&, uint8_t ch) {
    if (screen_) return;  // the screen shows it from video memory
    if (pendingCr_ && ch != 0x0A) buf_ += '\r';
    pendingCr_ = false;
    switch (ch) {
    case 0x0D: pendingCr_ = true; break;  // CR LF becomes one newline; a lone CR stays
    case 0x0A: buf_ += '\n'; break;
    case 0x08: buf_ += '\b'; break;
    case 0x09: buf_ += '\t'; break;
    case 0x07: buf_ += '\a'; break;
    default: appendUtf8(buf_, cp437ToUnicode(ch)); break;
    }
    if (buf_.size() >= 4096) flush();
}

void LiveHost::screenTaken(Machine& m) {
    if (screen_ || left_ || !term_.outputIsTty()) return;
    flush();
    term_.enterScreen();
    renderer_.setLineFeedReturns(term_.lineFeedReturns());
    screen_ = true;
    invalidateScreen();
    render(m);
}

void LiveHost::invalidateScreen() {
    renderer_.invalidate();
    shownValid_ = false;
}

void LiveHost::beep(Machine&) { out("\a"); }

void LiveHost::render(Machine& m) {
    if (!screen_) return;
    frameDue_ = false;
    captureFrame(m, frame_);
    // An unchanged screen on an unchanged terminal needs nothing drawn.
    if (shownValid_ && frame_ == shown_ && shownRows_ == termRows_ && shownCols_ == termCols_) return;
    buf_.clear();
    renderer_.render(frame_, termRows_, termCols_, buf_);
    size_t bytes = buf_.size();
    flush();
    auto now = std::chrono::steady_clock::now();
    // A flood redraws much of the screen in each of frames that follow each other closely.
    rapidFrames_ = now - lastRender_ < kFrameInterval && bytes >= kFloodFrameBytes ? rapidFrames_ + 1 : 0;
    lastRender_ = now;  // when a frame was last drawn
    shown_ = frame_;
    shownValid_ = true;
    shownRows_ = termRows_;
    shownCols_ = termCols_;
}

void LiveHost::leaveTerminal(Machine&) {
    left_ = true;
    screen_ = false;  // nothing is rendered
    buf_.clear();
}

void LiveHost::idle(Machine& m, std::span<const int> fds) { serve(m, fds, true); }

void LiveHost::takeInput(Machine& m) {
    auto now = std::chrono::steady_clock::now();
    if (now - lastLook_ < kLookInterval) return;
    lastLook_ = now;
    serve(m, {}, false);
}

void LiveHost::serve(Machine& m, std::span<const int> fds, bool wait) {
    if (left_) {
        if (!wait) return;
        int timeout = m.msUntilNextTick();
        poll(nullptr, 0, timeout < 0 ? 55 : timeout);
        return;
    }
    endIfToldDuringNotice(m);
    if (pump(m)) {
        // The machine has input to take first. During a long burst, signals are still served
        // and the screen still shows progress.
        handleSignals(m);
        auto now = std::chrono::steady_clock::now();
        if (screen_ && now - lastRender_ >= kBurstRenderInterval) render(m);
        return;
    }
    if (screen_) {
        // Under a flood of output (frames following each other closely), frames at most every
        // kFrameInterval: the last one is drawn when the interval has passed. A key's echo,
        // a frame or two, is drawn at once.
        bool flood = rapidFrames_ >= kFloodFrames;
        if (!flood || std::chrono::steady_clock::now() - lastRender_ >= kFrameInterval) render(m);
        else frameDue_ = true;
    } else {
        flush();
    }
    auto* mouse = m.find<drivers::Mouse>();
    term_.setMouseReports(screen_ && mouse && mouse->inUse());

    std::vector<pollfd> p;
    p.push_back({term_.signalFd(), POLLIN, 0});
    bool readKeys = !inputClosed_ && queued_.size() < kMaxQueued;
    if (readKeys) p.push_back({term_.inFd(), POLLIN, 0});
    for (int fd : fds) p.push_back({fd, POLLIN, 0});

    // The machine delivered all it could before calling: what is still pending waits for an
    // EOI or STI, so waiting for the next event is right.
    int timeout = m.msUntilNextTick();
    if (timeout >= 0 && m.waitingForInputOnly() && !m.somethingPending() && !bios::ticksWanted(m))
        timeout += kTicksSlept * 55;  // raised on waking, fewer than the machine's catch-up cap
    if (!queued_.empty()) timeout = timeout < 0 ? 50 : std::min(timeout, 50);  // buffer full: retry
    if (escWaiting_) timeout = until(timeout, escDeadline_);
    if (frameDue_) timeout = until(timeout, lastRender_ + kFrameInterval + std::chrono::milliseconds(1));
    int n = poll(p.data(), nfds_t(p.size()), wait ? timeout : 0);
    if (n < 0 && errno != EINTR) return;
    if (frameDue_ && std::chrono::steady_clock::now() - lastRender_ >= kFrameInterval) render(m);

    if (p[0].revents & POLLIN) handleSignals(m);
    bool inputReady = readKeys && (p[1].revents & (POLLIN | POLLHUP | POLLERR));
    bool escDue = escWaiting_ && std::chrono::steady_clock::now() >= escDeadline_;
    if (inputReady || escDue) readInput(m, escDue && !inputReady);
    pump(m);
}

bool LiveHost::pump(Machine& m) {
    int room = biosBufferFree(m);
    bool gave = false;
    while (!queued_.empty()) {
        const HostInput& in = queued_.front();
        if (in.kind == HostInput::Kind::Key || in.kind == HostInput::Kind::AltNumpad) {
            if (room <= 0) {
                auto now = std::chrono::steady_clock::now();
                if (!held_) held_ = true, heldSince_ = now;
                if (now - heldSince_ < kFullBufferPatience) return gave;
            }
            --room;
            held_ = false;
        }
        if (in.kind == HostInput::Kind::PasteStart || in.kind == HostInput::Kind::PasteEnd) {
            // The keys before the marker are stored first, so the BIOS marks exactly the paste's.
            if (m.keyboardBusy()) return gave;
            m.setPasting(in.kind == HostInput::Kind::PasteStart);
            queued_.pop_front();
            gave = true;  // the foreground's next pass closes the paste it gave its program
            continue;
        }
        if (in.kind == HostInput::Kind::Mouse) {
            auto now = std::chrono::steady_clock::now();
            if (!pairing_) pairing_ = true, pairingSince_ = now;
            const HostInput* next = queued_.size() > 1 ? &queued_[1] : nullptr;
            Pairing p = pairPress(mouseButtons_, in, next, now - pairingSince_);
            if (p == Pairing::Wait) return gave;  // idle() polls again within 50 ms
            pairing_ = false;
            if (p == Pairing::Merge) {
                queued_.pop_front();
                continue;
            }
            mouseButtons_ = in.mouse.buttons;
        }
        inject(m, in);
        queued_.pop_front();
        gave = true;
    }
    return gave;
}

void LiveHost::readInput(Machine& m, bool force) {
    size_t before = queued_.size();
    if (!force) {
        char buf[4096];
        ssize_t n = read(term_.inFd(), buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            inputClosed_ = true;
            if (term_.inputIsTty()) endPc(m, SIGHUP, PowerOffReason::TerminalClosed);  // the terminal went away
            return;  // input from a file or pipe has ended: no more keys
        }
        if (n > 0) takePasteMarkers(std::string_view(buf, size_t(n)), false);
    } else if (!pasteCarry_.empty()) {
        takePasteMarkers({}, true);  // the rest of a marker never came: plain input
    }
    HostInput in;
    while (keys_.next(in)) queued_.push_back(in);
    if (force)
        while (keys_.next(in, true)) queued_.push_back(in);
    // Characters the PC cannot type that arrive with other input are a paste's: counted for
    // the PC, with one beep for the lot.
    if (queued_.size() - before > 1) {
        bool beeped = false;
        for (size_t i = before; i < queued_.size(); ++i) {
            if (queued_[i].kind != HostInput::Kind::Refused) continue;
            queued_[i].pasted = true;
            queued_[i].quiet = std::exchange(beeped, true);
        }
    }
    escWaiting_ = keys_.pending() || !pasteCarry_.empty();
    if (escWaiting_ && !force)
        escDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(keys_.waitMs());
    else if (force) escWaiting_ = false;
}

namespace {
constexpr std::string_view kPasteStart = "\x1b[200~", kPasteEnd = "\x1b[201~";
}  // namespace

// The terminal wraps a paste in ESC [200~ and ESC [201~ (bracketed paste, on while the PC
// has the screen). The markers are taken out before key decoding and queued where they
// stood, between the keys before and the keys of the paste. A marker cut by the end of a
// read waits for the rest; `flush` gives what waits to the decoder as it is.
void LiveHost::takePasteMarkers(std::string_view bytes, bool flush) {
    pasteCarry_.append(bytes);
    std::string_view s = pasteCarry_;
    for (;;) {
        size_t at = s.find("\x1b[20");
        if (at == s.npos || (s.size() - at < kPasteStart.size() && !flush)) {
            size_t keep = at == s.npos ? s.size() : at;
            keys_.push(s.substr(0, keep));
            pasteCarry_.erase(0, pasteCarry_.size() - (s.size() - keep));
            return;
        }
        std::string_view marker = s.substr(at, kPasteStart.size());
        bool start = marker == kPasteStart;
        if (!start && marker != kPasteEnd) {
            keys_.push(s.substr(0, at + 1));
            s.remove_prefix(at + 1);
            continue;
        }
        keys_.push(s.substr(0, at));
        HostInput in;
        while (keys_.next(in)) queued_.push_back(in);
        while (keys_.next(in, true)) queued_.push_back(in);
        in = HostInput{};
        in.kind = start ? HostInput::Kind::PasteStart : HostInput::Kind::PasteEnd;
        queued_.push_back(in);
        s.remove_prefix(at + marker.size());
    }
}

void LiveHost::inject(Machine& m, const HostInput& in) {
    if (!deliverToPc(m, escape_, in, frame_.rows, frame_.cols)) beep(m);
}

void LiveHost::endPc(Machine& m, int sig, PowerOffReason why) {
    // A notice already running (the shell ended, a restart asked about) only becomes timed;
    // the end comes when it is over (endIfToldDuringNotice).
    bool nested = m.inPowerOffNotice();
    raisePowerOff(m, why, false);
    if (nested) {
        if (!toldToEnd_) toldToEnd_ = sig, toldWhy_ = why;
        return;
    }
    announcePowerGone(m);
    throw HostSignalled{sig};
}

void LiveHost::endIfToldDuringNotice(Machine& m) {
    if (!toldToEnd_ || m.inPowerOffNotice()) return;
    int sig = toldToEnd_;
    toldToEnd_ = 0;
    endPc(m, sig, toldWhy_);
}

void LiveHost::tellDisplaySize(Machine& m) {
    if (termRows_ > 0 && termCols_ > 0 && m.find<bios::Bios>())
        bios::setDisplaySize(m, bios::TextSize{termCols_, termRows_});
}

void LiveHost::handleSignals(Machine& m) {
    for (int sig : term_.takeSignals()) {
        switch (sig) {
        case SIGWINCH:
            term_.size(termRows_, termCols_);
            tellDisplaySize(m);
            invalidateScreen();
            if (screen_) render(m);
            break;
        case SIGTSTP: {
            // Stopped from outside: give the terminal back while stopped.
            bool wasScreen = term_.inScreen();
            term_.restore();
            raise(SIGSTOP);
            term_.enterRaw();
            if (wasScreen) {
                term_.enterScreen();
                invalidateScreen();
                term_.size(termRows_, termCols_);
                tellDisplaySize(m);
                render(m);
            }
            break;
        }
        case SIGCONT: break;
        case SIGTERM:
        case SIGHUP:
        case SIGINT:
            endPc(m, sig,
                  sig == SIGTERM  ? PowerOffReason::Terminated
                  : sig == SIGHUP ? PowerOffReason::HangUp
                                  : PowerOffReason::Interrupted);
            break;
        default: throw HostSignalled{sig};
        }
    }
}

}  // namespace pc::host
