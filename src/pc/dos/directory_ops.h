// DOS functions on names, directories and drives: delete, rename, attributes, make, remove
// and change directory, the current directory and drive, free space.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/dos_result.h"
#include "pc/machine.h"

namespace pc::dos {

Error deleteFile(Machine& m, std::string_view path);
// With `ownerFiles` (bit 15 of CX in function 56h): both are owner files, and an existing
// file at the new name, the user's own, is replaced in one step.
Error renameFile(Machine& m, std::string_view from, std::string_view to, bool ownerFiles = false);
Result<uint16_t> fileAttributes(Machine& m, std::string_view path);
Error setFileAttributes(Machine& m, std::string_view path, uint16_t attributes);
Error makeDirectory(Machine& m, std::string_view path);
Error removeDirectory(Machine& m, std::string_view path);
Error changeDirectory(Machine& m, std::string_view path);
// Function 47h: drive 0 = default, 1 = A:; the path without drive and leading '\'.
Result<std::string> currentDirectory(Machine& m, uint8_t drive);
uint8_t currentDrive(Machine& m);                // 0 = A:
uint8_t selectDrive(Machine& m, uint8_t drive);  // returns the number of drive letters

struct FreeSpace {
    uint16_t sectorsPerCluster = 0;
    uint16_t freeClusters = 0;
    uint16_t bytesPerSector = 0;
    uint16_t totalClusters = 0;
};
// Function 36h: drive 0 = default, 1 = A:. Host figures in DOS units, clamped so that every
// field fits 16 bits and the free bytes fit a signed 32-bit product.
Result<FreeSpace> freeSpace(Machine& m, uint8_t drive);

// Geometry of a diskette class (0-4) as its BIOS parameter block gives it.
struct DisketteFormat {
    uint8_t deviceType;  // IOCTL 440Dh/0860h device type
    uint8_t media;
    uint16_t cylinders, sectorsPerTrack, heads;
    uint8_t sectorsPerCluster;
    uint16_t rootEntries, totalSectors, sectorsPerFat;
    uint16_t dataClusters() const;
};
const DisketteFormat& disketteFormat(int diskClass);

}  // namespace pc::dos
