#include "pc/host/live_pc.h"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "pc/boot.h"
#include "pc/host/foreground.h"
#include "pc/host/programs.h"
#include "pc/host/session_service.h"

namespace pc::host {

LivePc::LivePc(const Settings& s)
    : settings_(s), term_(STDIN_FILENO, STDOUT_FILENO), host_(term_, std::getenv("TERM")) {
    m_.setHost(&host_);
    host_.setEscapeKey(s.escapeKey);
    boot(m_, s);
    registerHostPrograms(m_, s);
    m_.setLiveClock(true);
    term_.enterRaw();
}

int LivePc::runShell(std::string_view before) { return runShellSession(m_, settings_.shell, before); }

int runLive(const char* program, const Settings& s, const std::function<int(LivePc&)>& body) {
    int signalled = 0;
    try {
        auto pc = std::make_unique<LivePc>(s);
        int rc = body(*pc);
        pc->host().flush();
        return rc;
    } catch (const HostSignalled& e) { signalled = e.signal; } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    // Everything is torn down and the terminal given back: end as the signal would have.
    std::signal(signalled, SIG_DFL);
    std::raise(signalled);
    return 128 + signalled;
}

}  // namespace pc::host
