// A DOS device driver header, as it lies at offset 0 of a driver's segment.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/types.h"

namespace pc::drivers {

#pragma pack(push, 1)
struct DeviceHeader {
    Far next;            // 00 next driver in the chain, FFFF:FFFF = last
    uint16_t attribute;  // 04 bit 15 = character device
    uint16_t strategy;   // 06 entry offsets (no x86 code behind them here)
    uint16_t interrupt;  // 08
    char name[8];        // 0A device name, blank padded
};
#pragma pack(pop)
static_assert(sizeof(DeviceHeader) == 18);
static_assert(offsetof(DeviceHeader, attribute) == 4);
static_assert(offsetof(DeviceHeader, name) == 0x0A);

constexpr uint16_t kCharacterDevice = 0x8000;
constexpr uint16_t kIoctlSupported = 0x4000;

}  // namespace pc::drivers
