// Choosing the swap medium, the first swap-out, the swap path check and the release.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "pc/dos/owner_files.h"
#include "pc/memory_seal.h"
#include "resident/kernel_internal.h"
#include "resident/swap.h"
#include "resident/swap_internal.h"

namespace resident {

using namespace swapping;

namespace {

constexpr uint16_t kOwnerOnly = pc::dos::ownerfile::kAttributeBit;
// One byte is left for the terminating zero.
constexpr size_t kMaxSwapName = kSwapNameBytes - 1;

// An ASCIIZ name in the swap routines' scratch buffer, for a DOS call.
pc::Far scratchName(pc::Machine& m, KernelData& kd, std::string_view name) {
    char* buf = partOf(kd).swap.name;
    size_t n = std::min(name.size(), sizeof partOf(kd).swap.name - 1);
    std::memcpy(buf, name.data(), n);
    buf[n] = 0;
    // ResidentPart begins with KernelData, so offsets into it count from the same segment.
    return fieldFar(m, kd, offsetof(ResidentPart, swap) + offsetof(SwapLocals, name));
}

pc::Far file1Far(pc::Machine& m, KernelData& kd) { return fieldFar(m, kd, offsetof(KernelData, swapFile1)); }
pc::Far file2Far(pc::Machine& m, KernelData& kd) { return fieldFar(m, kd, offsetof(KernelData, swapFile2)); }

void storeName(char (&field)[kSwapNameBytes], std::string_view name) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name.data(), std::min(name.size(), kMaxSwapName));
}

// Rounds up to whole pages: 40000 bytes need 3 pages of 16384.
uint16_t pagesFor(uint32_t bytes) { return uint16_t((bytes + kEmsPage - 1) / kEmsPage); }

// Copies the region into the handle's pages through physical page 0.
bool copyIntoEms(pc::Machine& m, KernelData& kd) {
    // The page map is saved because another program may have its own pages in the frame; it is
    // restored at the end.
    pc::Regs r = pc::ahRegs(0x47);
    r.d = kd.emsHandle;
    if (!ems(m, r).ok) return false;
    bool ok = true;
    uint32_t region = uint32_t(regionSegment(kd)) << 4;
    kd.bytesLeft = kd.imageSize;
    for (uint16_t page = 0; kd.bytesLeft > 0; ++page) {
        pc::Regs map = pc::ahRegs(0x44, 0);
        map.b = page;
        map.d = kd.emsHandle;
        if (!ems(m, map).ok) {
            // Leaves the loop rather than the function, so that the saved page map is still
            // restored.
            ok = false;
            break;
        }
        // The last page may be filled only in part.
        uint32_t n = std::min(kEmsPage, uint32_t(kd.bytesLeft));
        std::memmove(m.mem().ptr(uint32_t(kd.emsPageFrame) << 4), m.mem().ptr(region + page * kEmsPage), n);
        kd.bytesLeft -= n;
    }
    pc::Regs restore = pc::ahRegs(0x48);
    restore.d = kd.emsHandle;
    return ems(m, restore).ok && ok;
}

// Creates swap file 1 with the swap-file attribute and writes the region into it, sealed.
bool writeFirstSwapFile(pc::Machine& m, KernelData& kd) {
    pc::memorySeals(m).keep(regionLinear(kd), pc::memorySeals(m).of(m.mem().ptr(regionLinear(kd)), kd.imageSize));
    dosSetAttributes(m, file2Far(m, kd), kOwnerOnly);
    dosSetAttributes(m, file1Far(m, kd), kOwnerOnly);
    Answer h = dosCreate(m, file1Far(m, kd), uint16_t(kd.swapFileAttribute | kOwnerOnly));
    if (!h.ok) return false;
    kd.fileHandle = h.value;
    bool ok = true;
    uint16_t seg = regionSegment(kd);
    for (kd.bytesLeft = kd.imageSize; kd.bytesLeft > 0 && ok;) {
        auto n = uint16_t(std::min<uint32_t>(kDiskPiece, uint32_t(kd.bytesLeft)));
        Answer w = dosWrite(m, kd.fileHandle, pc::Far(0, seg), n);
        ok = w.ok && w.value == n;
        kd.bytesLeft -= n;
        seg = uint16_t(seg + n / 16);
    }
    // The handle stays open: the image is read back through it (see SwapLocals::imageHandle).
    if (!ok) dosClose(m, kd.fileHandle);
    partOf(kd).swap.imageHandle = kd.fileHandle;
    return ok;
}

