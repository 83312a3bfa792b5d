// A PC on this process's terminal, for the apps: terminal, live host and the booted machine,
// torn down in reverse order, and the run wrapper that gives the terminal back and ends the
// process as a signal would have when one arrived.
#pragma once
#include <functional>
#include <string_view>

#include "pc/dos/exec.h"
#include "pc/host/crash_save.h"
#include "pc/host/live_host.h"
#include "pc/host/terminal.h"
#include "pc/settings.h"

namespace pc::host {

class LivePc {
public:
    // Boots the PC with `s` on standard input/output, registers the host's programs and
    // starts the live clock. Console output stays plain until a program takes the screen.
    // While it lives, a crash of the process saves the PC's unsaved data (crash_save.h).
    explicit LivePc(const Settings& s);
    LivePc(const LivePc&) = delete;
    LivePc& operator=(const LivePc&) = delete;

    Machine& machine() { return m_; }
    LiveHost& host() { return host_; }
    Terminal& terminal() { return term_; }
    // Runs the user's shell as the foreground program until it ends; its exit status. The
    // shell runs in a session: programs of this project started in it run in this PC.
    // `before`: console text already shown, kept above the shell's first prompt.
    int runShell(std::string_view before = {});

private:
    Settings settings_;
    Terminal term_;
    LiveHost host_;
    Machine m_;
    CrashSave crashSave_;  // a fault in this process saves the PC's unsaved data first
};

// Runs `body` on a live PC. Errors (std::exception) are reported on stderr as
// "<program>: <message>" with status 1 after the terminal is given back; a SIGTERM, SIGHUP
// or SIGINT ends the process by that signal after everything is torn down.
int runLive(const char* program, const Settings& s, const std::function<int(LivePc&)>& body);

// Runs this host executable's own file in the PC (EXEC decides from its content what it is),
// then renders the screen it left. Throws when DOS cannot run it.
pc::dos::ExecResult execSelf(LivePc& live, const std::string& tail);

}  // namespace pc::host
