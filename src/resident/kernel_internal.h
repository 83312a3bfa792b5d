// Pieces shared by the kernel's sources (internal).
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "resident/kernel.h"

namespace resident::detail {

// The kernel's handler table, registered once per machine.
uint16_t kernelProgram(pc::Machine& m);

inline ResidentPart& here(pc::Machine& m) { return m.data<ResidentPart>(); }

// Keeps a busy bit set while the previous handler runs, also when it unwinds.
class BusyBit {
public:
    BusyBit(KernelData& kd, uint16_t bit) : kd_(kd), bit_(bit) { kd.busyWord |= bit; }
    ~BusyBit() { clear(); }
    void clear() { kd_.busyWord = uint16_t(kd_.busyWord & ~bit_); }
    BusyBit(const BusyBit&) = delete;
    BusyBit& operator=(const BusyBit&) = delete;

private:
    KernelData& kd_;
    uint16_t bit_;
};

inline void chain(pc::Machine& m, KernelData& kd, int savedIndex, pc::Regs& r) {
    m.callFar(kd.savedVectors[savedIndex], r);
}

pc::Regs dos(pc::Machine& m, pc::Regs r);
// DOS is busy: the in-DOS flag or (where the check is valid) the critical-error flag set.
bool dosBusy(pc::Machine& m, const KernelData& kd);
// The network check of kernel start: a NetWare shell reports a logged-in user.
bool networkLoggedIn(pc::Machine& m, pc::Segment kernelSeg);

// The pop-up gate: starts the pending request when nothing is busy (interrupts off on entry).
void popupGate(pc::Machine& m, KernelData& kd);
// Starts the pending request after the gate's checks: pop-ups already disabled.
void startPending(pc::Machine& m, KernelData& kd);

// Sets the current PSP (under DOS 2 with the critical-error flag held at FFh); the one before.
uint16_t switchPsp(pc::Machine& m, KernelData& kd, uint16_t to);
void setDta(pc::Machine& m, pc::Far dta);

// The steps every run of a procedure shares (the pop-up and the power-off run), in order:
// busy and in pop-up, the program's PSP;
void enterRun(pc::Machine& m, KernelData& kd);
// in disk mode swap file 1 is gone with the image, or the medium was released when the PC
// went off: the bell (`bell`) and nothing to run;
bool imageGone(pc::Machine& m, KernelData& kd, bool bell);
// the image in, the interrupted program's INT 21h and Ctrl-Break checking saved, the vectors
// of the program's run-time support, the INT 21h filter, the DTA, the return point, the
// pointer hidden; false when swap file 2 could not be created: nothing changed and nothing
// to run (the text stays in swap file 1);
bool bringImageIn(pc::Machine& m, KernelData& kd);
// the slot's procedure, far-called with `r`; the program's end inside it taken by the exit
// procedure, which continues at the return point;
void callProcedure(pc::Machine& m, KernelData& kd, uint8_t slot, pc::Regs& r);
// the reverse of bringImageIn;
void takeImageOut(pc::Machine& m, KernelData& kd);
// the interrupted process back, not busy, and after an unload the memory given back.
void leaveRun(pc::Machine& m, KernelData& kd);

// The bell (07h) written to standard output: a pop-up refused.
void ringBell(pc::Machine& m, KernelData& kd);

// A failed exchange is about to stop the PC for good with the image whole in the region, the
// program's PSP current and its own vector table live: the power-off procedure answers as for
// a PC going off with no terminal (the text to its recovery file, nothing drawn, the line
// about it left for the terminal), and the medium may go once the PC is off.
void saveBeforeFatalStop(pc::Machine& m, KernelData& kd);

// The vector slot of INT 65h, after the slots of kernel start.
constexpr int kPowerOffVectorSlot = 12;

}  // namespace resident::detail