// The return value tells whether EMS was taken, not whether the copy worked. False leaves `result`
// alone and lets firstSwapOut try the disk; a copy that fails after the allocation returns true
// with Failed, and the disk is not tried.
bool tryEms(pc::Machine& m, KernelData& kd, bool useEms, SwapOutResult& result) {
    if (!emsUsable(m, kd, kd.blockSize, useEms)) return false;
    pc::Regs out;
    if (!ems(m, pc::ahRegs(0x41), &out).ok || out.bx() == 0) return false;
    kd.emsPageFrame = out.bx();
    pc::Regs alloc = pc::ahRegs(0x43);
    alloc.b = pagesFor(kd.imageSize);
    if (!ems(m, alloc, &out).ok) return false;
    kd.emsPages = alloc.bx();
    kd.emsHandle = out.dx();
    // Set before the copy, as the pages are already allocated and releaseMedium frees them by this
    // flag.
    kd.emsMode = 1;
    kd.kernelFlags |= kFlagEmsMode;
    result = copyIntoEms(m, kd) ? SwapOutResult::Done : SwapOutResult::Failed;
    return true;
}

SwapOutResult tryDisk(pc::Machine& m, KernelData& kd, std::string_view file1, std::string_view file2) {
    auto fits = [](std::string_view n) { return !n.empty() && n.size() <= kMaxSwapName; };
    if (!fits(file1) || !fits(file2)) return SwapOutResult::NoMedium;
    storeName(kd.swapFile1, file1);
    storeName(kd.swapFile2, file2);
    uint8_t drive = file1.size() > 1 && file1[1] == ':'
                        ? uint8_t(std::toupper(static_cast<unsigned char>(file1[0])) - 'A' + 1)
                        : uint8_t(dosCurrentDrive(m) + 1);
    // Both files exist at once during an exchange: twice the image must fit, strictly.
    if (!(2 * uint64_t(kd.imageSize) < dosFreeBytes(m, drive))) return SwapOutResult::NoMedium;
    if (pc::dos::ownerfile::holdDirectory(m, file1) != pc::dos::ownerfile::Refusal::None)
        return SwapOutResult::NoMedium;
    kd.diskMode = 1;
    if (writeFirstSwapFile(m, kd)) return SwapOutResult::Done;
    kd.swapErrorCode = kSwapFileFailed;
    return SwapOutResult::Failed;
}

}  // namespace

// The comparison keeps a small block from going below zero: 100 paragraphs beyond the kept ones
// give 1600 bytes, none give 0.
uint32_t imageSizeOf(uint16_t blockParagraphs) {
    return blockParagraphs > kKeptParagraphs ? uint32_t(blockParagraphs - kKeptParagraphs) * 16 : 0;
}

bool emsDriverPresent(pc::Machine& m, KernelData& kd) {
    pc::Far v = m.vector(0x67);
    // A vector that points at an IRET (CFh) is only a stub.
    if (v.isNull() || m.mem().read8(v) == 0xCF) return false;
    Answer h = dosOpen(m, scratchName(m, kd, "EMMXXXX0"), 0x02);
    if (!h.ok) return false;
    Answer info = dosIoctl(m, 0x00, h.value);
    // Bit 7 marks a character device; an ordinary file of that name does not have it.
    bool ok = info.ok && (info.value & 0x0080);
    if (ok) {
        Answer ready = dosIoctl(m, 0x07, h.value);
        ok = ready.ok && ready.value != 0;
    }
    // Function 0Ah needs DOS 3.10, and bit 15 of its answer marks a handle on a remote device.
    if (ok && dosVersion(m) >= 0x030A) {
        Answer local = dosIoctl(m, 0x0A, h.value);
        ok = local.ok && !(local.value & 0x8000);
    }
    dosClose(m, h.value);
    return ok;
}

