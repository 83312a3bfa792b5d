// The PC's power-off notice: before the PC goes off for a reason it can see coming, it raises
// INT 65h with AH=00h, AL = the reason and BL bit 0 set when a terminal is still there to ask
// the user. Programs hook the vector and chain it like any other; at the end of the chain is the
// PC's own handler (installPowerOffService), which does nothing with a notice.
// A hook that asked the user and was told to stay (a restart the user took back) sets BH bit 0
// and leaves the rest of BH as it found it.
// Reason 7 is the one notice after which the PC stays on: a session's program whose
// requester went away is ended, and the shell goes on. Reason 8 comes with no terminal and
// no time to ask: the host process met a fault and ends once the chain has run.
// Function AH=01h, DS:SI an ASCIIZ line (up to 255 characters): the PC keeps the line and
// writes it on the host terminal once it has given the terminal back (what became of a
// program's data when the PC went off). Hooks pass functions other than 00h on unchanged; the
// PC's own handler at the end of the chain keeps the line.
// Function AH=02h: the PC has gone off (after a notice that let it go, or a restart after a
// fatal stop). A program that keeps its data outside the PC's memory (a swap file, EMS pages)
// gives it back now if the notice's answer put that data where it belongs; nothing in the PC
// runs after this. Hooks chain it on like any other function.
// Without a terminal the chain has about two seconds (kPowerOffTicks of the PC's clock, which
// follows the host clock on a live PC): a wait past that ends the notice and the PC goes off.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Machine;

constexpr uint8_t kPowerOffVector = 0x65;
constexpr uint8_t kPowerOffNotice = 0x00;    // AH
constexpr uint8_t kPowerOffWords = 0x01;     // AH: a line for the terminal once the PC is off
constexpr uint8_t kPowerOffGone = 0x02;      // AH: the PC is off: what is held outside it may go
constexpr uint8_t kPowerOffTerminal = 0x01;  // BL bit: a terminal is there to ask the user
constexpr uint8_t kPowerOffKeepOn = 0x01;    // BH bit on return: the user keeps the PC on
constexpr uint64_t kPowerOffTicks = 37;      // about two seconds at 18.2 ticks a second

enum class PowerOffReason : uint8_t {
    ShellEnded = 1,      // the foreground shell ended
    HangUp = 2,          // SIGHUP
    Terminated = 3,      // SIGTERM
    Interrupted = 4,     // SIGINT from outside
    TerminalClosed = 5,  // the terminal's input went away
    Restart = 6,         // Ctrl+Alt+Del
    CallerGone = 7,      // the program's caller went away: only the running program ends
    Crashed = 8,         // a fault in the host process (SIGSEGV, SIGABRT ...): the PC ends at once
};

// Thrown out of a wait inside the notice once its time is up; raisePowerOff catches it.
struct PowerOffTimeUp {};

enum class PowerOffAnswer : uint8_t { Off, TimedOut, KeptOn };

// Installs the PC's own handler at the end of the INT 65h chain (boot does).
void installPowerOffService(Machine& m);
// The lines left through function 01h, oldest first; taking them empties the list.
std::vector<std::string> takePowerOffWords(Machine& m);

// Raises the notice. KeptOn only with a terminal. A second notice raised while one runs (a
// signal during the question) does nothing but start the clock on the one running (Off).
PowerOffAnswer raisePowerOff(Machine& m, PowerOffReason why, bool terminal);

// Function 02h down the chain, once per machine (later calls do nothing), as the PC goes off
// for good: where the host decides it (the restart, the signal, the shell's end), before
// anything unwinds the programs in it, and at the very end for every other way out. Best
// effort: whatever a hook throws is swallowed; interrupts are disabled and stay so.
void announcePowerGone(Machine& m);

// Every program's unsaved data to where it keeps it when nobody can be asked (MORVA: each
// modified text, the run-once editor's and the resident copy's, swapped in or not, to its
// recovery file), for a PC that goes off with no time to ask: the notice without a terminal.
// Whatever the chain throws is swallowed, so that a caller on its way out (a crash handler,
// a fatal stop) goes on. Nothing when a notice is running already (its own answer stands).
void saveUnsavedData(Machine& m, PowerOffReason why);

}  // namespace pc
