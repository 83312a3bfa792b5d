// vpc: the virtual PC on the host terminal.
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/boot.h"
#include "pc/dos/exec.h"
#include "pc/host/live_pc.h"
#include "pc/host/programs.h"
#include "pc/host/session.h"
#include "pc/host/session_service.h"
#include "pc/settings.h"
#include "project_programs.h"

namespace {

constexpr char kUsage[] =
    "Usage: vpc [COMMAND]\n"
    "The virtual PC on this terminal.\n"
    "\n"
    "  vpc          start a session: the PC on this terminal, running your shell\n"
    "  vpc keys     show what the PC receives for each key pressed: make code,\n"
    "               shift byte and BIOS key word (Esc twice in a row ends)\n"
    "  vpc mem      the PC's memory map: memory blocks with their owners and sizes,\n"
    "               free conventional memory, EMS pages in use\n"
    "  vpc dir [PATH]\n"
    "               a directory as DOS sees it: 8.3 names, aliases of longer host\n"
    "               names, attributes, sizes (PATH: a DOS path or an absolute host\n"
    "               path; default: the current directory)\n"
    "  vpc --help   show this help\n"
    "\n"
    "Inside a session (VPC_SESSION is set) keys, mem and dir show that session's PC,\n"
    "elsewhere a freshly booted one. The PC's settings come from VPC_ environment\n"
    "variables (see the README); the shell is VPC_SHELL, else $SHELL, else /bin/sh.\n";

// The shell runs as the PC's command interpreter: the process DOS started at boot. MORVA
// and MORINST typed in that shell run in this PC, so their programs are known here.
int runSession(pc::host::LivePc& pc) {
    apps::registerProjectPrograms(pc.machine());
    return pc.runShell();
}

int runKeys(pc::host::LivePc& pc) {
    pc::dos::ExecResult r = pc::dos::exec(pc.machine(), pc::host::kKeyViewerPath, "");
    if (!r.ok()) throw std::runtime_error("cannot run the key viewer (DOS error " + std::to_string(int(r.error)) + ")");
    return r.exitCode;
}

// Asks the session's PC to carry out a request; its exit code.
int inSession(const pc::Settings& s, pc::host::SessionRequest::Kind kind, const std::vector<std::string>& args) {
    pc::host::SessionRequest r;
    r.kind = kind;
    r.args = args;
    if (char cwd[4096]; getcwd(cwd, sizeof cwd)) r.cwd = cwd;
    std::string error;
    auto rc = pc::host::runInSession(s.session, r, STDOUT_FILENO, error);
    if (!rc) std::fprintf(stderr, "vpc: %s\n", error.c_str());
    return rc.value_or(1);
}

// A listing: the session's PC answers it when there is one; else a PC booted for it.
int listing(pc::host::SessionRequest::Kind kind, const pc::Settings& s, const std::vector<std::string>& args) {
    if (!s.session.empty()) return inSession(s, kind, args);
    pc::host::SessionRequest r;
    r.kind = kind;
    r.args = args;
    if (char cwd[4096]; getcwd(cwd, sizeof cwd)) r.cwd = cwd;
    std::string error;
    pc::Machine m;
    pc::boot(m, s);
    pc::host::registerHostPrograms(m, s);
    std::string out;
    int rc = pc::host::listingOf(m, r, out, error);
    std::fputs(out.c_str(), stdout);
    if (rc) std::fprintf(stderr, "vpc: %s\n", error.c_str());
    return rc;
}

int runMem(const pc::Settings& s, const std::vector<std::string>& args) {
    return listing(pc::host::SessionRequest::Kind::Memory, s, args);
}
int runDir(const pc::Settings& s, const std::vector<std::string>& args) {
    return listing(pc::host::SessionRequest::Kind::Directory, s, args);
}

// One row of the command table. Exactly one of run and print is set, and main tests print to
// choose the road, so a new row must keep to that.
struct Command {
    const char* name;
    int (*run)(pc::host::LivePc&);  // on a PC on this terminal (keys from a raw terminal)
    int (*print)(const pc::Settings&, const std::vector<std::string>&);  // listings
    size_t maxArgs;
};
constexpr Command kCommands[] = {
    {"", runSession, nullptr, 0},
    {"keys", runKeys, nullptr, 0},
    {"mem", nullptr, runMem, 0},
    {"dir", nullptr, runDir, 1},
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
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    if (args.size() > cmd->maxArgs) return fail("unexpected argument '" + args[cmd->maxArgs] + "' (try vpc --help)", 2);

    std::string error;
    auto settings = pc::Settings::fromEnvironment(error);
    if (!settings) return fail(error);
    if (cmd->print) return cmd->print(*settings, args);
    // Inside a session the keys go to the session's PC, not to this process: the viewer runs
    // there and sees them as that PC gets them.
    if (cmd->run == runKeys && !settings->session.empty())
        return inSession(*settings, pc::host::SessionRequest::Kind::Keys, args);
    // A PC inside the PC would take the terminal from the session's own.
    if (cmd->run == runSession && !settings->session.empty())
        return fail("already in a session of this PC (VPC_SESSION is set): exit ends it");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return fail("needs a terminal: standard input and output must be a terminal");
    return pc::host::runLive("vpc", *settings, cmd->run);
}
