#include "pc/host/session_service.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/bios/bios_data.h"
#include "pc/dos/environment.h"
#include "pc/dos/exec.h"
#include "pc/dos/process.h"
#include "pc/host/pc_reports.h"
#include "pc/host/programs.h"
#include "pc/host/working_directory.h"
#include "pc/power_off.h"

namespace pc::host {

namespace {
// Wraps the machine's host while a request runs: console text goes to the requester,
// everything else to the host as before. Every wait also watches the requester's socket:
// once the requester has gone (killed, hung up: its end of the socket closed) the program
// it asked for is ended, in one of that program's own waits, after the power-off notice
// with reason CallerGone and no terminal has given its hooks the time to save their work.
class RelayHost : public Host {
public:
    RelayHost(Machine& m, SessionPeer& peer)
        : m_(m), inner_(m.host()), peer_(peer), depth_(dos::runningPrograms(m).size()) {
        m.setHost(this);
    }
    ~RelayHost() override {
        flush();
        m_.setHost(&inner_);
    }
    RelayHost(const RelayHost&) = delete;
    RelayHost& operator=(const RelayHost&) = delete;

    void idle(Machine& m, std::span<const int> fds) override {
        flush();
        if (callerGone_ && !ending_ && programWaits(m)) return endProgram(m);  // nothing to wait for
        if (callerGone_) {
            inner_.idle(m, fds);  // a closed socket polls readable for good: no longer watched
        } else {
            std::vector<int> watched(fds.begin(), fds.end());
            watched.push_back(peer_.fd());
            inner_.idle(m, watched);
            callerGone_ = peer_.requesterGone();
        }
        if (callerGone_ && !ending_ && programWaits(m)) endProgram(m);
    }
    void teletype(Machine&, uint8_t ch) override {
        text_ += char(ch);
        if (text_.size() >= 4096) flush();
    }
    void screenTaken(Machine& m) override { inner_.screenTaken(m); }
    void beep(Machine& m) override { inner_.beep(m); }
    bool live() const override { return inner_.live(); }
    bool inputWaiting() const override { return inner_.inputWaiting(); }

private:
    void flush() {
        if (text_.empty()) return;
        peer_.output(text_);
        text_.clear();
    }
    // The requested program (or one it started) is the one waiting: not an interrupt
    // handler, not a resident program popped up over it (that makes itself the current
    // process), not a notice already running, not a PC stopped by a fatal error.
    bool programWaits(Machine& m) const {
        if (m.stopped() || m.inPowerOffNotice() || m.irqInService()) return false;
        auto running = dos::runningPrograms(m);
        if (running.size() <= depth_) return false;
        auto first = running.begin() + std::ptrdiff_t(depth_);
        return std::find(first, running.end(), dos::currentPsp(m)) != running.end();
    }
    // The notice, then the end of the program as a break ends one (4Dh gives 01h 00h): the
    // loader releases it and whatever it started, and the session's shell goes on.
    void endProgram(Machine& m) {
        ending_ = true;
        raisePowerOff(m, PowerOffReason::CallerGone, false);
        auto running = dos::runningPrograms(m);
        if (running.size() > depth_) dos::endProgram(m, running[depth_], 0, dos::Termination::CtrlC);
    }
    Machine& m_;
    Host& inner_;
    SessionPeer& peer_;
    size_t depth_;  // programs running when the request came: the requested one is next
    bool callerGone_ = false;
    bool ending_ = false;
    std::string text_;
};

// The foreground's screen while a request runs: a program that takes the screen or changes
// the mode gets it back as the shell had it.
class ScreenKeeper {
public:
    explicit ScreenKeeper(Machine& m) : m_(m) {
        m.mem().copyOut(kVideo, video_.get(), kVideoBytes);
        m.mem().copyOut(kBiosVideo, bios_, sizeof bios_);
        m.mem().copyOut(kBiosEga, ega_, sizeof ega_);
    }
    ~ScreenKeeper() {
        const BiosData& d = bda(m_);
        uint8_t mode = bios_[0], columns = bios_[1], rows = ega_[0], charHeight = ega_[1];
        if (d.videoMode != mode || d.rowsMinus1 != rows || d.columns != columns) {
            Regs r = ahRegs(0x00, mode);
            m_.interrupt(0x10, r);
            if (charHeight == 16 && (columns != 80 || rows + 1 != 25)) {
                r = ahRegs(0xE0, 0x01);  // the text-size service gives the session's size back
                r.c = uint16_t((rows + 1) << 8 | columns);
                m_.interrupt(0x10, r);
            } else if (rows + 1 != 25) {
                r = ahRegs(0x11, 0x12);  // the 8x8 font gives 43 or 50 rows
                m_.interrupt(0x10, r);
            }
        }
        m_.mem().copyIn(kVideo, video_.get(), kVideoBytes);
        m_.mem().copyIn(kBiosVideo, bios_, sizeof bios_);
        m_.mem().copyIn(kBiosEga, ega_, sizeof ega_);
        BiosData& now = bda(m_);
        Regs r = ahRegs(0x01);
        r.c = now.cursorShape;
        m_.interrupt(0x10, r);
        r = ahRegs(0x02);
        r.b.setH(now.activePage);
        r.d = now.cursorPos[now.activePage & 7];
        m_.interrupt(0x10, r);
    }
    ScreenKeeper(const ScreenKeeper&) = delete;
    ScreenKeeper& operator=(const ScreenKeeper&) = delete;

private:
    static constexpr uint32_t kVideo = 0xB0000, kVideoBytes = 0x18000;  // up to the end of B800h
    static constexpr uint32_t kBiosVideo = 0x449, kBiosEga = 0x484;
    Machine& m_;
    std::unique_ptr<uint8_t[]> video_ = std::make_unique<uint8_t[]>(kVideoBytes);
    uint8_t bios_[0x1E];  // 0040:0049-0066: mode, columns, pages, cursors, CRTC
    uint8_t ega_[6];      // 0040:0084-0089: rows, character height, EGA/VGA flags
};

// The command tail DOS hands the program: " arg arg", arguments with blanks quoted.
std::optional<std::string> commandTail(const std::vector<std::string>& args) {
    std::string tail;
    for (const auto& a : args) {
        tail += ' ';
        bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
        tail += quote ? "\"" + a + "\"" : a;
    }
    if (tail.size() > 126) return std::nullopt;
    return tail;
}

std::string dosErrorText(dos::Error e) {
    switch (e) {
    case dos::Error::FileNotFound: return "file not found";
    case dos::Error::PathNotFound: return "path not found";
    case dos::Error::InsufficientMemory: return "not enough memory";
    case dos::Error::BadEnvironment: return "bad environment";
    case dos::Error::BadFormat: return "not a program this PC can run";
    case dos::Error::AccessDenied: return "access denied";
    default: return "DOS error " + std::to_string(int(e));
    }
}

// Runs the DOS program at `path` as a child of the foreground, its console output relayed.
void runDosProgram(Machine& m, SessionPeer& peer, const std::string& path, const std::string& tail) {
    dos::ExecResult r;
    {
        ScreenKeeper screen(m);
        RelayHost relay(m, peer);
        r = dos::exec(m, path, tail);
    }
    if (!r.ok()) return peer.fail("cannot run " + path + ": " + dosErrorText(r.error));
    peer.finish(r.exitCode);
}

void runProgram(Machine& m, SessionPeer& peer) {
    const SessionRequest& req = peer.request();
    auto path = dosProgramPath(m, req.program);
    if (!path) return peer.fail("no drive of the PC reaches " + req.program);
    auto tail = commandTail(req.args);
    if (!tail) return peer.fail("the command line is longer than DOS allows (126 characters)");
    enterHostDirectory(m, req.cwd);  // the requester's working directory, when a drive reaches it
    runDosProgram(m, peer, *path, *tail);
}
}  // namespace

int listingOf(Machine& m, const SessionRequest& r, std::string& out, std::string& error) {
    switch (r.kind) {
    case SessionRequest::Kind::Memory: out = memoryReport(m); return 0;
    case SessionRequest::Kind::Directory: {
        if (r.args.size() > 1) {
            error = "a directory listing takes one path";
            return 1;
        }
        enterHostDirectory(m, r.cwd);
        auto text = directoryReport(m, r.args.empty() ? std::string() : r.args[0], error);
        if (!text) return 1;
        out = *text;
        return 0;
    }
    case SessionRequest::Kind::Run:
    case SessionRequest::Kind::Keys: break;
    }
    error = "not a listing";
    return 1;
}

void handleSessionRequest(Machine& m, SessionPeer& peer) {
    if (peer.request().kind == SessionRequest::Kind::Run) return runProgram(m, peer);
    if (peer.request().kind == SessionRequest::Kind::Keys) return runDosProgram(m, peer, kKeyViewerPath, "");
    std::string out, error;
    int rc = listingOf(m, peer.request(), out, error);
    if (!out.empty()) peer.output(out);
    if (rc) peer.fail(error);
    else peer.finish(0);
}

void SessionService::fds(std::vector<int>& out) {
    if (server_.fd() >= 0) out.push_back(server_.fd());
}

void SessionService::serve(Machine& m) {
    for (auto it = sending_.begin(); it != sending_.end();) it = (*it)->pump() ? it + 1 : sending_.erase(it);
    while (auto peer = server_.accept()) {
        handleSessionRequest(m, *peer);
        if (peer->pump()) sending_.push_back(std::move(peer));
    }
}

namespace {
// PATH for the session's shell: the directory of the running program first (unless PATH
// already holds it), so vpc, morva and morinst typed bare in the shell are the ones beside
// the program that started the session.
std::string pathWithOwnDirectory() {
    const char* old = std::getenv("PATH");
    std::string path = old ? old : "";
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string dir(buf, size_t(n));
    const size_t slash = dir.find_last_of('/');
    dir.resize(slash == 0 ? 1 : slash);
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        if (path.compare(at, end - at, dir) == 0 && end - at == dir.size()) return path;
        at = end + 1;
    }
    return path.empty() ? dir : dir + ":" + path;
}
}  // namespace

int runShellSession(Machine& m, const std::string& shell, std::string_view before) {
    SessionServer server;
    // Connections are taken at every wait, whatever program waits; requests are carried out
    // when the foreground waits (the service).
    struct Served {
        Machine& m;
        SessionServer& s;
        Served(Machine& machine, SessionServer& server) : m(machine), s(server) { m.addWaitService(&s); }
        ~Served() { m.removeWaitService(&s); }
        Served(const Served&) = delete;
        Served& operator=(const Served&) = delete;
    } served(m, server);
    SessionService service(server);
    Foreground fg(m, shell);
    if (!before.empty()) fg.feed(before);
    // The shell and everything it starts find the session through their environment.
    fg.setChildEnvironment(kSessionVariable, server.path());
    fg.setChildEnvironment("PATH", pathWithOwnDirectory());
    fg.addService(&service);
    fg.start();
    int rc = fg.run();
    raisePowerOff(m, PowerOffReason::ShellEnded, true);
    announcePowerGone(m);
    return rc;
}

}  // namespace pc::host