bool emsUsable(pc::Machine& m, KernelData& kd, uint16_t blockParagraphs, bool useEms) {
    if (!useEms || !emsDriverPresent(m, kd)) return false;
    pc::Regs out;
    if (!ems(m, pc::ahRegs(0x41), &out).ok || out.bx() == 0) return false;
    if (!ems(m, pc::ahRegs(0x42), &out).ok) return false;
    // These pages are free but not reserved, so tryEms must still check its own allocation.
    return out.bx() >= pagesFor(imageSizeOf(blockParagraphs));
}

SwapOutResult firstSwapOut(pc::Machine& m, KernelData& kd, bool useEms, std::string_view file1,
                           std::string_view file2) {
    kd.imageSize = imageSizeOf(kd.blockSize);
    if (kd.imageSize == 0) return SwapOutResult::NoMedium;
    kd.swapErrorCode = kSwapOk;
    SwapOutResult result = SwapOutResult::NoMedium;
    if (!tryEms(m, kd, useEms, result)) result = tryDisk(m, kd, file1, file2);
    if (result != SwapOutResult::Done) return result;
    // Set only once the image is out, since swapIn acts on these flags. The vector table saved
    // here is the program's own, which the first swapIn exchanges with the foreground's.
    kd.swappingActive = 1;
    kd.imageSaved = 1;
    kd.imageInMemory = 0;
    m.mem().copyOut(0, kd.savedVectorTable, sizeof kd.savedVectorTable);
    return result;
}

SwapPathCheck checkSwapPath(pc::Machine& m, KernelData& kd, std::string_view file1) {
    using pc::dos::ownerfile::Refusal;
    switch (pc::dos::ownerfile::holdDirectory(m, file1)) {
    case Refusal::None: break;
    case Refusal::Unreachable: return SwapPathCheck::CannotCreate;
    case Refusal::SharedDirectory: return SwapPathCheck::SharedDirectory;
    case Refusal::ForeignDirectory: return SwapPathCheck::ForeignDirectory;
    case Refusal::ForeignFile: return SwapPathCheck::ForeignFile;
    case Refusal::InUse: return SwapPathCheck::InUse;
    }
    Answer h = dosCreate(m, scratchName(m, kd, file1), kOwnerOnly);
    SwapPathCheck result = h.ok           ? (dosClose(m, h.value).ok ? SwapPathCheck::Ok : SwapPathCheck::CloseFailed)
                           : h.value == 5 ? SwapPathCheck::Ok
                                          : SwapPathCheck::CannotCreate;
    if (result != SwapPathCheck::Ok) releaseSwapPath(m, file1);
    return result;
}

void releaseSwapPath(pc::Machine& m, std::string_view file1) { pc::dos::ownerfile::releaseDirectory(m, file1); }

bool swapFile1Present(pc::Machine& m, KernelData& kd) {
    return !kd.diskMode || dosGetAttributes(m, file1Far(m, kd)).ok;
}

std::optional<uint16_t> heldSwapHandle(KernelData& kd) {
    if (!kd.swappingActive || !kd.diskMode) return std::nullopt;
    return partOf(kd).swap.imageHandle;
}

void releaseMedium(pc::Machine& m, KernelData& kd) {
    if (kd.emsMode) {
        pc::Regs r = pc::ahRegs(0x45);
        r.d = kd.emsHandle;
        ems(m, r);
    } else if (kd.diskMode) {
        // The handle is the resident program's, whatever program is current now.
        uint16_t current = detail::switchPsp(m, kd, kd.programPsp);
        dosClose(m, partOf(kd).swap.imageHandle);
        detail::switchPsp(m, kd, current);
        for (pc::Far name : {file1Far(m, kd), file2Far(m, kd)}) {
            dosSetAttributes(m, name, kOwnerOnly);
            dosDelete(m, name);
        }
        pc::memorySeals(m).drop(regionLinear(kd));
        releaseSwapPath(m, kd.swapFile1);
    }
    kd.swappingActive = 0;
    kd.emsMode = kd.diskMode = 0;
    kd.kernelFlags &= uint16_t(~kFlagEmsMode);
}

}  // namespace resident
