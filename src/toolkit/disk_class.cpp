/*
 * Classifies a drive by asking DOS a series of questions, each asked only from the DOS version on
 * that the code sets for it. diskClass() turns drive 0 into a real number, sorts out missing,
 * substituted and remote drives, then learns whether the medium is removable. From DOS 3.20 on,
 * byParameters() refines that answer from the device parameters; when they can't be had, the plain
 * removable or fixed answer stands.
 */
#include "toolkit/disk_class.h"

#include "dosapi/dos_calls.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kSubstituted = 0x8000;  // 4409h DX bits
constexpr uint16_t kRemote = 0x1000;

// Device parameters live in PC memory for the call: a short-lived heap block.
struct ParamsBlock : pc::ImageObject {
    dosapi::DeviceParams p;
};

DiskClass disketteKind(const dosapi::DeviceParams& p) {
    switch (p.deviceType) {
    case 0x00: return DiskClass::Diskette360;
    case 0x01: return DiskClass::Diskette1200;
    case 0x02: return DiskClass::Diskette720;
    case 0x07:  // "other" drives: 3.5" high density reports 18 sectors a track
        return p.sectorsPerTrack == 18 ? DiskClass::Diskette1440 : DiskClass::OtherDiskette;
    default: return DiskClass::OtherDiskette;
    }
}

// Removable or fixed from 440Dh when 4408h is not available.
DiskClass byParameters(pc::Machine& m, uint8_t drive, bool removable) {
    ParamsBlock* b = make<ParamsBlock>(m);
    // Without heap space the caller's removable or fixed answer is still usable, only less exact.
    if (!b) return removable ? DiskClass::OtherDiskette : DiskClass::Fixed;
    b->p = dosapi::DeviceParams{};
    dosapi::Result r = dosapi::ioctlDeviceParameters(m, drive, dosapi::farOf(m, &b->p));
    // Copied out first, because the block is freed before the result is examined.
    dosapi::DeviceParams p = b->p;
    delete b;
    if (!r.ok()) {
        if (r.error == kInvalidDrive) return DiskClass::Invalid;
        return removable ? DiskClass::OtherDiskette : DiskClass::Fixed;
    }
    if (removable) return disketteKind(p);
    return p.fats == 1 ? DiskClass::Ram : DiskClass::Fixed;
}
}  // namespace

DiskClass diskClass(pc::Machine& m, uint8_t drive) {
    // DOS counts the current drive from 0 but the calls below count from 1: C: comes back as 2 and
    // becomes 3.
    if (drive == 0) drive = uint8_t(dosapi::currentDrive(m) + 1);
    dosapi::Version v = dosapi::version(m);
    if (!v.atLeast(3, 0)) {
        // Only the free-space call tells whether the drive exists.
        return dosapi::freeSpace(m, drive).ax() == 0xFFFF ? DiskClass::Invalid : DiskClass::Unrecognised;
    }
    if (v.atLeast(3, 10)) {
        dosapi::Result a = dosapi::ioctlDriveAttributes(m, drive);
        // Only an invalid drive settles the matter here; after any other error the 4408h test
        // decides.
        if (a.error == kInvalidDrive) return DiskClass::Invalid;
        if (a.ok() && (a.value & kSubstituted)) return DiskClass::Substituted;
        if (a.ok() && (a.value & kRemote)) return DiskClass::Unrecognised;
    }
    dosapi::Result f = dosapi::ioctlFixed(m, drive);
    if (f.error == kInvalidDrive) return DiskClass::Invalid;
    if (!f.ok()) return DiskClass::Unrecognised;
    bool removable = f.value == 0;
    if (!v.atLeast(3, 20)) return removable ? DiskClass::OtherDiskette : DiskClass::Fixed;
    return byParameters(m, drive, removable);
}

}  // namespace toolkit
