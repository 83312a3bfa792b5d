// The enhanced (101/102-key, US) keyboard's key words: what the BIOS stores for a make code
// under each shift state.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pc/keys.h"

namespace pc::bios {

// Shift state that picks the translation; Alt wins over Ctrl, Ctrl over Shift.
enum class KeyColumn : uint8_t { Plain, Shift, Ctrl, Alt };

enum class KeyAction : uint8_t {
    None,          // the BIOS stores nothing
    Word,          // a key word every read function returns
    EnhancedWord,  // a key word only INT 16h AH=10h/11h return
    Bios,          // consumed by the BIOS itself (shift keys, toggles, PrtSc, Break, SysRq)
    AltDigit,      // Alt+keypad digit: builds a character code; `word` is the digit
};

struct KeyCell {
    KeyAction action = KeyAction::None;
    uint16_t word = 0;
    constexpr bool operator==(const KeyCell&) const = default;
};

namespace key_trait {
constexpr uint8_t Letter = 0x01;  // CapsLock swaps Plain and Shift
constexpr uint8_t NumPad = 0x02;  // NumLock swaps Plain and Shift (keypad 0-9 and .)
}  // namespace key_trait

struct KeyRow {
    uint8_t make = 0;
    bool grey = false;  // E0-prefixed
    uint8_t traits = 0;
    std::array<KeyCell, 4> cells{};  // indexed by KeyColumn
};

// Every row of the table.
std::span<const KeyRow> keyRows();
const KeyRow* findKeyRow(uint8_t make, bool grey);

// The cell for a make code after the NumLock and CapsLock swaps.
KeyCell lookupKey(uint8_t make, bool grey, KeyColumn column, bool numLock, bool capsLock);

KeyColumn columnFor(uint8_t mods);  // pc::mods bits, by priority

struct KeyWord {
    uint16_t word = 0;
    bool enhancedOnly = false;
    constexpr bool operator==(const KeyWord&) const = default;
};
// The key word a keystroke gives (as INT 16h AH=10h returns it), if the BIOS stores one.
std::optional<KeyWord> keyWordFor(KeyPress k, bool numLock = false, bool capsLock = false);

}  // namespace pc::bios
