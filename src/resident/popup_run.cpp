// The pop-up run, the steps it shares with the power-off run, and the handlers it installs for
// the pop-up: the critical-error handler, the INT 21h filter, the do-nothing handler for
// Ctrl-Break and Ctrl-C, the return point and the remote-request entry.
#include <cstddef>

#include "pc/dos/program.h"
#include "resident/kernel_internal.h"
#include "resident/residency.h"
#include "resident/swap.h"

namespace resident {
namespace detail {

pc::Regs dos(pc::Machine& m, pc::Regs r) {
    m.interrupt(0x21, r);
    return r;
}

bool networkLoggedIn(pc::Machine& m, pc::Segment kseg) {
    PopupLocals& p = residentPart(m, pc::Segment(uint16_t(kseg.value - kPspParagraphs))).popup;
    const uint8_t request[3] = {0x01, 0x00, 0x46};  // length 1, get bindery access level
    const uint8_t reply[7] = {0x05, 0x00, 0, 0, 0, 0, 0};
    std::copy(request, request + 3, p.netRequest);
    std::copy(reply, reply + 7, p.netReply);
    uint16_t base = uint16_t(offsetof(ResidentPart, popup));
    pc::Regs r = pc::ahRegs(0xE3);
    r.ds = r.es = kseg.value;
    r.si = uint16_t(base + offsetof(PopupLocals, netRequest));
    r.di = uint16_t(base + offsetof(PopupLocals, netReply));
    r = dos(m, r);
    const uint8_t* id = p.netReply + 3;
    return r.al() == 0 && (id[0] | id[1] | id[2] | id[3]) != 0;
}

namespace {

KernelData& kernel(pc::Machine& m) { return here(m).kernel; }

void mouseCall(pc::Machine& m, const KernelData& kd, uint16_t function) {
    if (!(kd.kernelFlags & kFlagMousePresent)) return;
    pc::Regs r;
    r.a = function;
    m.interrupt(0x33, r);
}

}  // namespace

// Sets the current PSP; under DOS 2 the critical-error flag is held at FFh around the call.
uint16_t switchPsp(pc::Machine& m, KernelData& kd, uint16_t to) {
    bool dos2 = !kd.dos3Flag && !kd.criticalErrorPointer.isNull();
    if (dos2) m.mem().write8(kd.criticalErrorPointer, 0xFF);
    uint16_t was = dos(m, pc::ahRegs(0x51)).bx();
    pc::Regs set = pc::ahRegs(0x50);
    set.b = to;
    dos(m, set);
    if (dos2) m.mem().write8(kd.criticalErrorPointer, 0x00);
    return was;
}

void setDta(pc::Machine& m, pc::Far dta) {
    pc::Regs r = pc::ahRegs(0x1A);
    r.d = dta.off;
    r.ds = dta.seg;
    dos(m, r);
}

void doNothing(pc::Machine&, pc::Regs&) {}

void remoteRequest(pc::Machine& m, pc::Regs&) {
    KernelData& kd = kernel(m);
    if (kd.remoteSlot >= 1 && kd.remoteSlot <= kPopupSlots) runPopup(m, kd, kd.remoteSlot);
}

void popupCriticalError(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    kd.criticalErrorCode = uint8_t(150 + (r.di & 0x1F));
    r.a.setL(kd.dos3Flag ? 3 : 0);  // fail, or ignore under DOS 2
}

void popupInt21Filter(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    kd.criticalErrorCode = 0;
    m.callFar(kd.savedInt21, r);
    if (kd.criticalErrorCode) {
        r.setCf(true);
        r.a = kd.criticalErrorCode;
        kd.criticalErrorCode = 0;
    }
}

void popupReturnPoint(pc::Machine&, pc::Regs&) { throw PopupReturn{}; }

void popupExit(pc::Machine& m, pc::Regs&) { exitInPopup(m, kernel(m)); }

void callProcedure(pc::Machine& m, KernelData& kd, uint8_t slot, pc::Regs& r) {
    PopupLocals& p = here(m).popup;
    uint8_t outer = p.runningSlot;
    p.runningSlot = slot;
    try {
        try {
            m.callFar(kd.popupProcedures[slot - 1], r);
        } catch (const pc::dos::ProgramHalt&) { exitInPopup(m, kd); }
    } catch (const PopupReturn&) {}
    p.runningSlot = outer;
}

void enterRun(pc::Machine& m, KernelData& kd) {
    PopupLocals& p = here(m).popup;
    // Busy, and the kernel's own stack (the C++ handlers run on the host's).
    kd.busyWord |= busy::kPopup;
    kd.inPopup = 1;
    p.interruptedStack = StackPointer{kd.privateStackTop, m.dataSegment().value};
    p.interruptedPsp = switchPsp(m, kd, kd.programPsp);
}

bool imageGone(pc::Machine& m, KernelData& kd, bool bell) {
    // Swapped out once and the medium released since (the PC went off): nothing to run.
    bool released = kd.imageSaved && !kd.swappingActive;
    if (!released && (!kd.diskMode || swapFile1Present(m, kd))) return false;
    if (bell) ringBell(m, kd);
    return true;
}

void ringBell(pc::Machine& m, KernelData& kd) {
    PopupLocals& p = residentPart(m, pc::Segment(kd.programPsp)).popup;
    p.bell = 0x07;
    pc::Regs w = pc::ahRegs(0x40);
    w.b = 1;
    w.c = 1;
    w.ds = m.dataSegment().value;
    w.d = uint16_t(offsetof(ResidentPart, popup) + offsetof(PopupLocals, bell));
    dos(m, w);
}

bool bringImageIn(pc::Machine& m, KernelData& kd) {
    PopupLocals& p = here(m).popup;
    // The image in (with the pop-up's 1Bh, 23h and 24h handlers).
    if (kd.swappingActive && !kd.imageInMemory && !swapIn(m, kd)) return false;
    // INT 21h and Ctrl-Break checking of the interrupted program.
    kd.savedInt21 = m.vector(0x21);
    p.breakState = dos(m, pc::ahRegs(0x33, 0x00)).dl();
    pc::Regs off = pc::ahRegs(0x33, 0x01);
    off.d = 0;
    dos(m, off);
    // The vectors the program's run-time support needs, and the INT 21h filter.
    for (int i = saved::kInt34; i < saved::kCount; ++i) m.setVector(saved::number(i), kd.savedVectors[i]);
    if (!kd.saved3F.isNull()) m.setVector(0x3F, kd.saved3F);
    m.setVector(0x21, kernelEntry(pc::Segment(kd.programPsp), popup_entry::kInt21Filter));
    // The program's DTA.
    pc::Regs dta = dos(m, pc::ahRegs(0x2F));
    p.interruptedDta = pc::Far(dta.bx(), dta.es);
    setDta(m, kd.programDta);
    // The return point; the interrupted program's pointer hidden.
    kd.returnStackSegment = m.dataSegment().value;
    kd.returnStackOffset = kd.privateStackTop;
    kd.returnAddress = kernelEntry(pc::Segment(kd.programPsp), popup_entry::kReturnPoint);
    mouseCall(m, kd, 0x0002);
    return true;
}

void takeImageOut(pc::Machine& m, KernelData& kd) {
    PopupLocals& p = here(m).popup;
    m.setVector(0x21, kd.savedInt21);
    if (kd.swappingActive && kd.imageInMemory) swapOut(m, kd);
    mouseCall(m, kd, 0x0001);
    setDta(m, p.interruptedDta);
    pc::Regs brk = pc::ahRegs(0x33, 0x01);
    brk.d = p.breakState;
    dos(m, brk);
}

void leaveRun(pc::Machine& m, KernelData& kd) {
    switchPsp(m, kd, here(m).popup.interruptedPsp);
    kd.inPopup = 0;
    kd.busyWord = uint16_t(kd.busyWord & ~busy::kPopup);
    // After an unload: the memory goes back to DOS.
    if (kd.releaseRequest) releaseProgram(m, kd);
}

}  // namespace detail

using detail::dos;

void runPopup(pc::Machine& m, KernelData& kd, uint8_t slot) {
    // A network login that appeared after start: no pop-up.
    if (!kd.networkLoginAtStart && detail::networkLoggedIn(m, m.dataSegment())) return;
    // The text may change from here on: the last power-off answer no longer covers it.
    detail::here(m).popup.letGoAtPowerOff = 0;
    detail::enterRun(m, kd);
    if (detail::imageGone(m, kd, true)) {
        // Nothing to run: the bell was given.
    } else if (!detail::bringImageIn(m, kd)) {
        detail::ringBell(m, kd);  // swap file 2 cannot be made: the text stays in swap file 1
    } else {
        pc::Regs r;
        detail::callProcedure(m, kd, slot, r);
        detail::takeImageOut(m, kd);
    }
    detail::leaveRun(m, kd);
}

}  // namespace resident
