// morva: MORVA on the virtual PC. Outside a session it boots a PC on this terminal and runs
// MORVA there; when MORVA goes resident, the user's shell then runs in that PC as a session.
// Inside a session (VPC_SESSION set) the session's PC runs it.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/bios/bios_data.h"
#include "pc/dos/exec.h"
#include "pc/dos/program_file.h"
#include "pc/host/live_pc.h"
#include "pc/host/session.h"
#include "pc/settings.h"
#include "project_programs.h"
#include "startup/command_line.h"
#include "startup/morva.h"

// What makes this file MORVA to the PC's loader, whatever the file is called.
[[gnu::used]] constinit pc::dos::ProgramIdBlock gProgramId = pc::dos::programIdBlock(startup::kProgramName);

namespace {

int fail(const std::string& msg, int code = 1) {
    std::fprintf(stderr, "morva: %s\n", msg.c_str());
    return code;
}

// Only the roads that draw the editor need a terminal; usage and unload print lines.
bool needsScreen(const std::vector<std::string>& args) {
    using Road = startup::CommandLine::Road;
    Road r = startup::parseCommandLine(args, true, "").road;
    return r == Road::RunOnce || r == Road::Resident;
}

// The lines the PC's screen shows above the cursor (MORVA's banner), as terminal text.
std::string linesAboveCursor(pc::Machine& m) {
    const pc::BiosData& b = pc::bda(m);
    const uint16_t seg = b.videoMode == 7 ? 0xB000 : 0xB800;
    const int cols = b.columns ? b.columns : 80;
    const int cursorRow = b.cursorPos[0] >> 8;
    std::string text;
    for (int row = 0; row < cursorRow; ++row) {
        std::string line;
        for (int col = 0; col < cols; ++col) {
            auto ch = char(m.mem().read8(pc::Far(uint16_t((row * cols + col) * 2), seg)));
            line += (ch >= 0x20 && ch < 0x7F) ? ch : ' ';
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\r\n";
    }
    return text;
}

int runHere(pc::host::LivePc& live, const std::string& tail) {
    pc::Machine& m = live.machine();
    apps::registerProjectPrograms(m);
    pc::dos::ExecResult r = pc::host::execSelf(live, tail);
    // Gone resident: DOS returns to the prompt, which here is the user's shell in a session
    // of this PC; the session ends when the shell does.
    if (r.how == pc::dos::Termination::Resident) return live.runShell(linesAboveCursor(m));
    return r.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto rc = pc::host::runInEnclosingSession(argc, argv, "morva")) return *rc;
    std::vector<std::string> args(argv + 1, argv + argc);

    std::string tail;
    for (auto& a : args) tail += " " + a;
    std::string error;
    auto settings = pc::Settings::fromEnvironment(error);
    if (!settings) return fail(error);
    if (needsScreen(args) && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)))
        return fail("needs a terminal: standard input and output must be a terminal");
    return pc::host::runLive("morva", *settings, [&](pc::host::LivePc& live) { return runHere(live, tail); });
}
