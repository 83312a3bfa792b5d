// vpc: the virtual PC on the host terminal.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "pc/boot.h"
#include "pc/dos/exec.h"
#include "pc/host/foreground.h"
#include "pc/host/live_host.h"
#include "pc/host/programs.h"
#include "pc/host/terminal.h"
#include "pc/settings.h"

namespace {

constexpr char kUsage[] =
    "Usage: vpc [COMMAND]\n"
    "The virtual PC on this terminal.\n"
    "\n"
    "  vpc          start a session: the PC on this terminal, running your shell\n"
    "  vpc keys     show what the PC receives for each key pressed: make code,\n"
    "               shift byte and BIOS key word (Esc twice in a row ends)\n"
    "  vpc --help   show this help\n"
    "\n"
    "The PC's settings come from VPC_ environment variables (see the README);\n"
    "the shell is VPC_SHELL, else $SHELL, else /bin/sh.\n";

// A PC on this terminal: terminal, live host and machine, torn down in reverse order.
struct LivePc {
    pc::host::Terminal term{STDIN_FILENO, STDOUT_FILENO};
    pc::host::LiveHost host{term, std::getenv("TERM")};
    pc::Machine m;
    explicit LivePc(const pc::Settings& s) {
        m.setHost(&host);
        pc::boot(m, s);
        pc::host::registerHostPrograms(m, s);
        m.setLiveClock(true);
        term.enterRaw();
    }
};

// The shell runs as the PC's command interpreter: the process DOS started at boot.
int runSession(const pc::Settings& s) {
    LivePc pc(s);
    pc::host::Foreground fg(pc.m, s.shell);
    fg.start();
    return fg.run();
}

int runKeys(const pc::Settings& s) {
    LivePc pc(s);
    pc::dos::ExecResult r = pc::dos::exec(pc.m, std::string("C:\\") + pc::host::kKeyViewerFile, "");
    pc.host.flush();
    if (!r.ok()) throw std::runtime_error("cannot run the key viewer (DOS error " +
                                          std::to_string(int(r.error)) + ")");
    return r.exitCode;
}

struct Command {
    const char* name;
    int (*run)(const pc::Settings&);
    bool needsTerminal;
};
// Further commands (the memory map, a DOS directory listing) join this table.
constexpr Command kCommands[] = {
    {"", runSession, true},
    {"keys", runKeys, true},
};

int fail(const std::string& msg, int code = 1) {
    std::fprintf(stderr, "vpc: %s\n", msg.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = argc > 1 ? argv[1] : "";
    if (name == "--help" || name == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const Command* cmd = nullptr;
    for (const auto& c : kCommands)
        if (name == c.name) cmd = &c;
    if (!cmd) return fail("unknown command '" + name + "' (try vpc --help)", 2);
    if (argc > 2) return fail(std::string("unexpected argument '") + argv[2] + "' (try vpc --help)", 2);

    std::string error;
    auto settings = pc::Settings::fromEnvironment(error);
    if (!settings) return fail(error);
    if (cmd->needsTerminal && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)))
        return fail("needs a terminal: standard input and output must be a terminal");

    int signalled = 0, rc = 1;
    try {
        rc = cmd->run(*settings);
    } catch (const pc::host::HostSignalled& s) {
        signalled = s.signal;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (signalled) {
        // Everything is torn down and the terminal given back: end as the signal would have.
        std::signal(signalled, SIG_DFL);
        std::raise(signalled);
        return 128 + signalled;
    }
    return rc;
}
