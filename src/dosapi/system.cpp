// Finding files, drives and directories, and the system: version, PSP, date.
#include <cstddef>

#include "dosapi/call.h"
#include "dosapi/dos_calls.h"

namespace dosapi {

using namespace detail;

pc::Far dta(pc::Machine& m) {
    pc::Regs r = call(m, pc::ahRegs(0x2F));
    return pc::Far(r.bx(), r.es);
}

void setDta(pc::Machine& m, pc::Far d) {
    pc::Regs r = pc::ahRegs(0x1A);
    pointDsDx(r, d);
    call(m, r);
}

Result findFirst(pc::Machine& m, pc::Far pattern, uint16_t attributes) {
    pc::Regs r = pc::ahRegs(0x4E);
    r.c = attributes;
    pointDsDx(r, pattern);
    return carry(call(m, r));
}

// DOS continues from the search state that findFirst left in the DTA, so the same DTA must be set
// and its reserved bytes untouched between the calls.
Result findNext(pc::Machine& m) { return carry(call(m, pc::ahRegs(0x4F))); }

std::string listedName(pc::Machine& m, pc::Far name, void* findBuffer) {
    // The old address must be fetched before setDta replaces it. Searching through a separate
    // buffer also leaves a search the program has under way in its own DTA undisturbed.
    pc::Far own = dta(m);
    pc::Far find = farOf(m, findBuffer);
    setDta(m, find);
    Result r = findFirst(m, name, attr::ReadOnly | attr::Hidden | attr::System);
    std::string out;
    // The name is read only after a match, since a failed search leaves no valid entry in the
    // buffer. The DTA is then restored on both paths.
    if (r.ok()) out = m.mem().readString(find + uint16_t(offsetof(FindData, name)));
    setDta(m, own);
    return out;
}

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

// Drives count from 0 = default and 1 = A: here, unlike currentDrive and selectDrive, where 0 is
// A:.
pc::Regs freeSpace(pc::Machine& m, uint8_t drive) {
    pc::Regs r = pc::ahRegs(0x36);
    r.d = drive;
    return call(m, r);
}

Result freeBytes(pc::Machine& m, uint8_t drive) {
    pc::Regs r = freeSpace(m, drive);
    // This service signals a bad drive through AX and not through CF, so carry would not catch it.
    // Otherwise 4 sectors of 512 bytes with 1000 free clusters give 2048000.
    if (r.ax() == 0xFFFF) return Result{error::InvalidDrive, 0};
    return Result{0, uint32_t(r.ax()) * r.bx() * r.cx()};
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
    return carryWith(r, r.dx());
}

// The buffer needs room for a whole DeviceParams. Its first byte is also input, choosing between
// the default and the current BIOS parameter block, so set it before the call.
Result ioctlDeviceParameters(pc::Machine& m, uint8_t drive, pc::Far params) {
    pc::Regs r = pc::ahRegs(0x44, 0x0D);
    r.b = drive;
    r.c = 0x0860;
    pointDsDx(r, params);
    return carry(call(m, r));
}

Version version(pc::Machine& m) {
    pc::Regs r = call(m, pc::ahRegs(0x30));
    // The minor number is in hundredths: DOS 3.30 gives 3 and 30, so a test for it is atLeast(3,
    // 30).
    return Version{r.al(), r.ah()};
}

pc::Segment currentPsp(pc::Machine& m) { return pc::Segment(call(m, pc::ahRegs(0x62)).bx()); }

std::optional<std::string> environmentValue(pc::Machine& m, std::string_view name) {
    constexpr uint32_t kEnvironmentWord = 0x2C, kMaxEnvironment = 32768;
    uint16_t env = m.mem().read16(pc::Far(uint16_t(kEnvironmentWord), currentPsp(m).value));
    if (!env) return std::nullopt;
    uint32_t base = uint32_t(env) << 4;
    // Read up to the block's 32 KB limit; memory past the top wraps as on a PC.
    auto byte = [&](uint32_t i) { return *m.mem().ptr(base + i); };
    uint32_t at = 0;
    // Entries are NAME=value strings, each ended by a 0, and an empty entry ends the block. The
    // limit stops the walk when that end is missing.
    while (at < kMaxEnvironment && byte(at)) {
        std::string entry;
        for (; at < kMaxEnvironment && byte(at); ++at) entry += char(byte(at));
        // Steps over the entry's 0; without it the loop would take that byte for the end of the
        // block.
        ++at;
        // The size test comes first so that the index is valid, and the '=' test keeps PATH from
        // matching PATHX=1. Case matters, and a variable set to nothing gives an empty string, not
        // nullopt.
        if (entry.size() > name.size() && entry[name.size()] == '=' && entry.compare(0, name.size(), name) == 0)
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

void terminate(pc::Machine& m, uint8_t code) { call(m, pc::ahRegs(0x4C, code)); }

Date today(pc::Machine& m) {
    pc::Regs r = call(m, pc::ahRegs(0x2A));
    return Date{r.cx(), r.dh(), r.dl()};
}

// Code 0 also falls to the default text, so ask only after a call has failed.
std::string_view errorText(uint16_t code) {
    switch (code) {
    case 0x02: return "file not found";
    case 0x03: return "path not found";
    case 0x04: return "too many open files";
    case error::AccessDenied: return "access denied";
    case 0x06: return "invalid handle";
    case error::InvalidDrive: return "invalid drive";
    case 0x13: return "disk write-protected";
    case 0x15: return "drive not ready";
    case 0x1C: return "printer out of paper";
    case error::WriteFault: return "write fault";
    case error::ReadFault: return "read fault";
    case 0x1F: return "general failure";
    case 0x20: return "sharing violation";
    case error::DiskFull: return "disk full";
    case 0x50: return "file exists";
    case 0x53: return "fail on INT 24h";
    default: return "DOS error";
    }
}

}  // namespace dosapi
