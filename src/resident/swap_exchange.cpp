// The exchange of the swapped region with its medium, and the swap-in and swap-out around a
// pop-up: arena header, vector table, the pop-up's own handlers and the foreground's mouse
// event handler.
#include <algorithm>

#include "pc/dos/arena.h"
#include "pc/dos/owner_files.h"
#include "pc/drivers/page_copy.h"
#include "pc/memory_seal.h"
#include "resident/kernel_internal.h"
#include "resident/swap.h"
#include "resident/swap_internal.h"

namespace resident {

using namespace swapping;

namespace {

constexpr uint16_t kOwnerOnly = pc::dos::ownerfile::kAttributeBit;

pc::Far file1Far(pc::Machine& m, KernelData& kd) { return fieldFar(m, kd, offsetof(KernelData, swapFile1)); }
pc::Far file2Far(pc::Machine& m, KernelData& kd) { return fieldFar(m, kd, offsetof(KernelData, swapFile2)); }

// Every logical page is mapped into physical page 0 and exchanged with its part of the
// region. A mapping failure leaves the region partly exchanged: false.
bool exchangeEms(pc::Machine& m, KernelData& kd) {
    pc::Regs save = pc::ahRegs(0x47);
    save.d = kd.emsHandle;
    if (!ems(m, save).ok) return false;
    uint32_t region = uint32_t(regionSegment(kd)) << 4;
    uint8_t* frame = m.mem().ptr(uint32_t(kd.emsPageFrame) << 4);
    kd.bytesLeft = kd.imageSize;
    for (uint16_t page = 0; kd.bytesLeft > 0; ++page) {
        pc::Regs map = pc::ahRegs(0x44, 0);
        map.b = page;
        map.d = kd.emsHandle;
        if (!ems(m, map).ok) {
            kd.swapErrorCode = kSwapEmsMapFailed;
            break;
        }
        uint32_t n = std::min(kEmsPage, uint32_t(kd.bytesLeft));
        uint8_t* here = m.mem().ptr(region + page * kEmsPage);
        pc::drivers::exchangeBlocks(here, frame, n);
        kd.bytesLeft -= n;
    }
    pc::Regs restore = pc::ahRegs(0x48);
    restore.d = kd.emsHandle;
    bool restored = ems(m, restore).ok;
    return restored && kd.swapErrorCode == kSwapOk;
}

// Moves the region through a file in 32768-byte pieces: written when `write`, else read.
// A failed call or a short transfer: false.
bool transfer(pc::Machine& m, KernelData& kd, bool write) {
    uint16_t seg = regionSegment(kd);
    for (kd.bytesLeft = kd.imageSize; kd.bytesLeft > 0;) {
        auto n = uint16_t(std::min<uint32_t>(kDiskPiece, uint32_t(kd.bytesLeft)));
        Answer a =
            write ? dosWrite(m, kd.fileHandle, pc::Far(0, seg), n) : dosRead(m, kd.fileHandle, pc::Far(0, seg), n);
        if (!a.ok || a.value != n) return false;
        kd.bytesLeft -= n;
        seg = uint16_t(seg + n / 16);
    }
    return true;
}

// Reads the region from the start of the open file `handle`.
bool readBack(pc::Machine& m, KernelData& kd, uint16_t handle) {
    kd.fileHandle = handle;
    return dosRewind(m, handle).ok && transfer(m, kd, false);
}

// The image out of memory read into the region from the file this PC wrote it to, through
// the handle kept on it; false when it cannot be read whole or is not what was sealed.
bool imageFromHeldFile(pc::Machine& m, KernelData& kd) {
    return readBack(m, kd, partOf(kd).swap.imageHandle) &&
           pc::memorySeals(m).matches(regionLinear(kd), m.mem().ptr(regionLinear(kd)), kd.imageSize);
}

// How far a disk exchange got, which says where the image is whole when it failed.
enum class DiskExchange {
    Done,
    NotCreated,  // swap file 2 could not be created: nothing moved
    NotWritten,  // swap file 2 is incomplete: the region and the file held as they were
    NotRead,     // what was out did not come in whole or as sealed: the region is as it was
                 // (read back from swap file 2, checked against its seal)
    Lost,        // ... and the region could not be put back either
    NotRenamed,  // the exchange is done, but swap file 2 (held now) keeps its own name
};

// The region goes to a new swap file 2, the image out of memory comes back into the region
// through the handle kept on the file this PC wrote it to (so nothing put at swap file 1's
// name since is ever read), then swap file 2 takes swap file 1's name in one rename (no
// delete: the name is never missing) and its handle is kept in turn. Both are owner files: a
// link or a file not the user's own at either name fails the call. What comes in must match
// the seal taken when it went out.
DiskExchange exchangeDisk(pc::Machine& m, KernelData& kd) {
    pc::MemorySeals& seals = pc::memorySeals(m);
    SwapLocals& locals = partOf(kd).swap;
    const uint32_t sealName = regionLinear(kd);
    const uint8_t* region = m.mem().ptr(sealName);
    const pc::SealValue outgoing = seals.of(region, kd.imageSize);

    Answer h = dosCreate(m, file2Far(m, kd), uint16_t(kd.swapFileAttribute | kOwnerOnly));
    if (!h.ok) return DiskExchange::NotCreated;
    const uint16_t written = h.value;
    kd.fileHandle = written;
    if (!transfer(m, kd, true)) {
        dosClose(m, written);
        return DiskExchange::NotWritten;
    }
    if (!readBack(m, kd, locals.imageHandle) || !seals.matches(sealName, region, kd.imageSize)) {
        bool restored = readBack(m, kd, written) && seals.of(region, kd.imageSize) == outgoing;
        dosClose(m, written);
        return restored ? DiskExchange::NotRead : DiskExchange::Lost;
    }
    bool renamed = dosRenameOwnerFiles(m, file2Far(m, kd), file1Far(m, kd)).ok;
    dosClose(m, locals.imageHandle);
    locals.imageHandle = written;
    seals.keep(sealName, outgoing);
    return renamed ? DiskExchange::Done : DiskExchange::NotRenamed;
}

// Where a failed disk exchange left the image whole, brought into the region (only a copy
// that matches its seal): going out it is still there, or was put back, unless the exchange
// was done (then the file held has it); coming in the file held has it unless its reading
// had begun, or the exchange was done. False: no whole copy is left.
bool wholeImageIn(pc::Machine& m, KernelData& kd, DiskExchange how, bool in) {
    switch (how) {
    case DiskExchange::NotCreated:
    case DiskExchange::NotWritten: return !in || imageFromHeldFile(m, kd);
    case DiskExchange::NotRead: return !in;
    case DiskExchange::NotRenamed: return in || imageFromHeldFile(m, kd);
    case DiskExchange::Lost:
    case DiskExchange::Done: break;
    }
    return false;
}

// `in`: the image comes in. False: refused with nothing moved (swap file 2 could not be
// created at the start of a pop-up that may be refused). Any other failure is the fatal
// stop, the text saved first from the image if a whole copy of it is left; the image counts
// as in memory only then, so nothing runs bytes that are not it.
bool exchange(pc::Machine& m, KernelData& kd, bool in, bool mayRefuse) {
    if (kd.emsMode) {
        if (!exchangeEms(m, kd)) fatalStop(m, kd);
        return true;
    }
    DiskExchange how = exchangeDisk(m, kd);
    if (how == DiskExchange::Done) return true;
    if (in && mayRefuse && how == DiskExchange::NotCreated) return false;
    kd.swapErrorCode = kSwapFileFailed;
    bool whole = wholeImageIn(m, kd, how, in);
    kd.imageInMemory = whole ? 1 : 0;
    if (whole) detail::saveBeforeFatalStop(m, kd);
    fatalStop(m, kd);
}

// With interrupts disabled, as no handler may run on a half-exchanged table.
void exchangeVectorTable(pc::Machine& m, KernelData& kd) {
    bool wasOn = m.interruptsEnabled();
    m.cli();
    pc::drivers::exchangeBlocks(m.mem().ptr(0u), reinterpret_cast<uint8_t*>(kd.savedVectorTable),
                                sizeof kd.savedVectorTable);
    m.setInterruptFlag(wasOn);
}

// Ctrl-Break and Ctrl-C do nothing, critical errors go to the pop-up's handler.
void installPopupHandlers(pc::Machine& m, KernelData& kd) {
    uint16_t seg = kernelSegmentOf(m, kd);
    if (uint16_t off = kd.handlerOffsets[entry::kDoNothing]) {
        m.setVector(0x1B, pc::Far(off, seg));
        m.setVector(0x23, pc::Far(off, seg));
    }
    if (uint16_t off = partOf(kd).popup.criticalHandlerOffset) m.setVector(0x24, pc::Far(off, seg));
}

uint16_t arenaSegment(const KernelData& kd) {
    return kd.arenaHeaderSegment ? kd.arenaHeaderSegment : uint16_t(kd.programPsp - 1);
}

void mouseHandler(pc::Machine& m, KernelData& kd, bool disconnect) {
    if (!(kd.kernelFlags & kFlagMousePresent)) return;
    SavedMouseHandler& saved = kd.savedMouseHandler;
    pc::Regs r;
    r.a = 0x0014;
    r.c = disconnect ? 0 : saved.mask;
    r.d = disconnect ? 0 : saved.offset;
    r.es = disconnect ? 0 : saved.segment;
    m.interrupt(0x33, r);
    if (disconnect) saved = SavedMouseHandler{r.cx(), r.dx(), r.es};
}

// The foreground's vector table, arena header and mouse event handler back, the message row
// as it was: the end of every swap-out, and the undoing of a refused swap-in.
void giveForegroundBack(pc::Machine& m, KernelData& kd) {
    exchangeVectorTable(m, kd);
    auto& arena = m.mem().at<pc::dos::ArenaHeader>(pc::Far(0, arenaSegment(kd)));
    const SwapLocals& locals = partOf(kd).swap;
    arena.type = locals.arenaType;
    arena.size = locals.arenaSize;
    if (kd.swapMessageSwitch) restoreMessageRow(m, kd);
    kd.imageInMemory = 0;
    mouseHandler(m, kd, false);
}

}  // namespace

bool swapIn(pc::Machine& m, KernelData& kd, bool mayRefuse) {
    if (!kd.swappingActive || kd.imageInMemory) return true;
    mouseHandler(m, kd, true);
    if (kd.swapMessageSwitch) showSwapMessage(m, kd, kd.swappingInText.view());
    kd.imageInMemory = 1;
    // DOS sees the program's block, with the whole region, as the last block.
    auto& arena = m.mem().at<pc::dos::ArenaHeader>(pc::Far(0, arenaSegment(kd)));
    SwapLocals& locals = partOf(kd).swap;
    locals.arenaType = arena.type;
    locals.arenaSize = arena.size;
    arena.type = 0x5A;
    arena.size = kd.blockSize;
    exchangeVectorTable(m, kd);
    installPopupHandlers(m, kd);
    if (!exchange(m, kd, true, mayRefuse)) {
        giveForegroundBack(m, kd);
        return false;
    }
    if (kd.swapMessageSwitch) restoreMessageRow(m, kd);
    return true;
}

void swapOut(pc::Machine& m, KernelData& kd) {
    if (!kd.swappingActive || !kd.imageInMemory) return;
    if (kd.swapMessageSwitch) showSwapMessage(m, kd, kd.swappingOutText.view());
    installPopupHandlers(m, kd);
    exchange(m, kd, false, false);
    giveForegroundBack(m, kd);
}

}  // namespace resident
