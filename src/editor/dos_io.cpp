/*
 * Wraps DOS file services as functions that load registers, raise INT 21h and turn the outcome
 * into a `Result`. Names and buffers must already lie in the PC's memory: `putName` copies a host
 * string there, and `farOf` turns a host pointer into the segment and offset DOS expects. Handles
 * from `open` and `create` are passed on to the calls that work on an open file. The helpers that
 * ask about names and handles are built on the same calls.
 */
#include "editor/dos_io.h"

#include <algorithm>
#include <cstring>

#include "pc/machine.h"

namespace editor::dosio {

namespace {
Result call(pc::Machine& m, pc::Regs& r) {
    m.interrupt(0x21, r);
    // DOS sets the carry flag on failure, and AX then holds the error code instead of a result.
    return Result{!r.cf(), r.ax()};
}
pc::Regs withName(uint16_t ax, pc::Far name) {
    // DS:DX carries the file name in most calls, but the buffer in `read` and `write`.
    pc::Regs r;
    r.a = ax;
    r.ds = name.seg;
    r.d = name.off;
    return r;
}
}  // namespace

pc::Far farOf(pc::Machine& m, const void* p) {
    // The offset is kept below 16, so linear 0x12345 becomes 1234:0005 and a long buffer has
    // nearly a whole segment ahead of it. The pointer must lie inside the machine's memory.
    auto linear = uint32_t(static_cast<const uint8_t*>(p) - m.mem().ptr(uint32_t(0)));
    return pc::Far(uint16_t(linear & 0xF), uint16_t(linear >> 4));
}

pc::Far putName(pc::Machine& m, char* dst, std::string_view name) {
    // Longer names are cut to 79 characters, leaving the last of the 80 bytes for the zero.
    size_t n = std::min<size_t>(name.size(), 79);
    std::memcpy(dst, name.data(), n);
    dst[n] = 0;
    return farOf(m, dst);
}

Result open(pc::Machine& m, pc::Far name, uint8_t mode) {
    pc::Regs r = withName(uint16_t(0x3D00 | mode), name);
    return call(m, r);
}

Result create(pc::Machine& m, pc::Far name) {
    pc::Regs r = withName(0x3C00, name);
    // CX holds the new file's attributes; 0 makes it an ordinary file.
    r.c = 0;
    return call(m, r);
}

Result read(pc::Machine& m, uint16_t handle, pc::Far buf, uint16_t count) {
    pc::Regs r = withName(0x3F00, buf);
    r.b = handle;
    r.c = count;
    return call(m, r);
}

Result write(pc::Machine& m, uint16_t handle, pc::Far buf, uint16_t count) {
    pc::Regs r = withName(0x4000, buf);
    r.b = handle;
    r.c = count;
    Result res = call(m, r);
    // DOS reports a short write as success, with the smaller count in AX. It is made a failure
    // here so that callers need only test `ok`.
    if (res.ok && res.value < count) return Result{false, kDiskFull};
    return res;
}

Result close(pc::Machine& m, uint16_t handle) {
    pc::Regs r;
    r.a = 0x3E00;
    r.b = handle;
    return call(m, r);
}

Result remove(pc::Machine& m, pc::Far name) {
    pc::Regs r = withName(0x4100, name);
    return call(m, r);
}

Result rename(pc::Machine& m, pc::Far from, pc::Far to) {
    pc::Regs r = withName(0x5600, from);
    // The old name is in DS:DX and the new one goes in ES:DI.
    r.es = to.seg;
    r.di = to.off;
    return call(m, r);
}

Result attributes(pc::Machine& m, pc::Far name) {
    pc::Regs r = withName(0x4300, name);
    Result res = call(m, r);
    // This call delivers its answer in CX, so it replaces AX in the result; on failure the error
    // code stays.
    if (res.ok) res.value = r.cx();
    return res;
}

Result deviceInfo(pc::Machine& m, uint16_t handle) {
    pc::Regs r;
    r.a = 0x4400;
    r.b = handle;
    Result res = call(m, r);
    if (res.ok) res.value = r.dx();
    return res;
}

std::string listedName(pc::Machine& m, pc::Far name, uint8_t* dta) {
    pc::Regs get;
    get.a = 0x2F00;
    m.interrupt(0x21, get);
    // The program's own DTA is remembered because find first writes its answer to whichever DTA is
    // current.
    pc::Far own(get.bx(), get.es);
    pc::Far ours = farOf(m, dta);
    pc::Regs set;
    set.a = 0x1A00;
    set.ds = ours.seg;
    set.d = ours.off;
    m.interrupt(0x21, set);
    pc::Regs find = withName(0x4E00, name);
    find.c = 0x07;  // hidden, system and read-only files too
    Result r = call(m, find);
    std::string out;
    // The name found starts at offset 0x1E of the DTA. It is copied out before the old DTA is put
    // back, which happens after a failed search too.
    if (r.ok) out = m.mem().readString(ours + 0x1E);
    set.ds = own.seg;
    set.d = own.off;
    m.interrupt(0x21, set);
    return out;
}

bool isConsole(pc::Machine& m, uint16_t handle) {
    Result info = deviceInfo(m, handle);
    // Bit 7 marks a device rather than a file; bits 0 and 1 mark standard input and output.
    return info.ok && (info.value & 0x80) && (info.value & 0x03);
}

bool exists(pc::Machine& m, pc::Far name) {
    Result a = attributes(m, name);
    return a.ok && !(a.value & (attr::Volume | attr::Directory));
}

std::string_view errorText(uint16_t code) {
    switch (code) {
    case 0x02: return "file not found";
    case 0x03: return "path not found";
    case 0x04: return "too many open files";
    case 0x05: return "access denied";
    case 0x06: return "invalid handle";
    case 0x0F: return "invalid drive";
    case 0x13: return "disk write-protected";
    case 0x15: return "drive not ready";
    case 0x1C: return "printer out of paper";
    case 0x1D: return "write fault";
    case 0x1E: return "read fault";
    case 0x1F: return "general failure";
    case 0x20: return "sharing violation";
    case kDiskFull: return "disk full";
    case 0x50: return "file exists";
    case 0x53: return "fail on INT 24h";
    default: return "DOS error";
    }
}

}  // namespace editor::dosio
