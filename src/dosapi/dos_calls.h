// The DOS services MORVA and MORINST use, as a DOS program calls them: INT 21h with names
// and buffers in PC memory (far addresses of image objects). Every call that can fail gives
// a Result: the DOS error code from AX when CF comes back set, else the call's value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "pc/types.h"

namespace dosapi {

// Far address of a byte of PC memory reached through a host pointer (an image object).
pc::Far farOf(pc::Machine& m, const void* p);

struct Result {
    uint16_t error = 0;  // DOS error code, 0 = success
    uint32_t value = 0;  // AX, or what the call names (DX:AX for a seek)
    bool ok() const { return error == 0; }
};

// Error codes the calls report themselves.
namespace error {
constexpr uint16_t AccessDenied = 0x05;
constexpr uint16_t InvalidDrive = 0x0F;
constexpr uint16_t WriteFault = 0x1D;  // writeAt stored fewer bytes than asked
constexpr uint16_t ReadFault = 0x1E;   // readAt read fewer bytes than asked
constexpr uint16_t DiskFull = 0x27;    // writeAll stored fewer bytes than asked
constexpr uint16_t FileExists = 0x50;
}  // namespace error

#pragma pack(push, 1)
// The DTA as find first/next fill it.
struct FindData {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];  // ASCIIZ
};
// An ASCIIZ path buffer for DOS calls.
struct PathZ {
    char text[80];
    // Stores s (cut to 79 characters) with its terminating 0.
    void set(std::string_view s);
    std::string_view view() const;
};
// Device parameters as IOCTL 440Dh/0860h returns them (with the DOS 3.2 BIOS parameter
// block).
struct DeviceParams {
    uint8_t special;
    uint8_t deviceType;  // 0 360 KB, 1 1.2 MB, 2 720 KB, 5 fixed, 7 other (1.44 MB), ...
    uint16_t attributes;
    uint16_t cylinders;
    uint8_t mediaType;
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;
    uint16_t reservedSectors;
    uint8_t fats;
    uint16_t rootEntries;
    uint16_t totalSectors;
    uint8_t media;
    uint16_t sectorsPerFat;
    uint16_t sectorsPerTrack;
    uint16_t heads;
    uint32_t hiddenSectors;
    uint32_t bigTotalSectors;
};
#pragma pack(pop)
static_assert(sizeof(DeviceParams) == 32);
static_assert(offsetof(DeviceParams, bytesPerSector) == 7);
static_assert(offsetof(DeviceParams, fats) == 12);
static_assert(offsetof(DeviceParams, sectorsPerTrack) == 20);
static_assert(sizeof(FindData) == 43);
static_assert(offsetof(FindData, attribute) == 21);
static_assert(offsetof(FindData, size) == 26);
static_assert(offsetof(FindData, name) == 30);

namespace attr {
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Volume = 0x08;
constexpr uint8_t Directory = 0x10, Archive = 0x20;
constexpr uint16_t All = 0x3F;
}  // namespace attr

namespace mode {
constexpr uint8_t Read = 0x00, Write = 0x01, ReadWrite = 0x02;
constexpr uint8_t DenyWrite = 0x20;  // sharing mode bits, DOS 3.0 and later
}  // namespace mode

// Copies `name` (cut to 79 characters) into the 80-byte buffer `dst` inside PC memory as an
// ASCIIZ string; its far address.
pc::Far putName(pc::Machine& m, char* dst, std::string_view name);

