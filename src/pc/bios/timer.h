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

// The timer's rest service, INT 1Ah AH=A0h (this PC's own; other BIOSes ignore the call): a
// hook of INT 08h or 1Ch that does something only at times says when, so that a wait for input
// may sleep through ticks nobody needs and raise them on waking.
//   AL=00h: the hook whose entry is ES:BX (the value it put in the vector) chains to CX:DX and
//           needs every tick only while the word at DS:SI is nonzero. CF set: no room.
//   AL=01h: the hook at ES:BX withdraws its word (before it leaves the chain).
// A hook that never calls it (a clock drawn on the screen, any ordinary program) needs every
// tick, and so does everything the chain reaches through it.
constexpr uint8_t kTickRestFunction = 0xA0;
constexpr uint8_t kTickRestDeclare = 0x00, kTickRestWithdraw = 0x01;

// Whether some program needs the timer's ticks on time now: walking INT 08h's chain down to
// the BIOS's handler and INT 1Ch's down to the ROM's IRET, every hook met is one that declared
// a rest and whose word is zero, or ticks are wanted.
bool ticksWanted(Machine& m);

uint8_t toBcd(int v);
std::optional<int> fromBcd(uint8_t b);

}  // namespace pc::bios
