// Keystrokes for scripted tests: characters and named keys as the keyboard sends them.
#pragma once
#include <cctype>
#include <string_view>

#include "pc/keys.h"
#include "pc/machine.h"

namespace toolkit::test::keys {

constexpr pc::KeyPress Enter{0x1C, false, 0};
constexpr pc::KeyPress CtrlEnter{0x1C, false, pc::mods::Ctrl};
constexpr pc::KeyPress Esc{0x01, false, 0};
constexpr pc::KeyPress BkSp{0x0E, false, 0};
constexpr pc::KeyPress Tab{0x0F, false, 0};
constexpr pc::KeyPress ShiftTab{0x0F, false, pc::mods::Shift};
constexpr pc::KeyPress Up{0x48, true, 0}, Down{0x50, true, 0}, Left{0x4B, true, 0}, Right{0x4D, true, 0};
constexpr pc::KeyPress Home{0x47, true, 0}, End{0x4F, true, 0}, PgUp{0x49, true, 0}, PgDn{0x51, true, 0};
constexpr pc::KeyPress F1{0x3B, false, 0};
constexpr pc::KeyPress AltF1{0x3B, false, pc::mods::Alt};
constexpr pc::KeyPress CtrlBreak{0x46, true, pc::mods::Ctrl};

// The key (with Shift where needed) that types a character on a US keyboard; Space for
// characters it does not know.
inline pc::KeyPress typing(char c) {
    static constexpr std::string_view rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr uint8_t starts[3] = {0x10, 0x1E, 0x2C};
    const uint8_t shift = pc::mods::Shift;
    char lower = char(std::tolower(uint8_t(c)));
    for (int r = 0; r < 3; ++r)
        if (size_t p = rows[r].find(lower); p != std::string_view::npos)
            return pc::KeyPress{uint8_t(starts[r] + p), false, uint8_t(std::isupper(uint8_t(c)) ? shift : 0)};
    if (c >= '1' && c <= '9') return pc::KeyPress{uint8_t(0x02 + (c - '1')), false, 0};
    switch (c) {
    case '0': return {0x0B, false, 0};
    case '-': return {0x0C, false, 0};
    case '=': return {0x0D, false, 0};
    case '+': return {0x0D, false, shift};
    case '$': return {0x05, false, shift};
    case '.': return {0x34, false, 0};
    case '\\': return {0x2B, false, 0};
    case ':': return {0x27, false, shift};
    case '*': return {0x09, false, shift};
    default: return {0x39, false, 0};
    }
}

inline void type(pc::Machine& m, std::string_view s) {
    for (char c : s) m.script().key(typing(c));
}
inline void press(pc::Machine& m, pc::KeyPress k, int times = 1) {
    for (int i = 0; i < times; ++i) m.script().key(k);
}
// A click of the given buttons at a 1-based screen cell: press, then release.
inline void click(pc::Machine& m, int row, int col, uint8_t buttons = pc::button::Left) {
    m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), buttons});
    m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), 0});
}

}  // namespace toolkit::test::keys
