// Key names and the display form of key sequences ("<^K><^B>", "<F1>", "<Enter>"). The two
// name tables are shared by MORINST's screens and the quick-reference chart.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "config/key_table.h"
#include "pc/counted_string.h"

namespace config {

// Name of an extended key by scan code, mouse pseudo-keys included; "" for codes without one.
std::string_view extendedKeyName(uint8_t scan);
// Name of the key cap with this scan code (01h..58h), as offered for the hotkey; "" otherwise.
std::string_view keyCapName(uint8_t scan);

using KeyText = pc::CountedString<255>;

// Display form of a key sequence: each key's name between "<" and ">". A lone key byte uses
// the names BkSp, Tab, ^Enter, Enter, Esc, Space, ^BkSp, #255; in longer sequences every
// control code shows as "^" and a letter. A 0x00 with no scan code after it shows as "<>".
KeyText displayForm(std::span<const uint8_t> keys);
// The same, cut or padded with blanks to `width` characters (a screen cell).
KeyText displayForm(std::span<const uint8_t> keys, uint8_t width);
// The name of one keystroke as a one-key sequence, without the angle brackets.
KeyText keyName(KeyWord key);

}  // namespace config
