// vpc: the virtual PC on the host terminal.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pc/dos/exec.h"
#include "pc/host/live_pc.h"
#include "pc/host/programs.h"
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

// The shell runs as the PC's command interpreter: the process DOS started at boot.
int runSession(pc::host::LivePc& pc) { return pc.runShell(); }

int runKeys(pc::host::LivePc& pc) {
    pc::dos::ExecResult r =
        pc::dos::exec(pc.machine(), std::string("C:\\") + pc::host::kKeyViewerFile, "");
    if (!r.ok())
        throw std::runtime_error("cannot run the key viewer (DOS error " +
                                 std::to_string(int(r.error)) + ")");
    return r.exitCode;
}

struct Command {
    const char* name;
    int (*run)(pc::host::LivePc&);
    bool needsTerminal;  // keys from a raw terminal (listings that only print do not)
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
    return pc::host::runLive("vpc", *settings, cmd->run);
}
