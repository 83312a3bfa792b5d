// BIOS key words (as INT 16h AH=10h returns them) to the bytes a terminal program expects,
// encoded by the in-memory terminal under the modes the program asked for.
#pragma once
#include <cstdint>

#include "pc/host/vterm_screen.h"

namespace pc::host {

// Sends the key to `vt`'s output. `shiftFlags` (as at 0040:0017) are those the key was typed
// with: they give Alt+letter its case. Returns false for words no terminal key stands for
// (Ctrl+PrtSc, keypad 5, ...), which are dropped.
bool sendKeyWord(uint16_t word, VtermScreen& vt, uint8_t shiftFlags = 0);

}  // namespace pc::host
