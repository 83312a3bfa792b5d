// Internal to the swap routines: where the kernel's bytes are, and the interrupt calls the
// routines make (INT 21h, 67h, 10h), each an answer value with the carry or status folded in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/machine.h"
#include "resident/resident_part.h"

namespace resident::swapping {

constexpr uint16_t kDiskPiece = 32768;
constexpr uint32_t kEmsPage = 16384;

inline ResidentPart& partOf(KernelData& kd) { return reinterpret_cast<ResidentPart&>(kd); }
// The segment KernelData starts (KernelData is paragraph aligned at the kernel segment).
uint16_t kernelSegmentOf(pc::Machine& m, const KernelData& kd);
// A field of KernelData as a far address, e.g. a swap file name for DS:DX.
inline pc::Far fieldFar(pc::Machine& m, const KernelData& kd, size_t offset) {
    return pc::Far(uint16_t(offset), kernelSegmentOf(m, kd));
}
inline uint16_t regionSegment(const KernelData& kd) { return uint16_t(kd.programPsp + kKeptParagraphs); }
// The region's first byte as a linear address; also the name its seal is kept under.
inline uint32_t regionLinear(const KernelData& kd) { return uint32_t(regionSegment(kd)) << 4; }

struct Answer {
    bool ok = false;
    uint16_t value = 0;  // AX on success, the error code on failure
};

// INT 21h.
Answer dosCreate(pc::Machine& m, pc::Far name, uint16_t attributes);               // 3Ch -> handle
Answer dosOpen(pc::Machine& m, pc::Far name, uint8_t mode);                        // 3Dh -> handle
Answer dosClose(pc::Machine& m, uint16_t handle);                                  // 3Eh
Answer dosRead(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count);   // 3Fh -> bytes
Answer dosWrite(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count);  // 40h -> bytes
Answer dosDelete(pc::Machine& m, pc::Far name);                                    // 41h
Answer dosGetAttributes(pc::Machine& m, pc::Far name);                             // 4300h -> CX
Answer dosSetAttributes(pc::Machine& m, pc::Far name, uint16_t attributes);        // 4301h
Answer dosRenameOwnerFiles(pc::Machine& m, pc::Far from, pc::Far to);              // 56h, replacing
Answer dosRewind(pc::Machine& m, uint16_t handle);                                 // 4200h to 0
Answer dosIoctl(pc::Machine& m, uint8_t function, uint16_t handle);                // 44h -> DX (AL for 07h)
uint8_t dosCurrentDrive(pc::Machine& m);                                           // 19h, 0 = A:
uint16_t dosVersion(pc::Machine& m);                                               // 30h, major in high byte
// 36h for drive (1 = A:): free bytes as a 64-bit product; nullopt-like 0 for a bad drive.
uint64_t dosFreeBytes(pc::Machine& m, uint8_t drive);

// INT 67h: ok when AH is 0.
Answer ems(pc::Machine& m, pc::Regs r, pc::Regs* out = nullptr);

}  // namespace resident::swapping
