// Decoded terminal input given to the PC as its keyboard and mouse would give it: keys pass
// the PC escape key (pc_escape.h) and become scan bytes, characters beyond ASCII are typed
// as Alt + keypad digits, mouse reports land on a cell of the screen.
#pragma once
#include "pc/host/key_decoder.h"
#include "pc/host/pc_escape.h"
#include "pc/machine.h"

namespace pc::host {

// `rows` x `cols` is the screen the mouse moves on. False for input the PC refuses (a
// character it has no glyph for) that the user must hear of: the caller beeps.
bool deliverToPc(Machine& m, PcEscape& escape, const HostInput& in, int rows, int cols);

}  // namespace pc::host
