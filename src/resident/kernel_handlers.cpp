// The kernel's interrupt handlers: the hotkey (INT 09h), the timer (08h), the keyboard
// service (16h), DOS idle (28h) and the busy wrappers, with the pending request and the gate.
#include <cstddef>

#include "pc/bios/bios_data.h"
#include "resident/install_record.h"
#include "resident/kernel_internal.h"

namespace resident {
namespace detail {

// Defined with the pop-up run.
void doNothing(pc::Machine& m, pc::Regs& r);
void remoteRequest(pc::Machine& m, pc::Regs& r);
void popupCriticalError(pc::Machine& m, pc::Regs& r);
void popupInt21Filter(pc::Machine& m, pc::Regs& r);
void popupReturnPoint(pc::Machine& m, pc::Regs& r);
void popupExit(pc::Machine& m, pc::Regs& r);
// Defined with the power-off run.
void powerOffNotice(pc::Machine& m, pc::Regs& r);

namespace {

KernelData& kernel(pc::Machine& m) { return here(m).kernel; }

// Count down: a tick that found a guarded service busy; at 0 the request is dropped.
void countDown(KernelData& kd) {
    if (kd.pendingCountdown && --kd.pendingCountdown == 0 && kd.pendingSlot >= 1 && kd.pendingSlot <= kPopupSlots)
        kd.pendingFlags[kd.pendingSlot - 1] = 0;
}

template <int Saved, uint16_t Bit>
void busyWrapper(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    if (kd.busyWord & Bit) {
        chain(m, kd, Saved, r);
        return;
    }
    BusyBit busy(kd, Bit);
    chain(m, kd, Saved, r);
}

void keyboardInterrupt(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    uint8_t shift = pc::bda(m).kbdFlags1 & 0x0F;
    uint8_t scan = m.in(0x60);
    if (scan < kHotkeyScanCodes && kd.hotkeySlots[scan] && shift == kd.hotkeyMasks[scan]) {
        m.cli();  // IRET gives the caller's flag back
        uint8_t slot = kd.hotkeySlots[scan];
        if (kd.popupsEnabled && !kd.pendingFlags[slot - 1] && kd.pendingCountdown == 0) {
            kd.pendingFlags[slot - 1] = 1;
            kd.pendingSlot = slot;
            kd.pendingCountdown = kd.countdownStart;
        }
        // Swallowed: acknowledged at the controller and the PIC, the BIOS never sees it.
        uint8_t p61 = m.in(0x61);
        m.out(0x61, uint8_t(p61 | 0x80));
        m.out(0x61, p61);
        m.out(0x20, 0x20);
        return;
    }
    busyWrapper<saved::kInt09, busy::kInt09>(m, r);
}

void timerInterrupt(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    if (kd.pendingCountdown == 0) {
        chain(m, kd, saved::kInt08, r);
        return;
    }
    if (kd.busyWord & busy::kInt08) {
        countDown(kd);
        chain(m, kd, saved::kInt08, r);
        return;
    }
    BusyBit bit(kd, busy::kInt08);
    chain(m, kd, saved::kInt08, r);
    if (kd.pendingCountdown == 0) return;
    if ((kd.busyWord & ~busy::kInt08) == 0) {
        bit.clear();
        popupGate(m, kd);
    } else {
        countDown(kd);
    }
}

// INT 16h AX=F0F0h/E0E0h: a registered copy names its installation record.
bool identify(pc::Machine& m, KernelData& kd, pc::Regs& r) {
    if (!kd.recordRegistered) return false;
    pc::Far rec(uint16_t(offsetof(KernelData, installRecord)), m.dataSegment().value);
    kd.installRecord.previous = pc::Far();
    if (r.ax() == kIdentifyDirect) {
        r.a = 0x0F0F;
        r.es = rec.seg;
        r.di = rec.off;
    } else {
        r.a = 0x1F1F;
        m.mem().writeFar(pc::Far(0xF0, pc::kBiosDataSeg), rec);
    }
    return true;
}

void keyboardService(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    if ((r.ax() == kIdentifyDirect || r.ax() == kIdentifyThroughBda) && identify(m, kd, r)) return;
    if (kd.busyWord & busy::kInt16) {
        chain(m, kd, saved::kInt16, r);
        return;
    }
    uint8_t ah = r.ah();
    if (ah == 0x00 || (ah == 0x10 && kd.enhancedKeyboard)) {
        // Wait here, asking whether a key is ready, so that the gate runs while the program
        // waits: a hotkey pressed now pops up without a second key.
        for (;;) {
            pc::Regs ask = r;
            ask.a.setH(ah == 0x00 ? 0x01 : 0x11);
            {
                BusyBit bit(kd, busy::kInt16);
                chain(m, kd, saved::kInt16, ask);
            }
            if (kd.busyWord == 0) popupGate(m, kd);
            if (!ask.zf()) break;
            m.sti();
            m.idle();
            m.cli();
        }
        BusyBit bit(kd, busy::kInt16);
        chain(m, kd, saved::kInt16, r);
        return;
    }
    {
        BusyBit bit(kd, busy::kInt16);
        chain(m, kd, saved::kInt16, r);
    }
    if (kd.busyWord == 0) popupGate(m, kd);
}

uint8_t flagAt(pc::Machine& m, pc::Far at) { return at.isNull() ? 0 : m.mem().read8(at); }

void dosIdle(pc::Machine& m, pc::Regs& r) {
    KernelData& kd = kernel(m);
    bool ready = kd.pendingCountdown && !(kd.busyWord & busy::kInt28) && flagAt(m, kd.inDosPointer) < 2 &&
                 (!kd.criticalCheckValid || flagAt(m, kd.criticalErrorPointer) == 0);
    if (!ready) {
        chain(m, kd, saved::kInt28, r);
        return;
    }
    BusyBit bit(kd, busy::kInt28);
    chain(m, kd, saved::kInt28, r);
    if (kd.pendingCountdown && !(kd.busyWord & busy::kPopup)) {
        kd.popupsEnabled = 0;
        bit.clear();
        startPending(m, kd);
    }
}

}  // namespace

bool dosBusy(pc::Machine& m, const KernelData& kd) {
    return flagAt(m, kd.inDosPointer) != 0 || flagAt(m, kd.criticalErrorPointer) != 0;
}

void popupGate(pc::Machine& m, KernelData& kd) {
    m.cli();
    if (!kd.popupsEnabled || kd.pendingCountdown == 0 || kd.busyWord) return;
    kd.popupsEnabled = 0;
    m.sti();
    if (dosBusy(m, kd)) {
        kd.popupsEnabled = 1;  // the request waits for DOS, without limit
        return;
    }
    startPending(m, kd);
}

void startPending(pc::Machine& m, KernelData& kd) {
    kd.pendingCountdown = 0;
    uint8_t slot = kd.pendingSlot;
    runPopup(m, kd, slot);
    if (slot >= 1 && slot <= kPopupSlots) kd.pendingFlags[slot - 1] = 0;
    // An unload in this pop-up gave the handlers up: they stay passive.
    if (here(m).popup.handlersActive) kd.popupsEnabled = 1;
}

uint16_t kernelProgram(pc::Machine& m) {
    // In the order of the kernel's entries: the handler table, then the pop-up's own.
    return m.code().define("MORVA resident kernel", {
                                                        busyWrapper<saved::kInt05, busy::kInt05>,
                                                        timerInterrupt,
                                                        keyboardInterrupt,
                                                        busyWrapper<saved::kInt13, busy::kInt13>,
                                                        keyboardService,
                                                        busyWrapper<saved::kInt25, busy::kInt25>,
                                                        busyWrapper<saved::kInt26, busy::kInt26>,
                                                        dosIdle,
                                                        busyWrapper<saved::kInt10, busy::kInt10>,
                                                        busyWrapper<saved::kInt14, busy::kInt14>,
                                                        busyWrapper<saved::kInt17, busy::kInt17>,
                                                        doNothing,
                                                        remoteRequest,
                                                        popupCriticalError,
                                                        popupInt21Filter,
                                                        popupReturnPoint,
                                                        popupExit,
                                                        powerOffNotice,
                                                    });
}

}  // namespace detail
}  // namespace resident
