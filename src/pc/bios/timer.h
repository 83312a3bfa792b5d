// The BIOS time of day: ticks since midnight and the real-time clock.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>

#include "pc/machine.h"

namespace pc::bios {

constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// One tick: 0040:006C advances, at 24 hours it restarts at 0 and 0040:0070 is set.
void advanceTick(Machine& m);

// The real-time clock's local date and time (host clock plus the offset set through INT 1Ah).
std::tm rtcNow(Machine& m);
void setRtc(Machine& m, const std::tm& wanted);

uint8_t toBcd(int v);
std::optional<int> fromBcd(uint8_t b);

}  // namespace pc::bios
