// The live host: renders video memory on the host terminal and waits, without spinning, for
// keys, mouse, signals, the caller's file descriptors or the next timer tick.
#pragma once
#include <chrono>
#include <deque>
#include <string>

#include "pc/host/frame.h"
#include "pc/host/key_decoder.h"
#include "pc/host/pc_escape.h"
#include "pc/host/renderer.h"
#include "pc/host/terminal.h"
#include "pc/power_off.h"

namespace pc::host {

class LiveHost : public Host {
public:
    // `termType` is the host terminal's type ($TERM) for decoding its key sequences.
    LiveHost(Terminal& t, const char* termType);

    void idle(Machine& m, std::span<const int> fds) override;
    // While real code runs: a look at the terminal and signals without waiting, at most every
    // few milliseconds, drawing the screen as idle() does.
    void takeInput(Machine& m) override;
    // Before a program takes the screen, teletype output goes out as plain console text.
    void teletype(Machine& m, uint8_t ch) override;
    void screenTaken(Machine& m) override;
    void beep(Machine& m) override;
    bool live() const override { return true; }
    void leaveTerminal(Machine& m) override;
    bool inputWaiting() const override { return !queued_.empty() || keys_.pending(); }

    bool showingScreen() const { return screen_; }
    // The PC escape key (0: none), see pc_escape.h.
    void setEscapeKey(uint8_t escape) { escape_.setKey(escape); }
    // Tells the PC's BIOS the terminal's size as its display's (bios::setDisplaySize); done
    // again on every resize.
    void tellDisplaySize(Machine& m);
    // Draws the current screen now (also called by idle()).
    void render(Machine& m);
    // Writes pending console text.
    void flush();
    // Bytes written to the terminal so far (for measurements).
    uint64_t bytesWritten() const { return written_; }

private:
    // idle() and takeInput(): serves the terminal, waiting for an event when `wait`.
    void serve(Machine& m, std::span<const int> fds, bool wait);
    void readInput(Machine& m, bool force);
    void takePasteMarkers(std::string_view bytes, bool flush);
    void inject(Machine& m, const HostInput& in);
    // Hands queued input to the PC as fast as its keyboard buffer takes it; true if any.
    bool pump(Machine& m);
    void handleSignals(Machine& m);
    // Raises the notice for an ending signal (or the terminal closing) and ends the PC by it.
    void endPc(Machine& m, int sig, PowerOffReason why);
    // The PC was told to end while a notice ran; once that notice is over and the PC still
    // runs (a notice after which it stays on), the end comes now.
    void endIfToldDuringNotice(Machine& m);
    void out(std::string_view bytes);
    void invalidateScreen();  // the terminal's contents are unknown: repaint all next time

    Terminal& term_;
    KeyDecoder keys_;
    PcEscape escape_;
    Renderer renderer_;
    Frame frame_;
    Frame shown_;  // the frame last drawn, with the terminal size it was drawn for
    bool shownValid_ = false;
    int shownRows_ = 0, shownCols_ = 0;
    std::string buf_;
    bool screen_ = false;
    bool pendingCr_ = false;
    int termRows_ = 0, termCols_ = 0;
    bool inputClosed_ = false;
    bool left_ = false;  // the terminal was given back (leaveTerminal)
    int toldToEnd_ = 0;  // the signal that came during a notice, SIGHUP for the terminal closing
    PowerOffReason toldWhy_ = PowerOffReason::Terminated;
    std::chrono::steady_clock::time_point escDeadline_{};
    bool escWaiting_ = false;
    std::deque<HostInput> queued_;  // decoded input the PC has not been given yet
    std::string pasteCarry_;        // input that may be the start of a paste marker
    uint8_t mouseButtons_ = 0;      // buttons held as the PC last got them
    bool pairing_ = false;          // a lone press is kept back (press_pairing.h)
    std::chrono::steady_clock::time_point pairingSince_{};
    std::chrono::steady_clock::time_point heldSince_{};
    bool held_ = false;
    std::chrono::steady_clock::time_point lastRender_{};
    std::chrono::steady_clock::time_point lastLook_{};  // takeInput's last look
    bool frameDue_ = false;                             // a frame was held back and is drawn when its interval is up
    int rapidFrames_ = 0;                               // frames drawn in a row, each soon after the one before
    uint64_t written_ = 0;
};

}  // namespace pc::host
