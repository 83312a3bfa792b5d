/*
 * Wraps DOS INT 21h services as small functions that load a register set, pass it through call()
 * and hand back the answer. Where the answer is AX or an error code, carry() turns the carry flag
 * and AX into a Result; services that answer in other registers are unpacked on the spot. Names
 * and buffers travel as far pointers into PC memory, which farOf() builds from host pointers.
 * readAt() and writeAt() join a seek to a transfer and treat a partial transfer as an error.
 */
#include "toolkit/dos_calls.h"

#include <algorithm>
#include <cstring>

namespace toolkit::dos {

namespace {
constexpr uint16_t kReadFault = 30;

// CF goes in set: a vector that reaches no DOS (an IRET) reads as a failure.
pc::Regs call(pc::Machine& m, pc::Regs r) {
    r.setCf(true);
    m.interrupt(0x21, r);
    return r;
}

// A failure with AX zero becomes error 1, since error 0 in a Result stands for success.
Result carry(const pc::Regs& r) {
    if (r.cf()) return Result{uint16_t(r.ax() ? r.ax() : 1), 0};
    return Result{0, r.ax()};
}

void pointDsDx(pc::Regs& r, pc::Far f) {
    r.ds = f.seg;
    r.d = f.off;
}
}  // namespace

// p must point into the machine's own memory. The offset is kept to 0..15 and the rest goes into
// the segment: linear 12345h gives 1234h:0005h.
pc::Far farOf(pc::Machine& m, const void* p) {
    uint32_t linear = uint32_t(static_cast<const uint8_t*>(p) - m.mem().ptr(uint32_t(0)));
    return pc::Far(uint16_t(linear & 0x0F), uint16_t(linear >> 4));
}

void PathZ::set(std::string_view s) {
    size_t n = std::min(s.size(), sizeof text - 1);
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}

std::string_view PathZ::view() const { return std::string_view(text, strnlen(text, sizeof text)); }

Version version(pc::Machine& m) {
    pc::Regs r = call(m, pc::ahRegs(0x30));
    return Version{r.al(), r.ah()};
}

Result open(pc::Machine& m, pc::Far name, uint8_t openMode) {
    pc::Regs r = pc::ahRegs(0x3D, openMode);
    pointDsDx(r, name);
    return carry(call(m, r));
}

Result read(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count) {
    pc::Regs r = pc::ahRegs(0x3F);
    r.b = handle;
    r.c = count;
    pointDsDx(r, buffer);
    return carry(call(m, r));
}

// CX:DX carries the offset, so 12345h goes out as 0001h:2345h. The new position returns in DX:AX,
// which carry() can't deliver because it keeps AX alone.
Result seek(pc::Machine& m, uint16_t handle, uint32_t offset, uint8_t origin) {
    pc::Regs r = pc::ahRegs(0x42, origin);
    r.b = handle;
    r.c = uint16_t(offset >> 16);
    r.d = uint16_t(offset);
    r = call(m, r);
    if (r.cf()) return carry(r);
    return Result{0, uint32_t(r.dx()) << 16 | r.ax()};
}

Result seekEnd(pc::Machine& m, uint16_t handle) { return seek(m, handle, 0, 2); }

Result close(pc::Machine& m, uint16_t handle) {
    pc::Regs r = pc::ahRegs(0x3E);
    r.b = handle;
    return carry(call(m, r));
}

// DOS reports a read that meets the end of the file as success with a smaller count. Here that
// becomes a read fault, with the count actually read left in value.
Result readAt(pc::Machine& m, uint16_t handle, uint32_t offset, pc::Far buffer, uint16_t count) {
    Result s = seek(m, handle, offset);
    if (!s.ok()) return s;
    if (s.value != offset) return Result{kReadFault, 0};
    Result r = read(m, handle, buffer, count);
    if (r.ok() && r.value != count) return Result{kReadFault, r.value};
    return r;
}

pc::Far dta(pc::Machine& m) {
    pc::Regs r = call(m, pc::ahRegs(0x2F));
    return pc::Far(r.bx(), r.es);
}

void setDta(pc::Machine& m, pc::Far d) {
    pc::Regs r = pc::ahRegs(0x1A);
    pointDsDx(r, d);
    call(m, r);
}

// DOS keeps the search state in the current DTA, so that area must stay set and untouched until
// the last findNext().
Result findFirst(pc::Machine& m, pc::Far spec, uint16_t attributes) {
    pc::Regs r = pc::ahRegs(0x4E);
    r.c = attributes;
    pointDsDx(r, spec);
    return carry(call(m, r));
}

Result findNext(pc::Machine& m) { return carry(call(m, pc::ahRegs(0x4F))); }

// 0 = A: here and in selectDrive(), while the free-space, directory and IOCTL calls count from 1
// and take 0 as the current drive.
uint8_t currentDrive(pc::Machine& m) { return call(m, pc::ahRegs(0x19)).al(); }

uint8_t selectDrive(pc::Machine& m, uint8_t drive) {
    pc::Regs r = pc::ahRegs(0x0E);
    r.d = drive;
    return call(m, r).al();
}

Result currentDirectory(pc::Machine& m, uint8_t drive, pc::Far buffer64) {
    pc::Regs r = pc::ahRegs(0x47);
    r.d = drive;
    r.ds = buffer64.seg;
    r.si = buffer64.off;
    return carry(call(m, r));
}

Result changeDirectory(pc::Machine& m, pc::Far path) {
    pc::Regs r = pc::ahRegs(0x3B);
    pointDsDx(r, path);
    return carry(call(m, r));
}

// The raw registers go back because function 36h spreads its answer over four of them and signals
// a bad drive with AX = FFFFh, not with carry.
pc::Regs freeSpace(pc::Machine& m, uint8_t drive) {
    pc::Regs r = pc::ahRegs(0x36);
    r.d = drive;
    return call(m, r);
}

Result ioctlFixed(pc::Machine& m, uint8_t drive) {
    pc::Regs r = pc::ahRegs(0x44, 0x08);
    r.b = drive;
    return carry(call(m, r));
}

Result ioctlDriveAttributes(pc::Machine& m, uint8_t drive) {
    pc::Regs r = pc::ahRegs(0x44, 0x09);
    r.b = drive;
    r = call(m, r);
    if (r.cf()) return carry(r);
    return Result{0, r.dx()};
}

Result ioctlDeviceParameters(pc::Machine& m, uint8_t drive, pc::Far params) {
    pc::Regs r = pc::ahRegs(0x44, 0x0D);
    r.b = drive;
    r.c = 0x0860;
    pointDsDx(r, params);
    return carry(call(m, r));
}

pc::Segment currentPsp(pc::Machine& m) { return pc::Segment(call(m, pc::ahRegs(0x62)).bx()); }

Result write(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count) {
    pc::Regs r = pc::ahRegs(0x40);
    r.b = handle;
    r.c = count;
    pointDsDx(r, buffer);
    return carry(call(m, r));
}

// A full disk makes DOS write fewer bytes without setting carry, hence the count check. A count of
// 0 is not idle: DOS then sets the file's length to the current position.
Result writeAt(pc::Machine& m, uint16_t handle, uint32_t offset, pc::Far buffer, uint16_t count) {
    constexpr uint16_t kWriteFault = 29;
    Result s = seek(m, handle, offset);
    if (!s.ok()) return s;
    if (s.value != offset) return Result{kWriteFault, 0};
    Result w = write(m, handle, buffer, count);
    if (w.ok() && w.value != count) return Result{kWriteFault, w.value};
    return w;
}

// The date is in the high word and the time in the low word; setFileStamp() takes the two halves
// separately, date first.
Result fileStamp(pc::Machine& m, uint16_t handle) {
    pc::Regs r = pc::ahRegs(0x57, 0x00);
    r.b = handle;
    r = call(m, r);
    if (r.cf()) return carry(r);
    return Result{0, uint32_t(r.dx()) << 16 | r.cx()};
}

Result setFileStamp(pc::Machine& m, uint16_t handle, uint16_t date, uint16_t time) {
    pc::Regs r = pc::ahRegs(0x57, 0x01);
    r.b = handle;
    r.c = time;
    r.d = date;
    return carry(call(m, r));
}

Date today(pc::Machine& m) {
    pc::Regs r = call(m, pc::ahRegs(0x2A));
    return Date{r.cx(), r.dh(), r.dl()};
}

}  // namespace toolkit::dos
