// A keystroke as the keyboard controller sees it, and a mouse event from the host.
#pragma once
#include <cstdint>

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
