// A keystroke as the keyboard controller sees it, and a mouse event from the host.
#pragma once
#include <cstdint>
#include <optional>

#include "pc/types.h"

namespace pc {

namespace mods {
constexpr uint8_t Shift = 0x01;
constexpr uint8_t Ctrl = 0x02;
constexpr uint8_t Alt = 0x04;
}  // namespace mods

// One key pressed and released with the given modifiers held. `make` is the set-1 make
// code; `extended` marks the E0-prefixed grey keys.
struct KeyPress {
    uint8_t make = 0;
    bool extended = false;
    uint8_t mods = 0;
    constexpr bool operator==(const KeyPress&) const = default;
};

namespace detail {
// Printable ASCII 20h-7Eh: make code, and whether Shift produces it (US layout).
struct AsciiMake {
    uint8_t make;
    bool shift;
};
inline constexpr AsciiMake kAscii[95] = {
    {0x39, 0}, {0x02, 1}, {0x28, 1}, {0x04, 1}, {0x05, 1}, {0x06, 1}, {0x08, 1}, {0x28, 0},  //  !"#$%&'
    {0x0A, 1}, {0x0B, 1}, {0x09, 1}, {0x0D, 1}, {0x33, 0}, {0x0C, 0}, {0x34, 0}, {0x35, 0},  // ()*+,-./
    {0x0B, 0}, {0x02, 0}, {0x03, 0}, {0x04, 0}, {0x05, 0}, {0x06, 0}, {0x07, 0}, {0x08, 0},  // 01234567
    {0x09, 0}, {0x0A, 0}, {0x27, 1}, {0x27, 0}, {0x33, 1}, {0x0D, 0}, {0x34, 1}, {0x35, 1},  // 89:;<=>?
    {0x03, 1}, {0x1E, 1}, {0x30, 1}, {0x2E, 1}, {0x20, 1}, {0x12, 1}, {0x21, 1}, {0x22, 1},  // @ABCDEFG
    {0x23, 1}, {0x17, 1}, {0x24, 1}, {0x25, 1}, {0x26, 1}, {0x32, 1}, {0x31, 1}, {0x18, 1},  // HIJKLMNO
    {0x19, 1}, {0x10, 1}, {0x13, 1}, {0x1F, 1}, {0x14, 1}, {0x16, 1}, {0x2F, 1}, {0x11, 1},  // PQRSTUVW
    {0x2D, 1}, {0x15, 1}, {0x2C, 1}, {0x1A, 0}, {0x2B, 0}, {0x1B, 0}, {0x07, 1}, {0x0C, 1},  // XYZ[\]^_
    {0x29, 0}, {0x1E, 0}, {0x30, 0}, {0x2E, 0}, {0x20, 0}, {0x12, 0}, {0x21, 0}, {0x22, 0},  // `abcdefg
    {0x23, 0}, {0x17, 0}, {0x24, 0}, {0x25, 0}, {0x26, 0}, {0x32, 0}, {0x31, 0}, {0x18, 0},  // hijklmno
    {0x19, 0}, {0x10, 0}, {0x13, 0}, {0x1F, 0}, {0x14, 0}, {0x16, 0}, {0x2F, 0}, {0x11, 0},  // pqrstuvw
    {0x2D, 0}, {0x15, 0}, {0x2C, 0}, {0x1A, 1}, {0x2B, 1}, {0x1B, 1}, {0x29, 1},             // xyz{|}~
};
}  // namespace detail

// The key (make code, with Shift where needed) that types a printable ASCII character on a
// US keyboard; nullopt for other characters.
constexpr std::optional<KeyPress> asciiKey(char32_t c) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    auto e = detail::kAscii[c - 0x20];
    return KeyPress{e.make, false, e.shift ? mods::Shift : uint8_t(0)};
}

namespace button {
constexpr uint8_t Left = 0x01;
constexpr uint8_t Right = 0x02;
constexpr uint8_t Middle = 0x04;
}  // namespace button

// The host mouse in text cells: the buttons held after the event.
struct MouseEvent {
    Row row;
    Col col;
    uint8_t buttons = 0;
};

}  // namespace pc
