// The bottom screen row as the editor shell uses it: messages, prompts' background and the
// fatal-error operation. All of it is drawn in pair 6 of the configured editor colour set.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace shell {

// The attribute of pair 6 of the editor colour set under the colour choice.
uint8_t bottomRowAttr(pc::Machine& m);
// 79 blanks on the bottom row from column 1.
void clearBottomRow(pc::Machine& m);
// The text centred over the screen width, or from column 1 and filled with blanks to the
// screen width.
void showOnBottomRow(pc::Machine& m, std::string_view text, bool centred);
// Clears the whole screen, writes the message on the bottom row from column 1 and stops the
// program with exit code 1 (unwinds to the loader). Never returns.
[[noreturn]] void fatalError(pc::Machine& m, std::string_view message);

}  // namespace shell
