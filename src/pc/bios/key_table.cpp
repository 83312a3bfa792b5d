// The enhanced keyboard's translation table, as data. Columns: Plain, Shift, Ctrl, Alt.
#include "pc/bios/key_table.h"

namespace pc::bios {

namespace {
constexpr KeyCell w(uint16_t v) { return {KeyAction::Word, v}; }
constexpr KeyCell e(uint16_t v) { return {KeyAction::EnhancedWord, v}; }
// The digit sits in the word field but is not a key word, so keyWordFor gives nothing for this
// action.
constexpr KeyCell alt(uint16_t digit) { return {KeyAction::AltDigit, digit}; }
// Also what lookupKey returns for a make code without a row, so callers can't tell an unknown key
// from a dead combination.
constexpr KeyCell no{KeyAction::None, 0};
constexpr KeyCell bios{KeyAction::Bios, 0};

constexpr KeyRow key(uint8_t make, KeyCell p, KeyCell s, KeyCell c, KeyCell a, uint8_t traits = 0) {
    return KeyRow{make, false, traits, {p, s, c, a}};
}
// Traits stay 0 here, so NumLock and CapsLock never change the column for an E0-prefixed key.
constexpr KeyRow grey(uint8_t make, KeyCell p, KeyCell s, KeyCell c, KeyCell a) {
    return KeyRow{make, true, 0, {p, s, c, a}};
}
// All four cells are the same, so no shift state makes one of these keys yield a key word.
constexpr KeyRow shiftKey(uint8_t make, bool isGrey = false) {
    return KeyRow{make, isGrey, 0, {bios, bios, bios, bios}};
}
// A letter: lower and upper case, its control code, and Alt with character 00.
constexpr KeyRow letter(uint8_t make, char lower) {
    // Needs a lower-case ASCII letter, because the other codes are found by subtraction. For 'a'
    // on make code 1Eh the cells are 1E61h, 1E41h, 1E01h and 1E00h.
    auto hi = uint16_t(make << 8);
    auto upper = uint8_t(lower - 0x20);
    return KeyRow{
        make,
        false,
        key_trait::Letter,
        {w(uint16_t(hi | uint8_t(lower))), w(uint16_t(hi | upper)), w(uint16_t(hi | uint8_t(upper - 0x40))), w(hi)}};
}
// F1-F10: plain 3Bh.., Shift 54h.., Ctrl 5Eh.., Alt 68h.. (n = 0 for F1).
constexpr KeyRow fkey(uint8_t n) {
    // F10 (n = 9) gives 4400h, 5D00h, 6700h and 7100h. The four runs are ten codes long at most,
    // so F11 and F12 don't fit the pattern and have their own rows with enhanced-only words.
    return key(uint8_t(0x3B + n), w(uint16_t((0x3B + n) << 8)), w(uint16_t((0x54 + n) << 8)),
               w(uint16_t((0x5E + n) << 8)), w(uint16_t((0x68 + n) << 8)));
}
// Set only on the keypad digits and the period; the keypad's minus, plus and * give the same word
// plain or shifted and need no swap.
constexpr uint8_t pad = key_trait::NumPad;

// A row is identified by make code and grey flag together: 47h appears once as the keypad key,
// which NumLock affects, and once as the grey key with character E0h. The first match wins, so a
// second row with the same pair would never be found. Row order is otherwise free, but the cells
// must stay in KeyColumn order.
constexpr KeyRow kRows[] = {
    // main block
    key(0x01, w(0x011B), w(0x011B), w(0x011B), e(0x0100)),
    key(0x02, w(0x0231), w(0x0221), no, w(0x7800)),
    key(0x03, w(0x0332), w(0x0340), w(0x0300), w(0x7900)),
    key(0x04, w(0x0433), w(0x0423), no, w(0x7A00)),
    key(0x05, w(0x0534), w(0x0524), no, w(0x7B00)),
    key(0x06, w(0x0635), w(0x0625), no, w(0x7C00)),
    key(0x07, w(0x0736), w(0x075E), w(0x071E), w(0x7D00)),
    key(0x08, w(0x0837), w(0x0826), no, w(0x7E00)),
    key(0x09, w(0x0938), w(0x092A), no, w(0x7F00)),
    key(0x0A, w(0x0A39), w(0x0A28), no, w(0x8000)),
    key(0x0B, w(0x0B30), w(0x0B29), no, w(0x8100)),
    key(0x0C, w(0x0C2D), w(0x0C5F), w(0x0C1F), w(0x8200)),
    key(0x0D, w(0x0D3D), w(0x0D2B), no, w(0x8300)),
    key(0x0E, w(0x0E08), w(0x0E08), w(0x0E7F), e(0x0E00)),
    key(0x0F, w(0x0F09), w(0x0F00), e(0x9400), e(0xA500)),
    letter(0x10, 'q'),
    letter(0x11, 'w'),
    letter(0x12, 'e'),
    letter(0x13, 'r'),
    letter(0x14, 't'),
    letter(0x15, 'y'),
    letter(0x16, 'u'),
    letter(0x17, 'i'),
    letter(0x18, 'o'),
    letter(0x19, 'p'),
    key(0x1A, w(0x1A5B), w(0x1A7B), w(0x1A1B), e(0x1A00)),
    key(0x1B, w(0x1B5D), w(0x1B7D), w(0x1B1D), e(0x1B00)),
    key(0x1C, w(0x1C0D), w(0x1C0D), w(0x1C0A), e(0x1C00)),
    shiftKey(0x1D),
    letter(0x1E, 'a'),
    letter(0x1F, 's'),
    letter(0x20, 'd'),
    letter(0x21, 'f'),
    letter(0x22, 'g'),
    letter(0x23, 'h'),
    letter(0x24, 'j'),
    letter(0x25, 'k'),
    letter(0x26, 'l'),
    key(0x27, w(0x273B), w(0x273A), no, e(0x2700)),
    key(0x28, w(0x2827), w(0x2822), no, e(0x2800)),
    key(0x29, w(0x2960), w(0x297E), no, e(0x2900)),
    shiftKey(0x2A),
    key(0x2B, w(0x2B5C), w(0x2B7C), w(0x2B1C), e(0x2B00)),
    letter(0x2C, 'z'),
    letter(0x2D, 'x'),
    letter(0x2E, 'c'),
    letter(0x2F, 'v'),
    letter(0x30, 'b'),
    letter(0x31, 'n'),
    letter(0x32, 'm'),
    key(0x33, w(0x332C), w(0x333C), no, e(0x3300)),
    key(0x34, w(0x342E), w(0x343E), no, e(0x3400)),
    key(0x35, w(0x352F), w(0x353F), no, e(0x3500)),
    shiftKey(0x36),
    key(0x37, w(0x372A), w(0x372A), e(0x9600), e(0x3700)),  // keypad *
    shiftKey(0x38),
    key(0x39, w(0x3920), w(0x3920), w(0x3920), w(0x3920)),
    shiftKey(0x3A),  // CapsLock
    // function keys
    fkey(0),
    fkey(1),
    fkey(2),
    fkey(3),
    fkey(4),
    fkey(5),
    fkey(6),
    fkey(7),
    fkey(8),
    fkey(9),
    key(0x57, e(0x8500), e(0x8700), e(0x8900), e(0x8B00)),
    key(0x58, e(0x8600), e(0x8800), e(0x8A00), e(0x8C00)),
    shiftKey(0x45),  // NumLock
    shiftKey(0x46),  // ScrollLock
    // numeric keypad (NumLock off)
    key(0x47, w(0x4700), w(0x4737), w(0x7700), alt(7), pad),
    key(0x48, w(0x4800), w(0x4838), e(0x8D00), alt(8), pad),
    key(0x49, w(0x4900), w(0x4939), w(0x8400), alt(9), pad),
    key(0x4A, w(0x4A2D), w(0x4A2D), e(0x8E00), e(0x4A00)),
    key(0x4B, w(0x4B00), w(0x4B34), w(0x7300), alt(4), pad),
    key(0x4C, e(0x4C00), w(0x4C35), e(0x8F00), alt(5), pad),
    key(0x4D, w(0x4D00), w(0x4D36), w(0x7400), alt(6), pad),
    key(0x4E, w(0x4E2B), w(0x4E2B), e(0x9000), e(0x4E00)),
    key(0x4F, w(0x4F00), w(0x4F31), w(0x7500), alt(1), pad),
    key(0x50, w(0x5000), w(0x5032), e(0x9100), alt(2), pad),
    key(0x51, w(0x5100), w(0x5133), w(0x7600), alt(3), pad),
    key(0x52, w(0x5200), w(0x5230), e(0x9200), alt(0), pad),
    key(0x53, w(0x5300), w(0x532E), e(0x9300), no, pad),
    shiftKey(0x54),                           // SysRq (Alt+PrtSc)
    key(0x56, w(0x565C), w(0x567C), no, no),  // 102nd key
    // E0-prefixed keys
    grey(0x1C, w(0xE00D), w(0xE00D), w(0xE00A), e(0xA600)),  // keypad Enter
    shiftKey(0x1D, true),                                    // right Ctrl
    grey(0x35, w(0xE02F), w(0xE02F), e(0x9500), e(0xA400)),  // keypad /
    grey(0x37, bios, bios, w(0x7200), bios),                 // Print Screen
    shiftKey(0x38, true),                                    // right Alt
    grey(0x46, no, no, bios, no),                            // Ctrl+Pause = Break
    grey(0x47, w(0x47E0), w(0x47E0), w(0x77E0), e(0x9700)),
    grey(0x48, w(0x48E0), w(0x48E0), e(0x8DE0), e(0x9800)),
    grey(0x49, w(0x49E0), w(0x49E0), w(0x84E0), e(0x9900)),
    grey(0x4B, w(0x4BE0), w(0x4BE0), w(0x73E0), e(0x9B00)),
    grey(0x4D, w(0x4DE0), w(0x4DE0), w(0x74E0), e(0x9D00)),
    grey(0x4F, w(0x4FE0), w(0x4FE0), w(0x75E0), e(0x9F00)),
    grey(0x50, w(0x50E0), w(0x50E0), e(0x91E0), e(0xA000)),
    grey(0x51, w(0x51E0), w(0x51E0), w(0x76E0), e(0xA100)),
    grey(0x52, w(0x52E0), w(0x52E0), e(0x92E0), e(0xA200)),
    grey(0x53, w(0x53E0), w(0x53E0), e(0x93E0), e(0xA300)),
};
}  // namespace

// The span refers to the static table itself, so it stays valid for the life of the program.
std::span<const KeyRow> keyRows() { return kRows; }

// A linear search that returns null when no row matches. The pointer leads into the static table,
// so callers may keep it but must not free it.
const KeyRow* findKeyRow(uint8_t make, bool isGrey) {
    for (const KeyRow& r : kRows)
        if (r.make == make && r.grey == isGrey) return &r;
    return nullptr;
}

KeyCell lookupKey(uint8_t make, bool isGrey, KeyColumn column, bool numLock, bool capsLock) {
    const KeyRow* row = findKeyRow(make, isGrey);
    if (!row) return no;
    // The lock states count only for rows with the matching trait: CapsLock leaves the digit row
    // alone, and NumLock leaves letters alone.
    bool swap = ((row->traits & key_trait::NumPad) && numLock) || ((row->traits & key_trait::Letter) && capsLock);
    // The else matters: two separate tests would turn Plain into Shift and straight back again.
    // With CapsLock on, 'a' alone gives 1E41h and Shift+'a' gives 1E61h. Ctrl and Alt columns are
    // never swapped.
    if (swap && column == KeyColumn::Plain) column = KeyColumn::Shift;
    else if (swap && column == KeyColumn::Shift) column = KeyColumn::Plain;
    // The column's numeric value is the array index, so reordering KeyColumn would silently change
    // every translation.
    return row->cells[size_t(column)];
}

// Tests run from highest to lowest priority, and the first modifier found decides. Alt+Shift+'a'
// therefore lands in the Alt column and gives 1E00h, the same as Alt+'a'; the lost Shift can only
// be recovered from the flags noted when the key was pushed.
KeyColumn columnFor(uint8_t m) {
    if (m & mods::Alt) return KeyColumn::Alt;
    if (m & mods::Ctrl) return KeyColumn::Ctrl;
    if (m & mods::Shift) return KeyColumn::Shift;
    return KeyColumn::Plain;
}

// Gives the table's word, not the form kept in the buffer: Alt+Esc returns 0100h with enhancedOnly
// set, while storedForm would turn the same cell into 01F0h. Keys the BIOS consumes, Alt+keypad
// digits and empty cells all give nullopt.
std::optional<KeyWord> keyWordFor(KeyPress k, bool numLock, bool capsLock) {
    KeyCell c = lookupKey(k.make, k.extended, columnFor(k.mods), numLock, capsLock);
    if (c.action == KeyAction::Word) return KeyWord{c.word, false};
    if (c.action == KeyAction::EnhancedWord) return KeyWord{c.word, true};
    return std::nullopt;
}

}  // namespace pc::bios
