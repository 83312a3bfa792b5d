// Files and handles: open, create, read, write, seek, close, delete, rename, attributes,
// device information and date stamps.
#include <algorithm>
#include <cstring>

#include "dosapi/call.h"
#include "dosapi/dos_calls.h"
#include "pc/bytes.h"
#include "pc/dos/owner_files.h"

namespace dosapi {

using namespace detail;

namespace {
// The room must be at least 1, because room - 1 would wrap at 0. With 80 bytes, a name of 100
// characters keeps its first 79 and dst[79] gets the 0. Bytes after the 0 keep their old content.
void copyZ(char* dst, size_t room, std::string_view s) {
    size_t n = std::min(s.size(), room - 1);
    pc::copyBytes(dst, s.data(), n);
    dst[n] = 0;
}

Result handleCall(pc::Machine& m, uint8_t ah, uint8_t al, uint16_t handle) {
    pc::Regs r = pc::ahRegs(ah, al);
    r.b = handle;
    return carry(call(m, r));
}

Result nameCall(pc::Machine& m, uint8_t ah, uint8_t al, pc::Far name) {
    pc::Regs r = pc::ahRegs(ah, al);
    pointDsDx(r, name);
    return carry(call(m, r));
}

// DOS returns the number of bytes moved in AX, so a transfer that stops early with CF clear still
// counts as success here. Callers that need the full count must compare the value themselves, as
// writeAll and transferAt do.
Result transfer(pc::Machine& m, uint8_t ah, uint16_t handle, pc::Far buffer, uint16_t count) {
    pc::Regs r = pc::ahRegs(ah);
    r.b = handle;
    r.c = count;
    pointDsDx(r, buffer);
    return carry(call(m, r));
}

// Seeks to `offset` and moves `count` bytes with `move`; a short seek or transfer is `fault`.
template <class Move>
Result transferAt(pc::Machine& m, uint16_t handle, uint32_t offset, uint16_t count, uint16_t fault, Move move) {
    // The file pointer is moved for good: after a full transfer it stands at offset + count, not
    // where it was before. A seek that DOS refuses keeps its own error code instead of `fault`.
    Result s = seek(m, handle, offset);
    if (!s.ok()) return s;
    if (s.value != offset) return Result{fault, 0};
    Result r = move();
    // The short count stays in the value: asking for 512 bytes with 200 left in the file gives
    // ReadFault with value 200.
    if (r.ok() && r.value != count) return Result{fault, r.value};
    return r;
}
}  // namespace

pc::Far farOf(pc::Machine& m, const void* p) {
    // The pointer must lie inside the machine's memory, as the subtraction has no range check. The
    // offset comes out as 0 to 15, which leaves nearly a whole segment for the buffer behind it:
    // linear 0x12345 becomes 1234:0005.
    uint32_t linear = uint32_t(static_cast<const uint8_t*>(p) - m.mem().ptr(uint32_t(0)));
    return pc::Far(uint16_t(linear & 0x0F), uint16_t(linear >> 4));
}

void PathZ::set(std::string_view s) { copyZ(text, sizeof text, s); }

// The bounded length keeps a buffer without a terminating 0 from being read past its 80 bytes.
std::string_view PathZ::view() const { return std::string_view(text, strnlen(text, sizeof text)); }

pc::Far putName(pc::Machine& m, char* dst, std::string_view name) {
    copyZ(dst, sizeof(PathZ::text), name);
    return farOf(m, dst);
}

Result open(pc::Machine& m, pc::Far name, uint8_t openMode) { return nameCall(m, 0x3D, openMode, name); }

Result create(pc::Machine& m, pc::Far name, uint16_t attributes) {
    pc::Regs r = pc::ahRegs(0x3C);
    r.c = attributes;
    pointDsDx(r, name);
    return carry(call(m, r));
}

Result createLike(pc::Machine& m, pc::Far name, uint16_t source) {
    pc::Regs r = pc::ahRegs(0x3C);
    r.c = pc::dos::ownerfile::kAttributeBit | pc::dos::ownerfile::kModeOfHandleBit;
    // BX is no input of an ordinary 3Ch call; here it carries the handle that the mode bit in CX
    // refers to.
    r.b = source;
    pointDsDx(r, name);
    return carry(call(m, r));
}

Result createNew(pc::Machine& m, pc::Far name, uint16_t attributes) {
    pc::Regs r = pc::ahRegs(0x5B);
    r.c = attributes;
    pointDsDx(r, name);
    return carry(call(m, r));
}

Result read(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count) {
    return transfer(m, 0x3F, handle, buffer, count);
}

// A count of 0 is not a no-op: DOS then cuts or extends the file to the current position.
Result write(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count) {
    return transfer(m, 0x40, handle, buffer, count);
}

Result writeAll(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count) {
    Result r = write(m, handle, buffer, count);
    // DOS reports a full disk by a short count with CF clear, so the carry flag alone would miss
    // it.
    if (r.ok() && r.value < count) return Result{error::DiskFull, r.value};
    return r;
}

Result seek(pc::Machine& m, uint16_t handle, uint32_t offset, uint8_t origin) {
    pc::Regs r = pc::ahRegs(0x42, origin);
    r.b = handle;
    // The offset travels as CX:DX and the new position returns as DX:AX; 0x00012345 goes out as CX
    // = 1, DX = 0x2345.
    r.c = uint16_t(offset >> 16);
    r.d = uint16_t(offset);
    r = call(m, r);
    return carryWith(r, uint32_t(r.dx()) << 16 | r.ax());
}

// This leaves the file pointer at the end, so seek back before reading from the start.
Result seekEnd(pc::Machine& m, uint16_t handle) { return seek(m, handle, 0, 2); }

Result close(pc::Machine& m, uint16_t handle) { return handleCall(m, 0x3E, 0, handle); }

Result readAt(pc::Machine& m, uint16_t handle, uint32_t offset, pc::Far buffer, uint16_t count) {
    return transferAt(m, handle, offset, count, error::ReadFault, [&] { return read(m, handle, buffer, count); });
}

Result writeAt(pc::Machine& m, uint16_t handle, uint32_t offset, pc::Far buffer, uint16_t count) {
    return transferAt(m, handle, offset, count, error::WriteFault, [&] { return write(m, handle, buffer, count); });
}

Result remove(pc::Machine& m, pc::Far name) { return nameCall(m, 0x41, 0, name); }

Result rename(pc::Machine& m, pc::Far from, pc::Far to) {
    pc::Regs r = pc::ahRegs(0x56);
    pointDsDx(r, from);
    r.es = to.seg;
    r.di = to.off;
    return carry(call(m, r));
}

Result attributes(pc::Machine& m, pc::Far name) {
    pc::Regs r = pc::ahRegs(0x43, 0x00);
    pointDsDx(r, name);
    r = call(m, r);
    return carryWith(r, r.cx());
}

Result setAttributes(pc::Machine& m, pc::Far name, uint16_t attributes) {
    pc::Regs r = pc::ahRegs(0x43, 0x01);
    r.c = attributes;
    pointDsDx(r, name);
    return carry(call(m, r));
}

Result deviceInfo(pc::Machine& m, uint16_t handle) {
    pc::Regs r = pc::ahRegs(0x44, 0x00);
    r.b = handle;
    r = call(m, r);
    return carryWith(r, r.dx());
}

Result fileStamp(pc::Machine& m, uint16_t handle) {
    pc::Regs r = pc::ahRegs(0x57, 0x00);
    r.b = handle;
    r = call(m, r);
    // With the date in the high word, two stamps compare in time order as plain numbers.
    return carryWith(r, uint32_t(r.dx()) << 16 | r.cx());
}

Result setFileStamp(pc::Machine& m, uint16_t handle, uint16_t date, uint16_t time) {
    pc::Regs r = pc::ahRegs(0x57, 0x01);
    r.b = handle;
    r.c = time;
    r.d = date;
    return carry(call(m, r));
}

bool isConsole(pc::Machine& m, uint16_t handle) {
    Result info = deviceInfo(m, handle);
    // Bit 7 marks a character device and must be tested too, because for a disk file the low bits
    // hold the drive number.
    return info.ok() && (info.value & 0x80) && (info.value & 0x03);
}

bool exists(pc::Machine& m, pc::Far name) {
    // Any failure of the attribute call, not just a missing file, makes the answer false.
    Result a = attributes(m, name);
    return a.ok() && !(a.value & (attr::Volume | attr::Directory));
}

}  // namespace dosapi
