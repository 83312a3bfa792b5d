// What the BIOS parts install, and the shift-flag bits they share (internal to src/pc/bios).
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::bios {

void installKeyboard(Machine& m);                     // INT 09h, INT 16h
void installTimer(Machine& m);                        // INT 08h, INT 1Ah, tick count at start
void installVideo(Machine& m, const Settings& s);     // INT 10h, ports, start-up mode
void installServices(Machine& m, const Settings& s);  // INT 05h, 11h-15h, 25h, 26h

// 0040:0017
namespace kf1 {
constexpr uint8_t Insert = 0x80, Caps = 0x40, Num = 0x20, Scroll = 0x10;
constexpr uint8_t Alt = 0x08, Ctrl = 0x04, LShift = 0x02, RShift = 0x01;
}  // namespace kf1
// 0040:0018
namespace kf2 {
constexpr uint8_t InsDown = 0x80, CapsDown = 0x40, NumDown = 0x20, ScrollDown = 0x10;
constexpr uint8_t Pause = 0x08, SysReqDown = 0x04, LAlt = 0x02, LCtrl = 0x01;
}  // namespace kf2
// 0040:0096
namespace kf3 {
constexpr uint8_t Enhanced = 0x10, RAlt = 0x08, RCtrl = 0x04, LastE0 = 0x02, LastE1 = 0x01;
}  // namespace kf3

}  // namespace pc::bios
