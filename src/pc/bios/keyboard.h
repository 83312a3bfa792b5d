// The BIOS keyboard buffer at 0040:001E (head 001A, tail 001C, bounds 0080/0082) and the
// two ways INT 16h hands out what it holds.
#pragma once
#include <cstdint>
#include <optional>

#include "pc/bios/key_table.h"
#include "pc/machine.h"

namespace pc::bios {

// Appends a stored key word; false (nothing stored) when the buffer is full. The ring keeps
// one slot free, so the default 16 words hold 15 keys.
bool pushKeyWord(Machine& m, uint16_t stored);
// The same for a key typed on the keyboard: its shift flags (0040:0017) are kept beside it.
bool pushTypedKeyWord(Machine& m, uint16_t stored, uint8_t shiftFlags);
// The shift flags held when the next buffered key was typed (Alt+Shift+letter and Alt+letter
// have one key word; the shift state tells the letter's case). nullopt when the buffer is
// empty or the key was not typed (stored by INT 16h AH=05h, written by a program).
std::optional<uint8_t> shiftWhenTyped(Machine& m);
// The next buffered key was typed while the host's paste came in (Machine::setPasting).
bool headKeyPasted(Machine& m);
std::optional<uint16_t> peekStoredKey(Machine& m);
std::optional<uint16_t> popStoredKey(Machine& m);
void clearKeyBuffer(Machine& m);
int keysBuffered(Machine& m);

// The word a table cell puts in the buffer: enhanced-only words with character 00 and a
// scan code an 83/84-key BIOS also produced carry character F0h while stored.
uint16_t storedForm(KeyCell c);
// AH=10h/11h: the word as the enhanced functions return it.
uint16_t enhancedView(uint16_t stored);
// AH=00h/01h: the word as the original functions return it, or nothing for a word they
// throw away (enhanced-only keys).
std::optional<uint16_t> standardView(uint16_t stored);

// Removes the next key from the buffer and returns it as AH=10h would (for tests and tools
// that look at the buffer without calling INT 16h).
std::optional<uint16_t> readBufferedKey(Machine& m);

}  // namespace pc::bios

namespace pc::bios {

// The INT 16h operations without the register packing. `enhanced` selects the AH=10h/11h
// view of the buffer. Reading waits with interrupts enabled (the keyboard IRQ fills the
// buffer meanwhile); testing leaves the key in the buffer.
uint16_t readKey(Machine& m, bool enhanced);
std::optional<uint16_t> testKey(Machine& m, bool enhanced);
uint8_t shiftFlags(Machine& m);          // 0040:0017
uint8_t extendedShiftFlags(Machine& m);  // AH of INT 16h AH=12h

}  // namespace pc::bios
