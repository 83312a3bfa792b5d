/*
 * Turns key bytes into readable text. Two 256-slot tables, filled at compile time from runs of
 * consecutive scan codes, name extended keys and key caps. displayForm walks a byte sequence,
 * reading a 0x00 together with the scan code after it and sending other bytes to appendCharName.
 * The fixed-width form and keyName both build on that result, so a change to the bracketed format
 * reaches them too.
 */
#include "config/key_names.h"

#include <array>

namespace config {

namespace {

using Names = std::array<std::string_view, 256>;

// Names for consecutive codes, so that only the first code of each stretch is written out.
struct Run {
    uint8_t first;
    std::initializer_list<std::string_view> names;  // for first, first + 1, ...
};

// Codes between runs keep an empty name. The run at 0x00 fills 0 and 1 and the next starts at 3,
// so 2 stays unnamed.
constexpr Names makeNames(std::initializer_list<Run> runs) {
    Names n{};
    for (const Run& r : runs) {
        // Wider than a byte so that a run going past 0xFF leaves the array and stops the build,
        // rather than wrapping round to overwrite slot 0.
        unsigned code = r.first;
        for (std::string_view s : r.names) n[code++] = s;
    }
    return n;
}

// Inserting a name in the middle of a run shifts every later one in it. The run at 0x78 has 13
// names and ends at 0x84, right before the run at 0x85.
constexpr Names kExtended = makeNames({
    {0x00, {"^Break", "AltEsc"}},
    {0x03, {"^@"}},
    {0x0E, {"AltBksp", "ShTab"}},
    {0x10,
     {"AltQ", "AltW", "AltE", "AltR", "AltT", "AltY", "AltU", "AltI", "AltO", "AltP", "Alt[", "Alt]", "AltEnter"}},
    {0x1E, {"AltA", "AltS", "AltD", "AltF", "AltG", "AltH", "AltJ", "AltK", "AltL", "Alt;", "Alt'", "Alt`"}},
    {0x2B, {"Alt\\", "AltZ", "AltX", "AltC", "AltV", "AltB", "AltN", "AltM", "Alt,", "Alt.", "Alt/"}},
    {0x3B, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
    {0x47, {"Home", "Up", "PgUp"}},
    {0x4B, {"Left", "Center", "Right"}},
    {0x4F, {"End", "Down", "PgDn", "Ins", "Del"}},
    {0x54, {"ShF1", "ShF2", "ShF3", "ShF4", "ShF5", "ShF6", "ShF7", "ShF8", "ShF9", "ShF10"}},
    {0x5E, {"^F1", "^F2", "^F3", "^F4", "^F5", "^F6", "^F7", "^F8", "^F9", "^F10"}},
    {0x68, {"AltF1", "AltF2", "AltF3", "AltF4", "AltF5", "AltF6", "AltF7", "AltF8", "AltF9", "AltF10"}},
    {0x72, {"^PrtSc", "^Left", "^Right", "^End", "^PgDn", "^Home"}},
    {0x78, {"Alt1", "Alt2", "Alt3", "Alt4", "Alt5", "Alt6", "Alt7", "Alt8", "Alt9", "Alt0", "Alt-", "Alt=", "^PgUp"}},
    {0x85, {"F11", "F12", "ShF11", "ShF12", "^F11", "^F12", "AltF11", "AltF12"}},
    {0x8D, {"^Up", "^Minus", "^Center", "^Plus", "^Down", "^Ins", "^Del", "^Tab"}},
    {0x97, {"AltHome", "AltUp", "AltPgUp"}},
    {0x9B, {"AltLeft", "AltCenter", "AltRight"}},
    {0x9F, {"AltEnd", "AltDown", "AltPgDn", "AltIns", "AltDel"}},
    {0xA5, {"AltTab"}},
    {0xE9, {"ClkThree", "ClkRtCtr", "ClkLtCtr", "ClkCenter", "ClkBoth", "ClkRight", "ClkLeft"}},
});

// Indexed by scan code as well, but names the bare key: 0x1E is "A" here and "AltA" in kExtended.
constexpr Names kKeyCaps = makeNames({
    {0x01, {"Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Bksp", "Tab"}},
    {0x10, {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "Enter", "Ctrl"}},
    {0x1E, {"A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "LtShift", "\\"}},
    {0x2C, {"Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "RtShift", "PrtSc", "Alt", "Space", "CapLock"}},
    {0x3B, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "NumLock", "ScrLock"}},
    {0x47,
     {"Home", "Up", "PgUp", "Minus", "Left", "Center", "Right", "Plus", "End", "Down", "PgDn", "Ins", "Del", "SysReq"}},
    {0x57, {"F11", "F12"}},
});

// The name of a lone character key byte.
std::string_view singleByteName(uint8_t c) {
    switch (c) {
    case 0x08: return "BkSp";
    case 0x09: return "Tab";
    case 0x0A: return "^Enter";
    case 0x0D: return "Enter";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x7F: return "^BkSp";
    case 0xFF: return "#255";
    // Empty tells appendCharName that the byte has no special name.
    default: return {};
    }
}

// Lone bytes use the special names; in longer sequences control codes always show as
// "^" + letter, while Space, ^BkSp and #255 keep their names.
void appendCharName(KeyText& out, uint8_t c, bool lone) {
    // Zero is left out because displayForm treats it as the prefix of an extended key.
    const bool control = c >= 0x01 && c <= 0x1F;
    // A lone 0x0D shows as "Enter", but within a sequence it fails this test and becomes "^M".
    // Space passes either way, as it is not a control code.
    if (std::string_view named = singleByteName(c); !named.empty() && (lone || !control)) {
        out.append(named);
    } else if (control) {
        out.push_back('^');
        // Adding 0x40 gives the matching letter: 0x0B becomes 0x4B, "K".
        out.push_back(char(c + 0x40));
    } else {
        out.push_back(char(c));
    }
}

}  // namespace

std::string_view extendedKeyName(uint8_t scan) { return kExtended[scan]; }

// The table has no names above 0x58, so the bound only states the valid range.
std::string_view keyCapName(uint8_t scan) { return scan <= 0x58 ? kKeyCaps[scan] : ""; }

KeyText displayForm(std::span<const uint8_t> keys) {
    KeyText out;
    // Counts bytes, not keys. An extended key takes two bytes, but its name does not depend on
    // this flag.
    const bool lone = keys.size() == 1;
    for (size_t i = 0; i < keys.size(); ++i) {
        out.push_back('<');
        if (keys[i] == 0x00) {
            // The increment consumes the scan code; otherwise the 0x3B of F1 would appear again as
            // ";".
            if (i + 1 < keys.size()) out.append(extendedKeyName(keys[++i]));
        } else {
            appendCharName(out, keys[i], lone);
        }
        out.push_back('>');
    }
    return out;
}

// Cutting can lose the closing bracket: "<Enter>" at width 4 becomes "<Ent".
KeyText displayForm(std::span<const uint8_t> keys, uint8_t width) {
    KeyText full = displayForm(keys);
    KeyText cell(full.view().substr(0, width));
    while (cell.size() < width) cell.push_back(' ');
    return cell;
}

KeyText keyName(KeyWord key) {
    const KeyBytes kb = keyBytes(key);
    KeyText form = displayForm(kb.span());
    // Drops the outer brackets, so "<F1>" yields "F1". This relies on the keystroke having at
    // least one byte, which makes the form no shorter than "<>".
    return KeyText(form.view().substr(1, form.size() - 2));
}

}  // namespace config
