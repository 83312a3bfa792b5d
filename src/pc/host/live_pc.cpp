#include "pc/host/live_pc.h"

#include <unistd.h>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pc/boot.h"
#include "pc/dos/environment.h"
#include "pc/host/foreground.h"
#include "pc/host/programs.h"
#include "pc/host/session_service.h"
#include "pc/power_off.h"

namespace pc::host {

LivePc::LivePc(const Settings& s)
    : settings_(s), term_(STDIN_FILENO, STDOUT_FILENO), host_(term_, std::getenv("TERM")), crashSave_(m_) {
    m_.setHost(&host_);
    host_.setEscapeKey(s.escapeKey);
    boot(m_, s);
    host_.tellDisplaySize(m_);
    registerHostPrograms(m_, s);
    m_.setLiveClock(true);
    term_.enterRaw();
}

int LivePc::runShell(std::string_view before) { return runShellSession(m_, settings_.shell, before); }

int runLive(const char* program, const Settings& s, const std::function<int(LivePc&)>& body) {
    int signalled = 0, rc = 1;
    std::string error;
    std::unique_ptr<LivePc> pc;
    try {
        pc = std::make_unique<LivePc>(s);
        rc = body(*pc);
        pc->host().flush();
    } catch (const HostSignalled& e) { signalled = e.signal; } catch (const std::exception& e) {
        error = std::string(program) + ": " + e.what();
        rc = 1;
    }
    // However the PC ended, it is off now: its programs may give back what they hold outside it.
    if (pc) announcePowerGone(pc->machine());
    // The error and what programs left for the terminal at power-off go out once the terminal
    // is given back.
    std::vector<std::string> words = pc ? takePowerOffWords(pc->machine()) : std::vector<std::string>{};
    pc.reset();
    if (!error.empty()) words.insert(words.begin(), error);
    for (const std::string& line : words) std::fprintf(stderr, "%s\n", line.c_str());
    if (!signalled) return rc;
    // Everything is torn down and the terminal given back: end as the signal would have.
    std::signal(signalled, SIG_DFL);
    std::raise(signalled);
    return 128 + signalled;
}

pc::dos::ExecResult execSelf(LivePc& live, const std::string& tail) {
    pc::Machine& m = live.machine();
    std::string self = ownExecutable();
    auto path = dosProgramPath(m, self);
    if (!path) throw std::runtime_error("no drive of the PC reaches " + self);
    pc::dos::ExecResult r = pc::dos::exec(m, *path, tail);
    live.host().render(m);
    if (!r.ok()) throw std::runtime_error("cannot run " + *path + " (DOS error " + std::to_string(int(r.error)) + ")");
    return r;
}

}  // namespace pc::host
