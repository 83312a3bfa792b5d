// The kernel's answer to the PC's power-off notice (INT 65h): the program's power-off procedure
// runs with the image in, as a pop-up does, and the notice goes on down the chain.
#include "pc/power_off.h"

#include "resident/kernel_internal.h"
#include "resident/swap.h"

namespace resident {
namespace detail {
namespace {

KernelData& kernel(pc::Machine& m) { return here(m).kernel; }

// Reasons 1 to 6 and 8 end the PC and everything in it; reason 7 (a caller of one running
// program that went away) does not end this program's text and passes on untouched.
bool endsThePc(uint8_t reason) {
    return (reason >= uint8_t(pc::PowerOffReason::ShellEnded) && reason <= uint8_t(pc::PowerOffReason::Restart)) ||
           reason == uint8_t(pc::PowerOffReason::Crashed);
}

// Set while one notice is answered; cleared also when the answer unwinds.
class Answering {
public:
    explicit Answering(PopupLocals& p) : p_(p) { p.inPowerOff = 1; }
    ~Answering() { p_.inPowerOff = 0; }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

private:
    PopupLocals& p_;
};

// The swap messages off for a run without a terminal: nothing is drawn.
class QuietSwap {
public:
    QuietSwap(KernelData& kd, bool quiet) : kd_(kd), was_(kd.swapMessageSwitch) {
        if (quiet) kd.swapMessageSwitch = 0;
    }
    ~QuietSwap() { kd_.swapMessageSwitch = was_; }
    QuietSwap(const QuietSwap&) = delete;
    QuietSwap& operator=(const QuietSwap&) = delete;

private:
    KernelData& kd_;
    uint8_t was_;
};

// The procedure's answer folded into the notice's: BH bit 0 keeps the PC on. Whether the
// medium may go once the PC is off is kept beside the kernel: the text left nowhere but in
// the image, or the PC kept on, keeps it.
void foldAnswer(pc::Machine& m, pc::Regs& notice, const pc::Regs& answer) {
    bool keepOn = answer.bh() & pc::kPowerOffKeepOn;
    if (keepOn) notice.b.setH(uint8_t(notice.bh() | pc::kPowerOffKeepOn));
    here(m).popup.letGoAtPowerOff = !keepOn && (answer.bh() & kPowerOffLetGo) ? 1 : 0;
}

// The notice outside the program's pop-ups: the image comes in as for a pop-up (silently
// without a terminal), the procedure answers, the image goes out again. The swap-out is done
// also when the PC is going off: the rest of the chain and the ending of the interrupted
// program run after this and need their own memory and vector table back. A wait past the
// notice's time inside the procedure ends it, after the image went out.
void runPowerOff(pc::Machine& m, KernelData& kd, pc::Regs& notice) {
    PopupLocals& p = here(m).popup;
    if (!kd.networkLoginAtStart && networkLoggedIn(m, m.dataSegment())) return;
    bool terminal = notice.bl() & pc::kPowerOffTerminal;
    uint8_t enabled = kd.popupsEnabled;
    kd.popupsEnabled = 0;  // no hotkey pop-up inside this run
    enterRun(m, kd);
    bool timeUp = false;
    QuietSwap quiet(kd, !terminal);
    if (imageGone(m, kd, terminal)) {
        // Nothing to answer with: only a terminal hears the bell.
    } else if (!bringImageIn(m, kd)) {
        if (terminal) ringBell(m, kd);  // swap file 2 cannot be made: the text stays in swap file 1
    } else {
        pc::Regs r = notice;
        r.c = 0;
        try {
            callProcedure(m, kd, p.powerOffSlot, r);
        } catch (const pc::PowerOffTimeUp&) { timeUp = true; }
        takeImageOut(m, kd);
        foldAnswer(m, notice, r);
    }
    leaveRun(m, kd);
    if (p.handlersActive) kd.popupsEnabled = enabled;
    if (timeUp) throw pc::PowerOffTimeUp{};
}

// The notice inside one of the program's own pop-ups: the image is in and the program on
// screen, so the procedure answers at once, with nothing exchanged.
void answerInPopup(pc::Machine& m, KernelData& kd, pc::Regs& notice) {
    pc::Regs r = notice;
    r.c = kPowerOffEditorUp;
    try {
        callProcedure(m, kd, here(m).popup.powerOffSlot, r);
    } catch (const pc::PowerOffTimeUp&) {
        foldAnswer(m, notice, r);
        throw;
    }
    foldAnswer(m, notice, r);
}

// INT 33h 14h: `handler` becomes the mouse event handler; the one before is returned.
SavedMouseHandler exchangeMouseHandler(pc::Machine& m, const KernelData& kd, SavedMouseHandler handler) {
    if (!(kd.kernelFlags & kFlagMousePresent)) return handler;
    pc::Regs r;
    r.a = 0x0014;
    r.c = handler.mask;
    r.d = handler.offset;
    r.es = handler.segment;
    m.interrupt(0x33, r);
    return SavedMouseHandler{r.cx(), r.dx(), r.es};
}

// Inside a pop-up the program's own vector table is in place: a program under the pop-up that
// hooked the notice after this copy went resident (a `morva /N` the pop-up came over) is only
// in the interrupted program's table, with its code in the memory the image occupies. The
// rest of the chain runs there: the image out (quietly), the interrupted program's PSP and
// DTA, then everything back for the pop-up, its mouse event handler included. The chain
// passes through this copy's handler again, which then only chains on.
void chainUnderPopup(pc::Machine& m, KernelData& kd, pc::Regs& r) {
    PopupLocals& p = here(m).popup;
    QuietSwap quiet(kd, true);
    SavedMouseHandler own = exchangeMouseHandler(m, kd, SavedMouseHandler{});
    swapOut(m, kd);
    uint16_t ours = switchPsp(m, kd, p.interruptedPsp);
    setDta(m, p.interruptedDta);
    auto back = [&] {
        setDta(m, kd.programDta);
        switchPsp(m, kd, ours);
        swapIn(m, kd, false);  // the pop-up goes on: its image must come back
        exchangeMouseHandler(m, kd, own);
    };
    try {
        m.callFar(m.vector(pc::kPowerOffVector), r);
    } catch (const pc::PowerOffTimeUp&) {
        back();
        throw;
    }
    back();
}

// The PC is off: with the text answered the swap medium goes, as after an unload. Nothing
// pops up any more.
void releaseWhenGone(pc::Machine& m, KernelData& kd) {
    PopupLocals& p = here(m).popup;
    if (!p.handlersActive || !p.letGoAtPowerOff) return;
    p.letGoAtPowerOff = 0;
    disablePopups(kd);
    if (kd.swappingActive) releaseMedium(m, kd);
}

}  // namespace

void saveBeforeFatalStop(pc::Machine& m, KernelData& kd) {
    PopupLocals& p = residentPart(m, pc::Segment(kd.programPsp)).popup;
    if (!p.handlersActive || !p.powerOffSlot) return;
    uint8_t answering = p.inPowerOff;
    p.inPowerOff = 1;  // a notice meanwhile only chains
    pc::Regs dta = dos(m, pc::ahRegs(0x2F));
    setDta(m, kd.programDta);
    // A fatal end inside the answer comes back here through the return point.
    kd.returnAddress = kernelEntry(pc::Segment(kd.programPsp), popup_entry::kReturnPoint);
    pc::Regs r = pc::ahRegs(pc::kPowerOffNotice, uint8_t(pc::PowerOffReason::Restart));
    r.b = 0;  // no terminal: nothing can be asked on a PC that waits for its restart
    r.c = 0;
    try {
        callProcedure(m, kd, p.powerOffSlot, r);
    } catch (const pc::PowerOffTimeUp&) {
        // The notice the exchange came in is over: the fatal stop's wait ends it.
    }
    p.letGoAtPowerOff = (r.bh() & kPowerOffLetGo) ? 1 : 0;
    setDta(m, pc::Far(dta.bx(), dta.es));
    p.inPowerOff = answering;
}

void powerOffNotice(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    PopupLocals& p = here(m).popup;
    if (r.ah() == pc::kPowerOffGone) releaseWhenGone(m, kd);
    if (r.ah() == pc::kPowerOffNotice && endsThePc(r.al()) && p.handlersActive && p.powerOffSlot && !p.inPowerOff) {
        Answering answering(p);
        p.letGoAtPowerOff = 0;  // until this notice's answer says otherwise
        bool imageIn = !kd.swappingActive || kd.imageInMemory;
        if (!(kd.busyWord & busy::kPopup)) {
            runPowerOff(m, kd, r);
        } else if (imageIn && p.runningSlot && p.runningSlot != kd.remoteSlot) {
            answerInPopup(m, kd, r);
            const VectorSlot& s = kd.vectorSlots[kPowerOffVectorSlot - 1];
            if (kd.swappingActive && !(kd.savedVectorTable[pc::kPowerOffVector] == s.own)) {
                chainUnderPopup(m, kd, r);
                return;
            }
        }
        // Otherwise the kernel is in the middle of its own exchange or of an unload: the
        // image is in no state to answer from.
    }
    m.callFar(kd.vectorSlots[kPowerOffVectorSlot - 1].previous, r);
}

}  // namespace detail

}  // namespace resident