// Files and handles.
Result open(pc::Machine& m, pc::Far name, uint8_t openMode);           // 3Dh -> handle
Result create(pc::Machine& m, pc::Far name, uint16_t attributes = 0);  // 3Ch -> handle
// Creates (or empties) a file to hold a copy of the file open as `source` (3Ch with the
// owner-file bits 15 and 14): it takes that file's host mode, and a link at its name is never
// followed.
Result createLike(pc::Machine& m, pc::Far name, uint16_t source);  // 3Ch -> handle
// Creates a file only when no file has the name (5Bh, DOS 3+): error 50h when one has.
Result createNew(pc::Machine& m, pc::Far name, uint16_t attributes = 0);        // 5Bh -> handle
Result read(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count);   // 3Fh -> bytes
Result write(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count);  // 40h -> bytes
// Writes `count` bytes; fewer stored is error DiskFull.
Result writeAll(pc::Machine& m, uint16_t handle, pc::Far buffer, uint16_t count);
Result seek(pc::Machine& m, uint16_t handle, uint32_t offset, uint8_t origin = 0);  // 42h
Result seekEnd(pc::Machine& m, uint16_t handle);                                    // 42h, 02h: file size
Result close(pc::Machine& m, uint16_t handle);                                      // 3Eh
// Reads exactly `count` bytes at `offset`; a short read is error ReadFault.
Result readAt(pc::Machine& m, uint16_t handle, uint32_t offset, pc::Far buffer, uint16_t count);
// Writes exactly `count` bytes at `offset`; a short write is error WriteFault.
Result writeAt(pc::Machine& m, uint16_t handle, uint32_t offset, pc::Far buffer, uint16_t count);
Result remove(pc::Machine& m, pc::Far name);                              // 41h
Result rename(pc::Machine& m, pc::Far from, pc::Far to);                  // 56h
Result attributes(pc::Machine& m, pc::Far name);                          // 4300h -> CX
Result setAttributes(pc::Machine& m, pc::Far name, uint16_t attributes);  // 4301h
Result deviceInfo(pc::Machine& m, uint16_t handle);                       // 4400h -> DX
// A file's date and time (5700h): value = date << 16 | time, as DOS packs them.
Result fileStamp(pc::Machine& m, uint16_t handle);
Result setFileStamp(pc::Machine& m, uint16_t handle, uint16_t date, uint16_t time);  // 5701h
// The handle is the console: a character device that is standard input or output.
bool isConsole(pc::Machine& m, uint16_t handle);
// A file of that name exists and is neither a directory nor a volume label.
bool exists(pc::Machine& m, pc::Far name);

// Finding files.
pc::Far dta(pc::Machine& m);                                             // 2Fh
void setDta(pc::Machine& m, pc::Far d);                                  // 1Ah
Result findFirst(pc::Machine& m, pc::Far pattern, uint16_t attributes);  // 4Eh
Result findNext(pc::Machine& m);                                         // 4Fh
// The 8.3 name (or alias) under which DOS lists the file `name` (hidden, system and
// read-only files too), found through `findBuffer`, sizeof(FindData) bytes of PC memory;
// the program's DTA is put back. Empty when there is none.
std::string listedName(pc::Machine& m, pc::Far name, void* findBuffer);

// Drives and directories.
uint8_t currentDrive(pc::Machine& m);                // 19h, 0 = A:
uint8_t selectDrive(pc::Machine& m, uint8_t drive);  // 0Eh -> drive count
// Current directory of a drive (0 = default, 1 = A:) without drive and leading '\'.
Result currentDirectory(pc::Machine& m, uint8_t drive, pc::Far buffer64);  // 47h
Result changeDirectory(pc::Machine& m, pc::Far path);                      // 3Bh
// Free space (36h): AX sectors per cluster (0xFFFF = invalid drive), BX free clusters,
// CX bytes per sector, DX clusters.
pc::Regs freeSpace(pc::Machine& m, uint8_t drive);
// The same as bytes free; error InvalidDrive for a drive DOS does not know.
Result freeBytes(pc::Machine& m, uint8_t drive);
Result ioctlFixed(pc::Machine& m, uint8_t drive);                             // 4408h -> 1 fixed
Result ioctlDriveAttributes(pc::Machine& m, uint8_t drive);                   // 4409h -> DX
Result ioctlDeviceParameters(pc::Machine& m, uint8_t drive, pc::Far params);  // 440Dh/0860h

// The system.
struct Version {
    uint8_t major = 0, minor = 0;
    bool atLeast(uint8_t maj, uint8_t min = 0) const { return major > maj || (major == maj && minor >= min); }
};
Version version(pc::Machine& m);         // 30h
pc::Segment currentPsp(pc::Machine& m);  // 62h
// The value of `name` in the running program's environment (PSP:2Ch); nullopt when unset.
std::optional<std::string> environmentValue(pc::Machine& m, std::string_view name);
// Ends the running program with a return code (4Ch); returns only when no DOS took the call.
void terminate(pc::Machine& m, uint8_t code);
struct Date {
    uint16_t year = 1980;
    uint8_t month = 1, day = 1;
    // The date packed as a file's date word: (year - 1980) << 9 | month << 5 | day.
    uint16_t packed() const { return uint16_t((year - 1980) << 9 | month << 5 | day); }
};
Date today(pc::Machine& m);  // 2Ah

// Words for a DOS error code, as the messages show them.
std::string_view errorText(uint16_t code);

}  // namespace dosapi
