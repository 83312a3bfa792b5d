// What the host process does when it meets a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT: a bad pointer in a library, a failed assertion): the terminal is given back, the
// PC's programs get a power-off notice without a terminal (reason Crashed) so that unsaved
// data reaches its recovery files, then the PC's going off (what they hold outside the PC
// given back), the lines they leave go to standard error, and the process
// ends by the signal (default disposition, so the exit status says which). A handler that was
// there before (a sanitizer's) is called last, before the default action, so that its report
// is still written.
// Best effort, from inside a signal handler: a second fault while saving, or a save that is
// not done within kCrashSaveSeconds, ends the process at once the same way (the guardian
// puts the terminal back whatever happens). The handlers run on a stack of their own, so that
// a stack overflow is met too.
#pragma once

namespace pc {
class Machine;
}

namespace pc::host {

constexpr unsigned kCrashSaveSeconds = 3;  // past the notice's own two seconds

// Installs the crash handlers for the rest of the process (idempotent; the handlers found the
// first time are the ones chained to). With no machine registered they only give the terminal
// back and end the process.
void installCrashHandlers();

// While it lives, a crash saves `m`'s unsaved data first (one machine at a time). Installs
// the handlers.
class CrashSave {
public:
    explicit CrashSave(Machine& m);
    ~CrashSave();
    CrashSave(const CrashSave&) = delete;
    CrashSave& operator=(const CrashSave&) = delete;
};

}  // namespace pc::host
