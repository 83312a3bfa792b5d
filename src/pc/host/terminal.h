// The host terminal: raw key input, the alternate screen while the PC shows its full screen,
// and the state found at start given back on every way out (normal exit, SIGTERM, SIGHUP,
// SIGINT, a crash (crash_save.h); after SIGKILL a guardian process does it). Signals reach
// the idle loop through a self-pipe.
#pragma once
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace pc::host {

// Thrown out of the idle loop when the process was told to end (SIGTERM, SIGHUP, SIGINT)
// or the terminal went away; the catcher cleans up, gives the terminal back and re-raises.
struct HostSignalled {
    int signal;
};

// Gives the attached terminal back at once (screen left, modes as found), for a signal handler:
// async-signal-safe, idempotent, nothing when no terminal is attached.
void giveTerminalBackNow();

// Ends the process by `sig` with its default action (unblocked first), as if the handler had
// never been there; 128 + sig should the signal not end it. For signal handlers.
[[noreturn]] void endByDefaultAction(int sig);

class Terminal {
public:
    // Only one terminal may be attached at a time: crash handlers restore it.
    Terminal(int inFd, int outFd);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool inputIsTty() const { return inTty_; }
    bool outputIsTty() const { return outTty_; }
    int inFd() const { return in_; }

    // Raw key input (no echo, no line editing, no signal keys); output processing stays on
    // so console lines still end properly. Installs the signal handlers (the crash handlers
    // of crash_save.h among them).
    void enterRaw();
    // The alternate screen, without auto-wrap (and SGR mouse reports when asked for).
    void enterScreen();
    // Mouse reports from the terminal while on the screen; off, the terminal's own mouse
    // use (selecting text) stays the user's. Leaving the screen always turns them off.
    void setMouseReports(bool on);
    bool inScreen() const { return screen_; }
    // Leaves the screen and restores the terminal modes as found; idempotent.
    void restore();

    bool size(int& rows, int& cols) const;
    // The output's line discipline turns a line feed into CR LF (OPOST and ONLCR).
    bool lineFeedReturns() const;
    // Writes everything, retrying on EINTR/EAGAIN; false if the terminal is gone.
    bool write(std::string_view bytes);

    // Read end of the self-pipe; takeSignals() drains it.
    int signalFd() const;
    std::vector<int> takeSignals();

private:
    int in_, out_;
    bool inTty_, outTty_;
    bool raw_ = false, screen_ = false, mouse_ = false;
    pid_t guardian_ = -1;  // the process that restores the terminal if this one is killed
    termios saved_{};
};

}  // namespace pc::host
