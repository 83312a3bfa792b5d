// Kernel start and the management operations start-up calls: slots, pop-up registration,
// enabling pop-ups and removing the handlers.
#include <cstddef>

#include "pc/bios/bios_data.h"
#include "pc/bios/timer.h"
#include "pc/power_off.h"
#include "resident/kernel_internal.h"

namespace resident {

using detail::dos;

namespace {

// The slot table: slot n (1-based) hooks `number` with the handler at entry `handler`.
struct SlotPlan {
    uint8_t number;
    int handler;
    bool onlyDos10;  // installed only when the DOS major version is 10 or more
};
constexpr SlotPlan kSlots[] = {
    {0x05, entry::kInt05, false}, {0x08, entry::kInt08, false}, {0x09, entry::kInt09, false},
    {0x10, entry::kInt10, true},  {0x13, entry::kInt13, false}, {0x14, entry::kInt14, true},
    {0x16, entry::kInt16, false}, {0x17, entry::kInt17, true},  {0x25, entry::kInt25, false},
    {0x26, entry::kInt26, false}, {0x28, entry::kInt28, false},
};

static_assert(detail::kPowerOffVectorSlot > int(std::size(kSlots)), "INT 65h has a slot of its own");

constexpr uint16_t kEntryStride = 16;

// The critical-error flag's address from the in-DOS flag's, by DOS version.
pc::Far criticalFlagOf(KernelData& kd, pc::Far inDos) {
    uint8_t major = uint8_t(kd.dosVersion >> 8), minor = uint8_t(kd.dosVersion);
    kd.criticalCheckValid = 1;
    kd.dos3Flag = major >= 3;
    if (major < 2) return pc::Far();
    if (major == 2) return inDos + 1;
    if (major == 3 && minor == 0)
        return inDos.off == 0x019C ? pc::Far(uint16_t(inDos.off - 1), inDos.seg)
                                   : pc::Far(uint16_t(inDos.off - 0x01AA), inDos.seg);
    if (major == 3 || major == 4) return pc::Far(uint16_t(inDos.off - 1), inDos.seg);
    kd.criticalCheckValid = 0;
    return inDos;
}

// The resident program in front of the timer marks its handler with "SKBI" just before the
// entry; its compatible versions have a "MOV BX,CS / CMP AX,BX" followed by a jump that can
// be made unconditional.
bool checkSideKick(pc::Machine& m) {
    pc::Far h = m.vector(0x08);
    static constexpr uint8_t kMark[4] = {0x53, 0x4B, 0x42, 0x49};
    for (int i = 0; i < 4; ++i)
        if (m.mem().read8(pc::Far(uint16_t(h.off - 4 + i), h.seg)) != kMark[i]) return false;
    if (m.mem().read8(pc::Far(uint16_t(h.off - 5), h.seg)) == 0xCB) return false;
    static constexpr uint8_t kCode[4] = {0x8C, 0xCB, 0x3B, 0xC3};
    for (uint16_t pos = 0; pos < 101; ++pos) {
        bool match = true;
        for (uint16_t i = 0; i < 4 && match; ++i) match = m.mem().read8(h + uint16_t(pos + i)) == kCode[i];
        if (!match) continue;
        pc::Far jump = h + uint16_t(pos + 4);
        uint8_t op = m.mem().read8(jump);
        if (op == 0x74 || op == 0xEB) {
            bool wasIf = m.interruptsEnabled();
            m.cli();
            m.mem().write8(jump, 0xEB);
            if (wasIf) m.sti();
            return false;
        }
    }
    return true;
}

// The timer handler does nothing of its own while no pop-up request counts down: it tells the
// PC so (the timer's rest service, a call other BIOSes ignore), and a wait for input may then
// sleep through ticks. Withdrawn before the handler leaves the chain.
void timerRest(pc::Machine& m, const VectorSlot& s, uint8_t function, pc::Far need) {
    pc::Regs r = pc::ahRegs(pc::bios::kTickRestFunction, function);
    r.es = s.own.seg;
    r.b = s.own.off;
    r.c = s.previous.seg;
    r.d = s.previous.off;
    r.ds = need.seg;
    r.si = need.off;
    m.interrupt(0x1A, r);
}

bool installSlot(pc::Machine& m, KernelData& kd, pc::Segment psp, int slot, const SlotPlan& plan) {
    if (slot < 1 || slot > kVectorSlots) return false;
    VectorSlot& s = kd.vectorSlots[slot - 1];
    if (s.inUse) return false;
    s.number = plan.number;
    s.previous = m.vector(plan.number);
    s.own = kernelEntry(psp, plan.handler);
    s.inUse = 1;
    m.setVector(plan.number, s.own);
    if (plan.number == 0x08)
        timerRest(m, s, pc::bios::kTickRestDeclare,
                  pc::Far(uint16_t(offsetof(ResidentPart, kernel) + offsetof(KernelData, pendingCountdown)),
                          kernelSegment(psp).value));
    return true;
}

}  // namespace

pc::Far kernelEntry(pc::Segment psp, int index) {
    return pc::Far(uint16_t(offsetof(ResidentPart, code) + index * kEntryStride), kernelSegment(psp).value);
}
static_assert(popup_entry::kCount * 16 <= kHandlerCodeBytes, "the kernel's entries fit its code bytes");

bool startKernel(pc::Machine& m, pc::Segment psp) {
    ResidentPart& rp = residentPart(m, psp);
    KernelData& kd = rp.kernel;
    pc::Segment kseg = kernelSegment(psp);
    // The kernel's own state beside KernelData starts clear: the block is memory DOS gave out
    // before, often to an unloaded copy whose slots and flags would otherwise still be there.
    rp.swap = SwapLocals{};
    rp.popup = PopupLocals{};
    // 1. Network, 2. mouse.
    kd.networkLoginAtStart = detail::networkLoggedIn(m, kseg);
    if (!m.vector(0x33).isNull()) {
        pc::Regs r;
        m.interrupt(0x33, r);
        if (r.ax() == 0xFFFF) kd.kernelFlags |= kFlagMousePresent;
    }
    // 3. The program's DTA, PSP, data segment and block; the keyboard.
    pc::Regs dta = dos(m, pc::ahRegs(0x2F));
    kd.programDta = pc::Far(dta.bx(), dta.es);
    kd.programPsp = psp.value;
    kd.programDataSegment = m.dataSegment().value;
    kd.arenaHeaderSegment = uint16_t(psp.value - 1);
    kd.blockSize = m.mem().read16(pc::Far(3, kd.arenaHeaderSegment));
    kd.enhancedKeyboard = (pc::bda(m).kbdFlags3 & 0x10) ? 1 : 0;
    // 4. The saved vectors.
    for (int i = 0; i < saved::kCount; ++i) {
        pc::Regs v = dos(m, pc::ahRegs(0x35, saved::number(i)));
        kd.savedVectors[i] = pc::Far(v.bx(), v.es);
    }
    // 5. DOS version and busy flags.
    pc::Regs ver = dos(m, pc::ahRegs(0x30));
    kd.dosVersion = uint16_t((ver.al() << 8) | ver.ah());
    pc::Regs busy = dos(m, pc::ahRegs(0x34));
    kd.inDosPointer = pc::Far(busy.bx(), busy.es);
    kd.criticalErrorPointer = criticalFlagOf(kd, kd.inDosPointer);
    // 6. Entry points, the check of the timer's front, the slots.
    uint16_t program = detail::kernelProgram(m);
    for (int i = 0; i < popup_entry::kCount; ++i) {
        pc::Far at = kernelEntry(psp, i);
        m.writeEntry(at, pc::CodeRef{program, uint16_t(i)}, kseg);
        if (i < entry::kCount) kd.handlerOffsets[i] = at.off;
    }
    rp.popup.criticalHandlerOffset = kernelEntry(psp, popup_entry::kInt24).off;
    rp.popup.handlersActive = 1;
    rp.popup.sideKick = checkSideKick(m) ? 1 : 0;
    bool dos10 = (kd.dosVersion >> 8) >= 10;
    for (int i = 0; i < int(std::size(kSlots)); ++i) {
        if (kSlots[i].onlyDos10 && !dos10) continue;
        if (!installSlot(m, kd, psp, i + 1, kSlots[i])) return false;
    }
    return true;
}

bool sideKickInFront(pc::Machine& m, pc::Segment psp) { return residentPart(m, psp).popup.sideKick != 0; }

bool handlersActive(pc::Machine& m, pc::Segment psp) { return residentPart(m, psp).popup.handlersActive != 0; }

namespace {
int freeSlot(const KernelData& kd) {
    for (int i = 0; i < kPopupSlots; ++i)
        if (kd.popupProcedures[i].isNull()) return i + 1;
    return 0;
}

// `procedure` in a free slot without a hotkey: the slot, or 0 when none is free.
uint8_t takeSlot(KernelData& kd, pc::Far procedure, StackPointer stack) {
    int slot = freeSlot(kd);
    if (!slot) return 0;
    kd.popupProcedures[slot - 1] = procedure;
    kd.popupStacks[slot - 1] = stack;
    kd.pendingFlags[slot - 1] = 0;
    return uint8_t(slot);
}
}  // namespace

bool registerPopup(KernelData& kd, uint16_t hotkey, pc::Far procedure, StackPointer stack) {
    uint8_t scan = uint8_t(hotkey), mask = uint8_t(hotkey >> 8);
    if (scan == 0 || scan >= kHotkeyScanCodes || kd.hotkeySlots[scan]) return false;
    int slot = freeSlot(kd);
    if (!slot) return false;
    kd.popupProcedures[slot - 1] = procedure;
    kd.popupStacks[slot - 1] = stack;
    kd.pendingFlags[slot - 1] = 0;
    kd.hotkeySlots[scan] = uint8_t(slot);
    kd.hotkeyMasks[scan] = mask;
    return true;
}

bool registerRemoteProcedure(KernelData& kd, pc::Far procedure, StackPointer stack) {
    uint8_t slot = takeSlot(kd, procedure, stack);
    if (slot) kd.remoteSlot = slot;
    return slot != 0;
}

bool registerPowerOffProcedure(pc::Machine& m, pc::Segment psp, pc::Far procedure, StackPointer stack) {
    PopupLocals& p = residentPart(m, psp).popup;
    if (!p.powerOffSlot) p.powerOffSlot = takeSlot(kernelData(m, psp), procedure, stack);
    return p.powerOffSlot != 0;
}

bool hookPowerOff(pc::Machine& m, pc::Segment psp) {
    KernelData& kd = kernelData(m, psp);
    if (!residentPart(m, psp).popup.powerOffSlot) return false;
    const VectorSlot& s = kd.vectorSlots[detail::kPowerOffVectorSlot - 1];
    if (s.inUse) return s.number == pc::kPowerOffVector;
    return installSlot(m, kd, psp, detail::kPowerOffVectorSlot, {pc::kPowerOffVector, popup_entry::kPowerOff, false});
}

void enablePopups(pc::Machine& m, KernelData& kd) {
    if (kd.saved3F.isNull()) kd.saved3F = m.vector(0x3F);
    kd.popupsEnabled = 1;
}

void disablePopups(KernelData& kd) { kd.popupsEnabled = 0; }

void withdrawTimerRest(pc::Machine& m, const KernelData& kd) {
    for (const VectorSlot& s : kd.vectorSlots)
        if (s.inUse && s.number == 0x08) timerRest(m, s, pc::bios::kTickRestWithdraw, pc::Far());
}

void removeOwnHandlers(pc::Machine& m, KernelData& kd) {
    withdrawTimerRest(m, kd);
    for (int slot = kVectorSlots; slot >= 1; --slot) {
        VectorSlot& s = kd.vectorSlots[slot - 1];
        if (!s.inUse) continue;
        // A vector someone hooked over keeps chaining to us: it is left to them.
        if (m.vector(s.number) == s.own) m.setVector(s.number, s.previous);
        s.inUse = 0;
    }
}

}  // namespace resident
