// morinst: MORINST on the virtual PC. Outside a session it boots a PC on this terminal and
// runs MORINST there; inside a session (VPC_SESSION set) the session's PC runs it.
#include <unistd.h>
#include <cstdio>
#include <string>

#include "installer/morinst.h"
#include "pc/dos/exec.h"
#include "pc/dos/program_file.h"
#include "pc/host/live_pc.h"
#include "pc/host/session.h"
#include "pc/settings.h"
#include "project_programs.h"

// What makes this file MORINST to the PC's loader, whatever the file is called.
[[gnu::used]] constinit pc::dos::ProgramIdBlock gProgramId = pc::dos::programIdBlock(installer::kProgramName);

namespace {

int fail(const std::string& msg, int code = 1) {
    std::fprintf(stderr, "morinst: %s\n", msg.c_str());
    return code;
}

int runHere(pc::host::LivePc& live, const std::string& tail) {
    pc::Machine& m = live.machine();
    apps::registerProjectPrograms(m);
    pc::dos::ExecResult r = pc::host::execSelf(live, tail);
    return r.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto rc = pc::host::runInEnclosingSession(argc, argv, "morinst")) return *rc;
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += std::string(" ") + argv[i];
    std::string error;
    auto settings = pc::Settings::fromEnvironment(error);
    if (!settings) return fail(error);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return fail("needs a terminal: standard input and output must be a terminal");
    return pc::host::runLive("morinst", *settings, [&](pc::host::LivePc& live) { return runHere(live, tail); });
}
