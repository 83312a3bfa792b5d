// Key words by name: what the BIOS keyboard services return for a keystroke, scan code in
// the high byte and character in the low byte (0 for an extended key). Mouse buttons
// arrive as extended keys with pseudo scan codes. The shipped key tables, the start-up keys
// and the windows name their keys from here.
#pragma once
#include <cstdint>

#include "pc/keys.h"

namespace config {

struct KeyWord {
    uint16_t value = 0;
    constexpr KeyWord() = default;
    constexpr explicit KeyWord(uint16_t v) : value(v) {}
    static constexpr KeyWord extended(uint8_t scan) { return KeyWord(uint16_t(scan << 8)); }
    static constexpr KeyWord character(uint8_t ch, uint8_t scan = 0) { return KeyWord(uint16_t(scan << 8 | ch)); }
    constexpr uint8_t scan() const { return uint8_t(value >> 8); }
    constexpr uint8_t ch() const { return uint8_t(value); }
    // Enhanced-keyboard grey keys report character 0xE0 with their scan code; they count as
    // extended keys. Character 0xE0 typed on the keypad comes with scan code 0.
    constexpr bool isExtended() const { return ch() == 0 || (ch() == 0xE0 && scan() != 0); }
    constexpr bool isMouse() const;
    constexpr bool operator==(const KeyWord&) const = default;
};

namespace keys {

// Scan codes of extended keys.
constexpr uint8_t Break = 0x00, ShTab = 0x0F;
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40;
constexpr uint8_t F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
constexpr uint8_t ShF10 = 0x5D, CtlF2 = 0x5F, AltF1 = 0x68, AltF2 = 0x69, AltF3 = 0x6A;
constexpr uint8_t CtlLeft = 0x73, CtlRight = 0x74, CtlEnd = 0x75, CtlPgDn = 0x76;
constexpr uint8_t CtlHome = 0x77, CtlPgUp = 0x84;

// Pseudo scan codes of mouse buttons.
constexpr uint8_t ClkThree = 0xE9, ClkRtCtr = 0xEA, ClkLtCtr = 0xEB, ClkCenter = 0xEC;
constexpr uint8_t ClkBoth = 0xED, ClkRight = 0xEE, ClkLeft = 0xEF;

// Character codes of keys that type one.
constexpr uint8_t BkSp = 0x08, Tab = 0x09, CtlEnter = 0x0A, Enter = 0x0D, Esc = 0x1B;
constexpr uint8_t Space = 0x20, CtlBkSp = 0x7F;

// The scan code of Alt with a letter: the letter key's make code.
constexpr uint8_t alt(char letter) { return pc::asciiKey(char32_t(letter))->make; }
// The character code of Ctrl with a letter.
constexpr uint8_t ctrl(char letter) { return uint8_t(letter & 0x1F); }

// Whole key words as the keyboard delivers them.
constexpr KeyWord EscKey{0x011B}, EnterKey{0x1C0D}, BkSpKey{0x0E08}, TabKey{0x0F09};
constexpr KeyWord SpaceKey{0x3920};

}  // namespace keys

constexpr bool KeyWord::isMouse() const { return isExtended() && scan() >= keys::ClkThree && scan() <= keys::ClkLeft; }

}  // namespace config
