/*
 * Keeps the keyboard ring in BIOS data memory, where programs can alter its pointers and words
 * directly, so the push, peek, pop, clear and count operations validate bounds, head and tail
 * before using them. Pushes write at the tail, pops read at the head, and equal pointers mean
 * empty. Beside the ring, the Bios component holds notes on typed keys, matched to a slot by its
 * offset. Words are stored in one form and translated on reading by enhancedView or standardView.
 */
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/keyboard.h"

namespace pc::bios {

namespace {
struct Ring {
    uint16_t start, end;
};

// The buffer bounds from 0040:0080/0082; nonsense there falls back to the default buffer.
Ring ring(BiosData& d) {
    uint16_t s = d.kbdStart, e = d.kbdEnd;
    // Bounds must be even and span at least two words, because one slot stays free.
    if (s >= e || (s & 1) || (e & 1) || e - s < 4) return Ring{0x1E, 0x3E};
    return Ring{s, e};
}

bool inRing(const Ring& r, uint16_t p) { return p >= r.start && p < r.end && !(p & 1); }

// Head and tail inside the ring, or an emptied buffer when something scribbled on them.
Ring checked(BiosData& d) {
    Ring r = ring(d);
    if (!inRing(r, d.kbdHead) || !inRing(r, d.kbdTail)) d.kbdHead = d.kbdTail = r.start;
    return r;
}

uint16_t advance(const Ring& r, uint16_t p) {
    p = uint16_t(p + 2);
    // With the default bounds, 3Ch + 2 reaches 3Eh and wraps to 1Eh.
    return p >= r.end ? r.start : p;
}

Far slot(uint16_t offset) { return Far(offset, kBiosDataSeg); }
}  // namespace

bool pushKeyWord(Machine& m, uint16_t stored) {
    BiosData& d = bda(m);
    Ring r = checked(d);
    uint16_t next = advance(r, d.kbdTail);
    if (next == d.kbdHead) return false;
    // Drops the slot's old note, or an equal word stored here later would pass for the key typed
    // earlier.
    if (Bios* b = m.find<Bios>()) b->typedShift[(d.kbdTail >> 1) % b->typedShift.size()] = {};
    m.mem().write16(slot(d.kbdTail), stored);
    d.kbdTail = next;
    return true;
}

bool pushTypedKeyWord(Machine& m, uint16_t stored, uint8_t shiftFlags) {
    uint16_t at = bda(m).kbdTail;
    if (!pushKeyWord(m, stored)) return false;
    // Must follow pushKeyWord, which clears this note.
    if (Bios* b = m.find<Bios>())
        b->typedShift[(at >> 1) % b->typedShift.size()] = {stored, shiftFlags, true, m.pasting()};
    return true;
}

bool headKeyPasted(Machine& m) {
    Bios* b = m.find<Bios>();
    // Peeking comes first because it may reset a bad kbdHead, which then picks the note. Ask
    // before popping, since a pop moves the head on.
    auto word = peekStoredKey(m);
    if (!b || !word) return false;
    const auto& t = b->typedShift[(bda(m).kbdHead >> 1) % b->typedShift.size()];
    return t.typed && t.pasted && t.word == *word;
}

std::optional<uint8_t> shiftWhenTyped(Machine& m) {
    Bios* b = m.find<Bios>();
    auto word = peekStoredKey(m);
    if (!b || !word) return std::nullopt;
    const auto& t = b->typedShift[(bda(m).kbdHead >> 1) % b->typedShift.size()];
    // A program may have rewritten the slot since: the note holds only for the same word.
    if (!t.typed || t.word != *word) return std::nullopt;
    return t.shift;
}

std::optional<uint16_t> peekStoredKey(Machine& m) {
    BiosData& d = bda(m);
    checked(d);
    if (d.kbdHead == d.kbdTail) return std::nullopt;
    return m.mem().read16(slot(d.kbdHead));
}

std::optional<uint16_t> popStoredKey(Machine& m) {
    BiosData& d = bda(m);
    Ring r = checked(d);
    if (d.kbdHead == d.kbdTail) return std::nullopt;
    uint16_t w = m.mem().read16(slot(d.kbdHead));
    d.kbdHead = advance(r, d.kbdHead);
    return w;
}

void clearKeyBuffer(Machine& m) {
    BiosData& d = bda(m);
    Ring r = checked(d);
    d.kbdHead = d.kbdTail = r.start;
}

int keysBuffered(Machine& m) {
    BiosData& d = bda(m);
    Ring r = checked(d);
    int n = (int(d.kbdTail) - int(d.kbdHead)) / 2;
    // A wrapped tail gives a negative difference: head 3Ah, tail 20h is -13, plus 16 slots makes
    // 3.
    return n < 0 ? n + (r.end - r.start) / 2 : n;
}

uint16_t storedForm(KeyCell c) {
    if (c.action == KeyAction::EnhancedWord && (c.word & 0xFF) == 0 && (c.word >> 8) <= 0x84)
        return uint16_t(c.word | 0xF0);
    return c.word;
}

uint16_t enhancedView(uint16_t stored) {
    // Undoes storedForm: 01F0h reads as 0100h. With scan code 0, F0h is a character of its own and
    // stays.
    if ((stored & 0xFF) == 0xF0 && (stored >> 8) != 0) return uint16_t(stored & 0xFF00);
    return stored;
}

std::optional<uint16_t> standardView(uint16_t stored) {
    uint8_t scan = uint8_t(stored >> 8), ch = uint8_t(stored);
    // Tested before the 84h limit, which would discard these words too.
    if (scan == 0xE0) {  // keypad Enter and keypad / get the main-block scan codes back
        if (ch == 0x0D || ch == 0x0A) return uint16_t(0x1C00 | ch);
        if (ch == 0x2F) return uint16_t(0x3500 | ch);
    }
    if (scan > 0x84) return std::nullopt;
    if (ch == 0xF0 && scan != 0) return std::nullopt;
    // 4BE0h becomes 4B00h.
    if (ch == 0xE0 && scan != 0) return uint16_t(stored & 0xFF00);
    return stored;
}

std::optional<uint16_t> readBufferedKey(Machine& m) {
    auto w = popStoredKey(m);
    if (!w) return std::nullopt;
    return enhancedView(*w);
}

}  // namespace pc::bios
