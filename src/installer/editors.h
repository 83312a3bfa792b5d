// MORINST's editors, each run from the main menu on the working copies.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/command_names.h"
#include "pc/machine.h"

namespace installer {

// The key-assignment editor for one window's key table (its working copy).
void editKeyAssignments(pc::Machine& m, std::string_view title, config::KeyWindow window);
// The hotkey chooser, starting from `hotKey`: the key chosen from the shift and scan lists, or
// nothing when either list was left. (A value, not a reference: the hotkey lives in a packed
// record.)
std::optional<uint16_t> chooseHotKey(pc::Machine& m, uint16_t hotKey);
// The colour editor over the working colour record.
void editColors(pc::Machine& m);
// The options screen over the working configuration record.
void editOptions(pc::Machine& m);

}  // namespace installer
