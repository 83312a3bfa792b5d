// The class of a disk drive, found through DOS as a program finds it: IOCTL 4409h (local,
// substituted), 4408h (removable or fixed) and 440Dh/0860h (device parameters: the diskette
// kind, a single-FAT fixed drive being a RAM disk).
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace toolkit {

enum class DiskClass : uint8_t {
    Diskette360 = 0,    // 5.25" 360 KB
    Diskette720 = 1,    // 3.5" 720 KB
    Diskette1200 = 2,   // 5.25" 1.2 MB
    Diskette1440 = 3,   // 3.5" 1.44 MB
    OtherDiskette = 4,  // any other removable drive
    Fixed = 5,
    Ram = 6,
    Substituted = 7,
    Unrecognised = 8,  // remote drives, or DOS cannot tell
    Invalid = 9,       // no such drive
};

// drive: 1 = A:, 2 = B:, ... (0 = the current drive).
DiskClass diskClass(pc::Machine& m, uint8_t drive);
inline bool isDiskette(DiskClass c) { return uint8_t(c) <= uint8_t(DiskClass::OtherDiskette); }

}  // namespace toolkit
