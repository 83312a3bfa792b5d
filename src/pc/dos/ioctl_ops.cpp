/*
 * Answers IOCTL queries by looking up an open file or a drive and deriving the reply from its
 * state. Handle calls start at openFileOf and then split between character devices, which have
 * their own status routines, and disk files, which are judged from their flags and host
 * descriptor. Drive calls go through driveOf, where a null result becomes InvalidDrive. Device
 * parameters come from the format table for diskettes, while for fixed disks a geometry is made up
 * from the free-space figures.
 */
#include "pc/dos/ioctl_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos/devices.h"
#include "pc/dos/directory_ops.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/handle_ops.h"

namespace pc::dos {

namespace {
constexpr uint16_t kNotWritten = 0x0040;
constexpr uint16_t kKeepDate = 0x4000;
constexpr uint16_t kRawMode = 0x0020;

const Drive* driveOf(Machine& m, uint8_t drive) {
    // Guest drive numbers are 1-based with 0 for the current drive, while Drives counts from 0: 3
    // becomes index 2, and 0 takes the current index as it is.
    Drives& drives = dosFiles(m).drives;
    return drives.get(drive == 0 ? drives.current() : drive - 1);
}

Bpb fixedBpb(const FreeSpace& s) {
    Bpb b{};
    b.bytesPerSector = 512;
    b.sectorsPerCluster = uint8_t(s.sectorsPerCluster);
    b.reservedSectors = 1;
    b.fats = 2;
    b.rootEntries = 512;
    uint32_t sectors = uint32_t(s.totalClusters) * s.sectorsPerCluster;
    // The 16-bit field can count at most 65535 sectors. With 65000 clusters of 64 sectors the
    // total is 4160000, so this field becomes 0 and bigTotalSectors holds the count.
    b.totalSectors = sectors > 0xFFFF ? 0 : uint16_t(sectors);
    b.bigTotalSectors = sectors > 0xFFFF ? sectors : 0;
    b.media = 0xF8;
    // Each cluster takes two bytes in the FAT, rounded up to whole sectors: 65000 clusters need
    // 130000 bytes, hence 254 sectors.
    b.sectorsPerFat = uint16_t((uint32_t(s.totalClusters) * 2 + 511) / 512);
    b.sectorsPerTrack = 63;
    b.heads = 255;
    b.hiddenSectors = 63;
    return b;
}

Bpb disketteBpb(const DisketteFormat& f) {
    Bpb b{};
    b.bytesPerSector = 512;
    b.sectorsPerCluster = f.sectorsPerCluster;
    b.reservedSectors = 1;
    b.fats = 2;
    b.rootEntries = f.rootEntries;
    b.totalSectors = f.totalSectors;
    b.media = f.media;
    b.sectorsPerFat = f.sectorsPerFat;
    b.sectorsPerTrack = f.sectorsPerTrack;
    b.heads = f.heads;
    return b;
}
}  // namespace

Result<uint16_t> deviceInformation(Machine& m, uint16_t handle) {
    using R = Result<uint16_t>;
    OpenFile* f = openFileOf(m, handle);
    if (!f) return R::failure(Error::InvalidHandle);
    if (f->device) return R::of(deviceInfo(*f->device, f->raw));
    // The low six bits hold the drive index. A file on drive index 2 that has not been written
    // gives 0042h.
    uint16_t info = uint16_t(f->drive & 0x3F);
    if (!f->written) info |= kNotWritten;
    if (f->stampSet) info |= kKeepDate;
    return R::of(info);
}

Error setDeviceInformation(Machine& m, uint16_t handle, uint16_t info) {
    OpenFile* f = openFileOf(m, handle);
    if (!f) return Error::InvalidHandle;
    // A nonzero high byte is refused for files and devices alike. After that a device takes only
    // the raw-mode bit, and a disk file accepts the call without any change.
    if (info >> 8) return Error::InvalidData;
    if (f->device) f->raw = info & kRawMode;
    return Error::None;
}

Result<bool> inputReady(Machine& m, uint16_t handle) {
    using R = Result<bool>;
    OpenFile* f = openFileOf(m, handle);
    if (!f) return R::failure(Error::InvalidHandle);
    if (f->device) return R::of(deviceInputReady(m, *f->device));
    struct stat st;
    // Seeking by 0 reads the position without moving it. A 100-byte file is ready at position 99
    // but not at 100, and a failed host call reads as not ready instead of as an error.
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    return R::of(fstat(f->fd, &st) == 0 && pos >= 0 && pos < st.st_size);
}

Result<bool> outputReady(Machine& m, uint16_t handle) {
    using R = Result<bool>;
    OpenFile* f = openFileOf(m, handle);
    if (!f) return R::failure(Error::InvalidHandle);
    return R::of(f->device ? deviceOutputReady(m, *f->device) : true);
}

Result<bool> fixedMedia(Machine& m, uint8_t drive) {
    using R = Result<bool>;
    const Drive* d = driveOf(m, drive);
    if (!d) return R::failure(Error::InvalidDrive);
    return R::of(!d->diskette());
}

Result<uint16_t> driveAttributes(Machine& m, uint8_t drive) {
    using R = Result<uint16_t>;
    const Drive* d = driveOf(m, drive);
    if (!d) return R::failure(Error::InvalidDrive);
    return R::of(0x0800);  // local, supports the removable-media call
}

Result<uint16_t> handleAttributes(Machine& m, uint16_t handle) {
    using R = Result<uint16_t>;
    Result<uint16_t> info = deviceInformation(m, handle);
    if (!info.ok()) return info;
    return R::of(uint16_t(info.value & 0x7FFF));  // bit 15 clear: local
}

Error deviceParameters(Machine& m, uint8_t drive, DeviceParameters& out) {
    const Drive* d = driveOf(m, drive);
    if (!d) return Error::InvalidDrive;
    // The caller's special byte is saved across the reset; every other field starts from zero.
    uint8_t special = out.special;
    out = DeviceParameters{};
    out.special = special;
    if (d->diskette()) {
        const DisketteFormat& f = disketteFormat(d->diskClass);
        out.deviceType = f.deviceType;
        out.attributes = f.deviceType == 0x00 ? 0 : 0x0002;
        out.cylinders = f.cylinders;
        out.bpb = disketteBpb(f);
        return Error::None;
    }
    Result<FreeSpace> s = freeSpace(m, uint8_t(drive == 0 ? dosFiles(m).drives.current() + 1 : drive));
    if (!s.ok()) return s.error;
    out.deviceType = 0x05;
    out.attributes = 0x0001;
    out.bpb = fixedBpb(s.value);
    uint32_t sectors = out.bpb.totalSectors ? out.bpb.totalSectors : out.bpb.bigTotalSectors;
    // Whole cylinders of 63 * 255 = 16065 sectors plus one, capped at FFFFh: 4160000 sectors give
    // 258 + 1 = 259.
    out.cylinders = uint16_t(std::min<uint32_t>(0xFFFF, sectors / (63u * 255u) + 1));
    return Error::None;
}

}  // namespace pc::dos
