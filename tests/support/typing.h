// Keystrokes for scripted tests: the key that types a character on a US keyboard, and the
// named keys the tests press.
#pragma once
#include <gtest/gtest.h>

#include "pc/keys.h"

namespace test_keys {

// The key (with Shift where needed) that types a character; Enter, Backspace, Tab and Esc
// for their control codes. Any other character fails the test.
inline pc::KeyPress typing(char c) {
    switch (c) {
    case '\r': return {0x1C, false, 0};
    case '\b': return {0x0E, false, 0};
    case '\t': return {0x0F, false, 0};
    case 0x1B: return {0x01, false, 0};
    default: break;
    }
    if (auto k = pc::asciiKey(char32_t(uint8_t(c)))) return *k;
    ADD_FAILURE() << "no key types character " << int(uint8_t(c));
    return {};
}

constexpr pc::KeyPress Enter{0x1C, false, 0}, CtrlEnter{0x1C, false, pc::mods::Ctrl};
constexpr pc::KeyPress Esc{0x01, false, 0}, BkSp{0x0E, false, 0};
constexpr pc::KeyPress Tab{0x0F, false, 0}, ShiftTab{0x0F, false, pc::mods::Shift};
constexpr pc::KeyPress Up{0x48, true, 0}, Down{0x50, true, 0}, Left{0x4B, true, 0}, Right{0x4D, true, 0};
constexpr pc::KeyPress Home{0x47, true, 0}, End{0x4F, true, 0}, PgUp{0x49, true, 0}, PgDn{0x51, true, 0};
constexpr pc::KeyPress Ins{0x52, true, 0};
constexpr pc::KeyPress F1{0x3B, false, 0}, F2{0x3C, false, 0}, F3{0x3D, false, 0}, F4{0x3E, false, 0};
constexpr pc::KeyPress F5{0x3F, false, 0}, F9{0x43, false, 0};
constexpr pc::KeyPress F7{0x41, false, 0}, F8{0x42, false, 0}, F10{0x44, false, 0};
constexpr pc::KeyPress AltF1{0x3B, false, pc::mods::Alt}, AltF3{0x3D, false, pc::mods::Alt};
constexpr pc::KeyPress AltX{0x2D, false, pc::mods::Alt};
constexpr pc::KeyPress CtrlBreak{0x46, true, pc::mods::Ctrl};

// A key, or a letter key, with Ctrl or Alt held.
inline pc::KeyPress ctrlKey(pc::KeyPress k) { return {k.make, k.extended, pc::mods::Ctrl}; }
inline pc::KeyPress ctrl(char letter) { return {typing(letter).make, false, pc::mods::Ctrl}; }
inline pc::KeyPress alt(char letter) { return {typing(letter).make, false, pc::mods::Alt}; }

}  // namespace test_keys
