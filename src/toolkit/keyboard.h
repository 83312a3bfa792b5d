// Keyboard and mouse input as key words (config/key_words.h): scan code in the high byte,
// character in the low byte (0 for an extended key); mouse buttons as pseudo extended keys.
#pragma once
#include <cstdint>

#include "config/key_words.h"
#include "pc/machine.h"

namespace toolkit {

// Key names and the key-word layout are config's (config/key_words.h).
namespace key {
// The mouse pseudo key for a set of held buttons (bit 0 left, 1 right, 2 centre); 0 for none.
uint16_t forButtons(uint8_t buttons);
}  // namespace key

// INT 16h: the enhanced functions (10h/11h) when 0040:0096 bit 4 reports an enhanced
// keyboard, else 00h/01h.
uint16_t readKey(pc::Machine& m);
bool keyWaiting(pc::Machine& m);
// Whether a key is waiting; its key word in *key, left in the buffer.
bool peekKey(pc::Machine& m, uint16_t* key);
uint8_t shiftState(pc::Machine& m);
// Characters of a host paste that the PC could not type since the last call, once the whole
// paste is in (INT 16h AH=E1h); 0 before, and from a BIOS without the service.
uint16_t refusedPaste(pc::Machine& m);
// The key readKey last returned came from a paste on the host (INT 16h AH=E2h); false from a
// BIOS without the service.
bool keyPasted(pc::Machine& m);

}  // namespace toolkit
