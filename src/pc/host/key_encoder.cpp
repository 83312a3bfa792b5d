/*
 * Translates a BIOS key word, scan code in the high byte and character in the low byte, into
 * terminal input. sendKeyWord() first folds the enhanced-keyboard forms into the plain ones, then
 * splits on the character: zero means the scan code decides, through extendedTarget(), and
 * anything else is sent by its character. Named keys and text go through the emulator, which
 * encodes them for its current modes, while control codes are written raw.
 */
#include "pc/host/key_encoder.h"

#include "pc/host/cp437.h"

namespace pc::host {

namespace {
constexpr VTermModifier kNone = VTERM_MOD_NONE, kShift = VTERM_MOD_SHIFT, kCtrl = VTERM_MOD_CTRL, kAlt = VTERM_MOD_ALT;

// Unshifted main-block characters by make code 00h-35h (0 = not a character key).
constexpr char kMainChars[0x36] = {
    0,   0,   '1', '2', '3',  '4', '5', '6',  '7', '8', '9', '0', '-', '=', 0,   0,   'q', 'w',
    'e', 'r', 't', 'y', 'u',  'i', 'o', 'p',  '[', ']', 0,   0,   'a', 's', 'd', 'f', 'g', 'h',
    'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z', 'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/',
};

// The same keys with Shift (US layout).
constexpr char kShiftedChars[0x36] = {
    0,   0,   '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 0,   0,   'Q', 'W',
    'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0,   0,   'A', 'S', 'D', 'F', 'G', 'H',
    'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z', 'X', 'C', 'V', 'B', 'N', 'M', '<', '>', '?',
};
// Either Shift key counts, as bits 0 and 1 stand for right and left; Caps Lock is bit 6.
constexpr uint8_t kShiftBits = 0x03, kCapsLockBit = 0x40;

// What to send: a named key if key is set, otherwise the character ch, with mods in both cases.
struct Target {
    VTermKey key = VTERM_KEY_NONE;
    uint32_t ch = 0;  // used when key is NONE
    VTermModifier mods = kNone;
};

// The macro yields an int, which C++ does not convert to the enum by itself.
VTermKey fkey(int n) { return VTermKey(VTERM_KEY_FUNCTION(n)); }

// The cursor block and the other keys that extended words (char 00h or E0h) stand for.
bool extendedTarget(uint8_t scan, uint8_t shiftFlags, Target& t) {
    struct Row {
        uint8_t scan;
        VTermKey key;
        VTermModifier mods;
    };
    // The modifier is part of the scan code here: Left is 4Bh plain, 73h with Ctrl and 9Bh with
    // Alt. Shifted cursor keys have no codes of their own and go out plain.
    static const Row kKeys[] = {
        {0x01, VTERM_KEY_ESCAPE, kAlt},  {0x0E, VTERM_KEY_BACKSPACE, kAlt}, {0x0F, VTERM_KEY_TAB, kShift},
        {0x1C, VTERM_KEY_ENTER, kAlt},   {0x47, VTERM_KEY_HOME, kNone},     {0x48, VTERM_KEY_UP, kNone},
        {0x49, VTERM_KEY_PAGEUP, kNone}, {0x4B, VTERM_KEY_LEFT, kNone},     {0x4D, VTERM_KEY_RIGHT, kNone},
        {0x4F, VTERM_KEY_END, kNone},    {0x50, VTERM_KEY_DOWN, kNone},     {0x51, VTERM_KEY_PAGEDOWN, kNone},
        {0x52, VTERM_KEY_INS, kNone},    {0x53, VTERM_KEY_DEL, kNone},      {0x73, VTERM_KEY_LEFT, kCtrl},
        {0x74, VTERM_KEY_RIGHT, kCtrl},  {0x75, VTERM_KEY_END, kCtrl},      {0x76, VTERM_KEY_PAGEDOWN, kCtrl},
        {0x77, VTERM_KEY_HOME, kCtrl},   {0x84, VTERM_KEY_PAGEUP, kCtrl},   {0x8D, VTERM_KEY_UP, kCtrl},
        {0x91, VTERM_KEY_DOWN, kCtrl},   {0x92, VTERM_KEY_INS, kCtrl},      {0x93, VTERM_KEY_DEL, kCtrl},
        {0x94, VTERM_KEY_TAB, kCtrl},    {0x97, VTERM_KEY_HOME, kAlt},      {0x98, VTERM_KEY_UP, kAlt},
        {0x99, VTERM_KEY_PAGEUP, kAlt},  {0x9B, VTERM_KEY_LEFT, kAlt},      {0x9D, VTERM_KEY_RIGHT, kAlt},
        {0x9F, VTERM_KEY_END, kAlt},     {0xA0, VTERM_KEY_DOWN, kAlt},      {0xA1, VTERM_KEY_PAGEDOWN, kAlt},
        {0xA2, VTERM_KEY_INS, kAlt},     {0xA3, VTERM_KEY_DEL, kAlt},       {0xA5, VTERM_KEY_TAB, kAlt},
        {0xA6, VTERM_KEY_ENTER, kAlt},
    };
    for (const auto& r : kKeys)
        if (r.scan == scan) {
            t = Target{r.key, 0, r.mods};
            return true;
        }
    // F1-F10 plain, Shift, Ctrl, Alt; F11/F12 in their own block.
    if (scan >= 0x3B && scan <= 0x44) return t = Target{fkey(scan - 0x3A), 0, kNone}, true;
    // Scan code 56h is 56h - 53h = 3, Shift+F3.
    if (scan >= 0x54 && scan <= 0x5D) return t = Target{fkey(scan - 0x53), 0, kShift}, true;
    if (scan >= 0x5E && scan <= 0x67) return t = Target{fkey(scan - 0x5D), 0, kCtrl}, true;
    if (scan >= 0x68 && scan <= 0x71) return t = Target{fkey(scan - 0x67), 0, kAlt}, true;
    if (scan >= 0x85 && scan <= 0x8C) {
        static constexpr VTermModifier kF1112[] = {kNone, kShift, kCtrl, kAlt};
        // The codes run in F11, F12 pairs, one pair per modifier: 8Ah gives i = 5, so 11 + 1 is
        // F12 and 5 / 2 = 2 selects Ctrl.
        int i = scan - 0x85;
        return t = Target{fkey(11 + i % 2), 0, kF1112[i / 2]}, true;
    }
    // Alt with a character key: the letter, digit or punctuation with Alt.
    // The shift state it was typed with says which character (Caps Lock turns letters only).
    auto withAlt = [&](uint8_t main) {
        char c = kMainChars[main];
        bool shifted = (shiftFlags & kShiftBits) != 0;
        // Shift and Caps Lock cancel out on letters: Alt+A with both active sends a lower-case
        // 'a'.
        if (c >= 'a' && c <= 'z' && (shiftFlags & kCapsLockBit)) shifted = !shifted;
        t = Target{VTERM_KEY_NONE, uint32_t(shifted ? kShiftedChars[main] : c), kAlt};
        return true;
    };
    // The length test must come first, since scan codes run past the end of the table. Zero
    // entries such as Ctrl's 1Dh are not characters and fall through.
    if (scan < sizeof kMainChars && kMainChars[scan]) return withAlt(scan);
    // The top row has its own Alt codes, in the order of its make codes: 78h becomes 02h, '1', and
    // 83h becomes 0Dh, '='.
    if (scan >= 0x78 && scan <= 0x83) return withAlt(uint8_t(scan - 0x78 + 0x02));  // Alt+1..=

    // Keypad operators with Alt or Ctrl.
    struct Pad {
        uint8_t scan;
        char ch;
        VTermModifier mods;
    };
    static constexpr Pad kPad[] = {{0x37, '*', kAlt},  {0x4A, '-', kAlt},  {0x4E, '+', kAlt},  {0xA4, '/', kAlt},
                                   {0x8E, '-', kCtrl}, {0x90, '+', kCtrl}, {0x95, '/', kCtrl}, {0x96, '*', kCtrl}};
    for (const auto& p : kPad)
        if (p.scan == scan) return t = Target{VTERM_KEY_NONE, uint32_t(p.ch), p.mods}, true;
    return false;
}
}  // namespace

bool sendKeyWord(uint16_t word, VtermScreen& vt, uint8_t shiftFlags) {
    uint8_t scan = uint8_t(word >> 8), ch = uint8_t(word);
    // Keypad Enter arrives as E00Dh and becomes 1C0Dh, so the code below treats it like the main
    // Enter.
    if (scan == 0xE0) scan = ch == '/' ? 0x35 : 0x1C;  // keypad / and Enter
    else if (ch == 0xE0 && scan) ch = 0;               // grey cursor-block keys
    // Grey Up, 48E0h, has become 4800h by now. With scan code 0, E0h was left alone because it is
    // then a real character typed on the keypad with Alt.
    if (ch == 0) {
        if (scan == 0x00) return vt.raw(std::string_view("\x03", 1)), true;  // Ctrl+Break
        // The length is explicit because a view made from the literal alone would stop at the NUL
        // and be empty.
        if (scan == 0x03) return vt.raw(std::string_view("\0", 1)), true;    // Ctrl+2 (NUL)
        Target t;
        if (!extendedTarget(scan, shiftFlags, t)) return false;
        if (t.key != VTERM_KEY_NONE) vt.key(t.key, t.mods);
        else vt.unichar(t.ch, t.mods);
        return true;
    }
    switch (ch) {
    case 0x0D: vt.key(VTERM_KEY_ENTER, kNone); return true;
    case 0x09: vt.key(VTERM_KEY_TAB, kNone); return true;
    case 0x1B: vt.key(VTERM_KEY_ESCAPE, kNone); return true;
    case 0x08:
        // Ctrl+H also carries 08h but with scan code 23h; it leaves the switch and goes out as a
        // raw control byte.
        if (scan == 0x0E) return vt.key(VTERM_KEY_BACKSPACE, kNone), true;
        break;
    case 0x7F:
        if (scan == 0x0E) return vt.raw("\x08"), true;  // Ctrl+Backspace, as terminals send it
        break;
    default: break;
    }
    if (ch < 0x20 || ch == 0x7F) {
        char b = char(ch);
        vt.raw(std::string_view(&b, 1));
        return true;
    }
    // Shift is already reflected in the character, so no modifier is passed. Codes from 80h up are
    // CP437 and need converting: 82h is sent as U+00E9.
    vt.unichar(ch < 0x80 ? ch : uint32_t(cp437ToUnicode(ch)), kNone);
    return true;
}

}  // namespace pc::host
