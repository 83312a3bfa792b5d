// Start-up's two message channels: console text, and fatal errors on the bottom row.
#pragma once
#include <string_view>

#include "pc/machine.h"

namespace startup {

// Console text (CR LF line ends), written at the cursor by the toolkit's console.
void say(pc::Machine& m, std::string_view text);
void sayLine(pc::Machine& m, std::string_view text);
// A fatal start-up error: the message on the bottom screen row, column 1, in 30h (colour)
// or 70h (mono). While the host still shows plain console lines it is also written there.
void fatalOnBottomRow(pc::Machine& m, std::string_view text);

}  // namespace startup
