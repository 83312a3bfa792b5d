/*
 * Recognises two-key sequences in the stream of decoded keys. PcEscape holds one bit of state: the
 * escape key arms it, and the next key, whatever it is, disarms it and decides what the PC gets.
 * The same table drives both the matching and the help text, so an entry added there shows up in
 * both.
 */
#include "pc/host/pc_escape.h"

#include <cctype>

#include "pc/host/key_decoder.h"

namespace pc::host {

namespace {

const std::vector<PcEscapeKey> kKeys = {
    {'s', "Scroll Lock", {0x46, 0xC6}},
    {'n', "Num Lock", {0x45, 0xC5}},
    {'c', "Caps Lock", {0x3A, 0xBA}},
    {'b', "Ctrl+Break", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
    {'p', "Print Screen", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
    {'h', "Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
    {'r', "SysRq", {0x38, 0x54, 0xD4, 0xB8}},
    {'d', "Ctrl+Alt+Del", {0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D}},
};

// The key a control character is typed with: Ctrl and the key of its character + 40h.
KeyPress controlKey(uint8_t c) {
    // Adding 40h gives the character, and lower case gives the unshifted key: 1Dh becomes 5Dh,
    // ']', and 01h becomes 'A', then 'a'.
    char base = char(std::tolower(uint8_t(c + 0x40)));
    if (c == 0x00) base = '2';  // Ctrl+@ is Ctrl+2 on a PC keyboard
    if (c == 0x1E) base = '6';  // Ctrl+^
    if (c == 0x1F) base = '-';  // Ctrl+_
    std::optional<KeyPress> k = asciiKey(char32_t(base));
    // A character without a key yields make code 0, which isEscape() rejects, so such an escape
    // key never arms.
    return KeyPress{k ? k->make : uint8_t(0), false, mods::Ctrl};
}

}  // namespace

std::span<const PcEscapeKey> pcEscapeKeys() { return kKeys; }

std::string escapeKeyName(uint8_t escape) {
    if (escape == 0) return "off";
    return std::string("Ctrl+") + char(escape + 0x40);
}

std::string pcEscapeHelp(uint8_t escape) {
    if (escape == 0) return "The PC escape key is off (VPC_ESCAPE=off).\n";
    std::string name = escapeKeyName(escape);
    std::string s = "Keys a terminal cannot send: " + name + " and then";
    for (size_t i = 0; i < kKeys.size(); ++i)
        s += std::string(i % 4 ? ", " : "\n  ") + kKeys[i].letter + " " + kKeys[i].name;
    s += "\n";
    s += "  " + name + " twice sends " + name + " (VPC_ESCAPE chooses the escape key).\n";
    return s;
}

void PcEscape::setKey(uint8_t escape) {
    escape_ = escape;
    escapeKey_ = escape ? controlKey(escape) : KeyPress{};
    // A half-typed sequence is dropped, so the next key is not read as the letter after the old
    // escape key.
    armed_ = false;
}

bool PcEscape::isEscape(const KeyPress& k) const {
    // The modifiers must be exactly Ctrl: with Shift or Alt held as well, the key passes to the PC
    // as usual.
    return escape_ != 0 && escapeKey_.make != 0 && k.make == escapeKey_.make && !k.extended && k.mods == mods::Ctrl;
}

PcEscape::Action PcEscape::take(const KeyPress& key, std::vector<uint8_t>& scan) {
    if (!armed_) {
        if (!isEscape(key)) return Action::Pass;
        armed_ = true;
        return Action::Swallow;
    }
    // Disarmed before any test, so every outcome below, an unknown letter included, ends the
    // sequence.
    armed_ = false;
    if (isEscape(key)) return Action::Escape;
    for (const PcEscapeKey& k : kKeys) {
        std::optional<KeyPress> letter = asciiKey(char32_t(k.letter));
        // Compares keys, not characters, so a shifted letter also matches; with Ctrl or Alt held
        // it does not. `scan` is written only on a match.
        if (letter && letter->make == key.make && !key.extended && !(key.mods & (mods::Ctrl | mods::Alt))) {
            scan = k.scanBytes;
            return Action::Scan;
        }
    }
    return Action::Swallow;
}

}  // namespace pc::host
