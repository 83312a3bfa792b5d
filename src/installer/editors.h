// MORINST's editors, each run from the main menu on the working copies.
#pragma once
#include <cstdint>
#include <string_view>

#include "config/command_names.h"
#include "pc/machine.h"

namespace installer {

// The key-assignment editor for one window's key table (its working copy).
void editKeyAssignments(pc::Machine& m, std::string_view title, config::KeyWindow window);
// The hotkey chooser: sets `hotKey` from the shift and scan lists; true when it did.
bool chooseHotKey(pc::Machine& m, uint16_t& hotKey);
// The colour editor over the working colour record.
void editColors(pc::Machine& m);
// The options screen over the working configuration record.
void editOptions(pc::Machine& m);

}  // namespace installer
