/*
 * Makes a program resident, lets other programs find it by name through a chain of records in
 * memory, and takes it out again. Going resident ends in DOS function 31h, so success does not
 * return to the caller. Unloading has two stages: inside the pop-up run the vectors, the record
 * and the handles are given up and a release is requested, then leaveRun frees the memory once the
 * image is no longer needed. Flags in the kernel data keep the various endings from undoing the
 * same thing twice.
 */
#include "resident/residency.h"

#include <algorithm>
#include <cstddef>

#include "pc/dos/program.h"
#include "resident/install_record.h"
#include "resident/kernel_internal.h"
#include "resident/swap.h"

namespace resident {

using detail::dos;

namespace {

pc::Far recordAddress(pc::Segment psp) {
    return pc::Far(uint16_t(offsetof(KernelData, installRecord)), kernelSegment(psp).value);
}

// Joins the two neighbours to each other; a null pointer marks an end of the chain and is skipped.
// The cleared flag makes a repeated call do nothing, which exitInPopup needs because
// unloadProcedure unlinks again.
void unlinkRecord(pc::Machine& m, KernelData& kd) {
    if (!kd.recordRegistered) return;
    InstallRecord& rec = kd.installRecord;
    if (!rec.next.isNull()) m.mem().at<InstallRecord>(rec.next).previous = rec.previous;
    if (!rec.previous.isNull()) m.mem().at<InstallRecord>(rec.previous).next = rec.next;
    kd.recordRegistered = 0;
}

PopupLocals& localsOf(pc::Machine& m, KernelData& kd) { return residentPart(m, pc::Segment(kd.programPsp)).popup; }

}  // namespace

bool registerInstallRecord(pc::Machine& m, pc::Segment psp, std::string_view name, pc::Far remoteProcedure,
                           StackPointer stack) {
    KernelData& kd = kernelData(m, psp);
    if (kd.recordRegistered) return true;
    // The slot is taken before the chain is touched, so a failure here leaves the other programs'
    // records as they were.
    if (!registerRemoteProcedure(kd, remoteProcedure, stack)) return false;
    pc::Far self = recordAddress(psp);
    pc::Far newest = newestRecord(m);
    InstallRecord& rec = kd.installRecord;
    rec = InstallRecord{};
    if (!newest.isNull()) {
        m.mem().at<InstallRecord>(newest).previous = self;
        rec.next = newest;
    }
    kd.residentName = name.substr(0, std::min<size_t>(name.size(), 20));
    rec.name = pc::Far(uint16_t(offsetof(KernelData, residentName)), kernelSegment(psp).value);
    rec.version = kRecordVersion;
    // Offset 0 lets another program add a field's offsetof to this pointer, as unloadResidentCopy
    // does for the message switch.
    rec.kernelData = pc::Far(0, kernelSegment(psp).value);
    rec.remoteEntry = kernelEntry(psp, entry::kRemote);
    kd.recordRegistered = 1;
    return true;
}

GoResidentResult goResident(pc::Machine& m, pc::Segment psp, uint16_t paragraphs, uint8_t exitCode,
                            std::string_view file1, std::string_view file2, bool useEms, bool swap) {
    KernelData& kd = kernelData(m, psp);
    // The word at offset 3 of the memory control block, one paragraph below the PSP, is the
    // block's size in paragraphs.
    uint16_t block = m.mem().read16(pc::Far(3, uint16_t(psp.value - 1)));
    // A size equal to kKeptParagraphs is refused too, since nothing would be left above the kept
    // part to form an image; a size equal to the block is accepted.
    if (sideKickInFront(m, psp) || paragraphs <= kKeptParagraphs || paragraphs > block)
        return GoResidentResult::Refused;
    uint16_t before = kd.blockSize;
    kd.blockSize = paragraphs;
    // The power-off hook before the first swap-out: the program's own vector table has it too.
    hookPowerOff(m, psp);
    if (swap) {
        switch (firstSwapOut(m, kd, useEms, file1, file2)) {
        case SwapOutResult::Done: break;
        case SwapOutResult::NoMedium: kd.blockSize = before; return GoResidentResult::NoMedium;
        case SwapOutResult::Failed: return GoResidentResult::Failed;
        }
    }
    pc::Regs r = pc::ahRegs(0x31, exitCode);
    r.d = kKeptParagraphs;
    dos(m, r);
    return GoResidentResult::Failed;  // DOS refused to keep the program: not reached on a PC
}

bool unloadProcedure(pc::Machine& m, KernelData& kd) {
    // The pop-up runs with the program's own vector table: the foreground's is in the copy.
    auto current = [&](uint8_t n) { return kd.swappingActive ? kd.savedVectorTable[n] : m.vector(n); };
    // Every slot is checked before anything is changed, so a refusal leaves the copy fully
    // working.
    for (int slot = kVectorSlots; slot >= 1; --slot) {
        const VectorSlot& s = kd.vectorSlots[slot - 1];
        if (s.inUse && s.number != 0x05 && !(current(s.number) == s.own)) return false;
    }
    disablePopups(kd);
    // From here a power-off notice only chains on, and a later exitProcedure returns at once.
    localsOf(m, kd).handlersActive = 0;
    withdrawTimerRest(m, kd);
    for (int slot = kVectorSlots; slot >= 1; --slot) {
        VectorSlot& s = kd.vectorSlots[slot - 1];
        if (!s.inUse) continue;
        if (kd.swappingActive) kd.savedVectorTable[s.number] = s.previous;
        else if (m.vector(s.number) == s.own) m.setVector(s.number, s.previous);
        s.inUse = 0;
    }
    unlinkRecord(m, kd);
    // Nothing can be freed yet: the pop-up is still running, and takeImageOut and leaveRun need
    // the kernel data. leaveRun acts on this flag last.
    kd.releaseRequest = 1;
    // Function 3Eh closes handles of the current PSP, which enterRun made the program's. Errors
    // from handles that are not open are ignored.
    for (uint16_t h = 0; h < 20; ++h) {
        if (heldSwapHandle(kd) == h) continue;  // the image comes back through it once more
        pc::Regs c = pc::ahRegs(0x3E);
        c.b = h;
        dos(m, c);
    }
    return true;
}

// The record is already off the chain when a successful result is stored, so the requester must
// read it through the address it found beforehand.
void remoteUnload(pc::Machine& m, KernelData& kd) { kd.installRecord.remoteResult = unloadProcedure(m, kd) ? 1 : 0; }

void releaseProgram(pc::Machine& m, KernelData& kd) {
    kd.releaseRequest = 0;
    pc::Segment psp(kd.programPsp);
    uint16_t env = m.mem().read16(pc::Far(0x2C, psp.value));
    // A zero word at PSP offset 2Ch means there is no environment block to free.
    if (env) {
        pc::Regs f = pc::ahRegs(0x49);
        f.es = env;
        dos(m, f);
    }
    // The medium goes before the program's block, because kd itself lies in that block.
    if (kd.swappingActive) releaseMedium(m, kd);
    pc::Regs f = pc::ahRegs(0x49);
    f.es = psp.value;
    dos(m, f);
}

void exitInPopup(pc::Machine& m, KernelData& kd) {
    unlinkRecord(m, kd);
    disablePopups(kd);
    // Outside a pop-up there is no return point to continue at, so control goes back to the
    // caller.
    if (!kd.inPopup) return;
    // Refused (a vector hooked over): the copy stays, its handlers passing everything on.
    unloadProcedure(m, kd);
    pc::Regs r;
    // The return point throws PopupReturn, which callProcedure catches, so the image exchange and
    // the PSP switch are still undone in order.
    m.callFar(kd.returnAddress, r);  // continues the pop-up run: does not come back
}

void exitProcedure(pc::Machine& m, pc::Segment psp) {
    KernelData& kd = kernelData(m, psp);
    PopupLocals& p = residentPart(m, psp).popup;
    if (!p.handlersActive) return;
    unlinkRecord(m, kd);
    disablePopups(kd);
    removeOwnHandlers(m, kd);
    p.handlersActive = 0;
}

UnloadResult unloadResidentCopy(pc::Machine& m, std::string_view name, void (*announce)(pc::Machine&)) {
    pc::Far at = findInstalledCopy(m, name);
    if (at.isNull()) return UnloadResult::NotInstalled;
    InstallRecord& rec = m.mem().at<InstallRecord>(at);
    pc::Far switchAt = rec.kernelData + uint16_t(offsetof(KernelData, swapMessageSwitch));
    uint8_t messages = m.mem().read8(switchAt);
    m.mem().write8(switchAt, 0);
    if (announce) announce(m);
    pc::Regs r;
    if (!rec.remoteEntry.isNull()) m.callFar(rec.remoteEntry, r);
    // Any value but 1 counts as refused, which covers a record without a remote entry and a
    // request that ran no pop-up.
    bool unloaded = m.mem().at<InstallRecord>(at).remoteResult == 1;
    m.mem().write8(switchAt, messages);
    return unloaded ? UnloadResult::Unloaded : UnloadResult::Refused;
}

}  // namespace resident
