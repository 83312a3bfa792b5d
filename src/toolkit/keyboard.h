// Keyboard and mouse input as key words: scan code in the high byte, character in the low
// byte (0 for an extended key). Mouse buttons arrive as extended keys with the pseudo scan
// codes 0xE9-0xEF.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace toolkit {

namespace key {
constexpr uint8_t scan(uint16_t k) { return uint8_t(k >> 8); }
constexpr uint8_t chr(uint16_t k) { return uint8_t(k & 0xFF); }
constexpr uint16_t word(uint8_t scan, uint8_t ch) { return uint16_t((scan << 8) | ch); }
constexpr uint16_t ext(uint8_t scan) { return uint16_t(scan << 8); }

// Pseudo scan codes of mouse buttons.
constexpr uint8_t ClkThree = 0xE9;
constexpr uint8_t ClkRtCtr = 0xEA;
constexpr uint8_t ClkLtCtr = 0xEB;
constexpr uint8_t ClkCenter = 0xEC;
constexpr uint8_t ClkBoth = 0xED;
constexpr uint8_t ClkRight = 0xEE;
constexpr uint8_t ClkLeft = 0xEF;
constexpr bool isMouse(uint16_t k) { return chr(k) == 0 && scan(k) >= ClkThree && scan(k) <= ClkLeft; }
// The pseudo key for a set of held buttons (bit 0 left, 1 right, 2 centre); 0 for none.
uint16_t forButtons(uint8_t buttons);

constexpr uint16_t Esc = 0x011B;
constexpr uint16_t Enter = 0x1C0D;
constexpr uint16_t Backspace = 0x0E08;
constexpr uint16_t Tab = 0x0F09;
constexpr uint16_t ShiftTab = 0x0F00;
constexpr uint16_t Space = 0x3920;
constexpr uint16_t Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
constexpr uint16_t Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100;
constexpr uint16_t Ins = 0x5200, Del = 0x5300;
constexpr uint16_t F1 = 0x3B00;
}  // namespace key

// INT 16h: the enhanced functions (10h/11h) when 0040:0096 bit 4 reports an enhanced
// keyboard, else 00h/01h.
uint16_t readKey(pc::Machine& m);
bool keyWaiting(pc::Machine& m);
// Whether a key is waiting; its key word in *key, left in the buffer.
bool peekKey(pc::Machine& m, uint16_t* key);
uint8_t shiftState(pc::Machine& m);

}  // namespace toolkit
