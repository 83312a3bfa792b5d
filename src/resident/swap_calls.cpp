#include "resident/swap_internal.h"

#include "pc/dos/owner_files.h"

namespace resident::swapping {

namespace {
// Carry set means failure, and AX is then the error code; checkSwapPath tests that code.
Answer int21(pc::Machine& m, pc::Regs& r) {
    m.interrupt(0x21, r);
    return Answer{!r.cf(), r.ax()};
}
pc::Regs withName(uint8_t ah, uint8_t al, pc::Far name) {
    pc::Regs r = pc::ahRegs(ah, al);
    r.ds = name.seg;
    r.d = name.off;
    return r;
}
}  // namespace

// The distance from the start of PC memory is the linear address: 12340h gives segment 1234h. `kd`
// must therefore lie in PC memory, on a paragraph.
uint16_t kernelSegmentOf(pc::Machine& m, const KernelData& kd) {
    auto linear = uint32_t(reinterpret_cast<const uint8_t*>(&kd) - m.mem().ptr(0u));
    return uint16_t(linear >> 4);
}

Answer dosCreate(pc::Machine& m, pc::Far name, uint16_t attributes) {
    pc::Regs r = withName(0x3C, 0, name);
    r.c = attributes;
    return int21(m, r);
}

Answer dosOpen(pc::Machine& m, pc::Far name, uint8_t mode) {
    pc::Regs r = withName(0x3D, mode, name);
    return int21(m, r);
}

Answer dosClose(pc::Machine& m, uint16_t handle) {
    pc::Regs r = pc::ahRegs(0x3E);
    r.b = handle;
    return int21(m, r);
}

Answer dosRead(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count) {
    pc::Regs r = withName(0x3F, 0, buffer);
    r.b = handle;
    r.c = count;
    return int21(m, r);
}

// A full disk is no error to DOS: it reports fewer bytes written, so callers compare the value
// with `count`.
Answer dosWrite(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count) {
    pc::Regs r = withName(0x40, 0, buffer);
    r.b = handle;
    r.c = count;
    return int21(m, r);
}

Answer dosDelete(pc::Machine& m, pc::Far name) {
    pc::Regs r = withName(0x41, 0, name);
    return int21(m, r);
}

Answer dosGetAttributes(pc::Machine& m, pc::Far name) {
    pc::Regs r = withName(0x43, 0x00, name);
    Answer a = int21(m, r);
    // The attributes come back in CX; on failure the error code stays.
    if (a.ok) a.value = r.cx();
    return a;
}

Answer dosSetAttributes(pc::Machine& m, pc::Far name, uint16_t attributes) {
    pc::Regs r = withName(0x43, 0x01, name);
    r.c = attributes;
    return int21(m, r);
}

Answer dosRenameOwnerFiles(pc::Machine& m, pc::Far from, pc::Far to) {
    pc::Regs r = withName(0x56, 0, from);
    r.es = to.seg;
    r.di = to.off;
    r.c = pc::dos::ownerfile::kAttributeBit;
    return int21(m, r);
}

Answer dosRewind(pc::Machine& m, uint16_t handle) {
    pc::Regs r = pc::ahRegs(0x42, 0);
    r.b = handle;
    return int21(m, r);
}

Answer dosIoctl(pc::Machine& m, uint8_t function, uint16_t handle) {
    pc::Regs r = pc::ahRegs(0x44, function);
    r.b = handle;
    Answer a = int21(m, r);
    if (a.ok) a.value = function == 0x07 ? r.al() : r.dx();
    return a;
}

uint8_t dosCurrentDrive(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(0x19);
    m.interrupt(0x21, r);
    return r.al();
}

uint16_t dosVersion(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(0x30);
    m.interrupt(0x21, r);
    // Major and minor are swapped so that versions compare as numbers: 3.10 becomes 030Ah.
    return uint16_t(r.al() << 8 | r.ah());
}

uint64_t dosFreeBytes(pc::Machine& m, uint8_t drive) {
    pc::Regs r = pc::ahRegs(0x36);
    r.d = drive;
    m.interrupt(0x21, r);
    // FFFFh marks an invalid drive; the 0 makes tryDisk's space test fail.
    if (r.ax() == 0xFFFF) return 0;
    // The three 16-bit factors can pass 32 bits: the product is taken in 64.
    return uint64_t(r.ax()) * r.cx() * r.bx();
}

Answer ems(pc::Machine& m, pc::Regs r, pc::Regs* out) {
    m.interrupt(0x67, r);
    if (out) *out = r;
    // BX is the usual result; callers needing DX, such as the new handle, pass `out`.
    return Answer{r.ah() == 0, r.ah() == 0 ? r.bx() : uint16_t(r.ah())};
}

}  // namespace resident::swapping
