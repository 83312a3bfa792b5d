// IOCTL (function 44h): device information, input and output status, removable and remote
// drives and handles, and the device parameters that tell a diskette's kind.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/dos/dos_result.h"
#include "pc/machine.h"

namespace pc::dos {

#pragma pack(push, 1)
// BIOS parameter block as IOCTL 440Dh/0860h returns it (DOS 3.2 part, 25 bytes).
struct Bpb {
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;
    uint16_t reservedSectors;
    uint8_t fats;
    uint16_t rootEntries;
    uint16_t totalSectors;  // 0 when bigTotalSectors holds the count
    uint8_t media;
    uint16_t sectorsPerFat;
    uint16_t sectorsPerTrack;
    uint16_t heads;
    uint32_t hiddenSectors;
    uint32_t bigTotalSectors;
};
struct DeviceParameters {
    uint8_t special;      // 00 in: 0 = default BPB
    uint8_t deviceType;   // 01
    uint16_t attributes;  // 02 bit 0 non-removable, bit 1 change line
    uint16_t cylinders;   // 04
    uint8_t mediaType;    // 06
    Bpb bpb;              // 07
};
#pragma pack(pop)
static_assert(sizeof(Bpb) == 25);
static_assert(sizeof(DeviceParameters) == 32);
static_assert(offsetof(DeviceParameters, bpb) == 7);

Result<uint16_t> deviceInformation(Machine& m, uint16_t handle);           // 4400h
Error setDeviceInformation(Machine& m, uint16_t handle, uint16_t info);    // 4401h
Result<bool> inputReady(Machine& m, uint16_t handle);                      // 4406h
Result<bool> outputReady(Machine& m, uint16_t handle);                     // 4407h
Result<bool> fixedMedia(Machine& m, uint8_t drive);                        // 4408h
Result<uint16_t> driveAttributes(Machine& m, uint8_t drive);               // 4409h
Result<uint16_t> handleAttributes(Machine& m, uint16_t handle);            // 440Ah
Error deviceParameters(Machine& m, uint8_t drive, DeviceParameters& out);  // 440Dh/0860h

}  // namespace pc::dos
