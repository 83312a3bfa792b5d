// MORVA's data segment: every program-wide variable of one MORVA instance.
#pragma once
#include <cstdint>

#include "pc/code_entry.h"
#include "pc/counted_string.h"
#include "pc/types.h"
#include "pc/vector_hook.h"
#include "shell/shell.h"
#include "toolkit/command_window.h"
#include "toolkit/toolkit_data.h"
#include "utilities/calc_win.h"

namespace startup {

#pragma pack(push, 1)
struct MorvaData {
    toolkit::ToolkitData toolkit;   // must come first: the toolkit finds it at offset 0
    shell::Shell* shell = nullptr;  // right after it: the shell's hooks find their state there
    uint8_t calcError = 0;          // then the calculator's error flag, set by its INT 0 handler
    uint8_t installFlag = 1;
    uint8_t useEms = 1;
    uint8_t mouseInUse = 0;
    uint16_t swapAttribute = 6;  // hidden and system; /A makes it 0
    pc::CountedString<64> swapPath;
    toolkit::CommandWindow* saveWin = nullptr;
    uint8_t exitCode[sizeof(pc::EntryBytes)] = {};  // the exit routine's entry: its code bytes
    // The resident copy's pop-up, remote-request and power-off procedures: code entries in
    // the image, so they are there exactly while the image is in.
    uint8_t popupEntry[sizeof(pc::EntryBytes)] = {};
    uint8_t remoteEntry[sizeof(pc::EntryBytes)] = {};
    uint8_t powerOffProcedure[sizeof(pc::EntryBytes)] = {};
    // Pop-up state: the mouse driver's state of the interrupted program, and the 8x8 font.
    pc::Far mouseState;
    uint16_t mouseStateSize = 0;
    uint8_t font8x8WasActive = 0;
    toolkit::SavedCursor savedCursor{};  // position, shape and page under the 8x8 font
    uint8_t savedEmulationBit = 0;
    // The screen the windows were made for (start-up's, unless that had the 8x8 font: 80x25),
    // and the size of a screen the pop-up made that size (0: none; savedCursor holds its cursor).
    uint8_t layoutColumns = 80, layoutRows = 25;
    uint8_t resizedColumns = 0, resizedRows = 0;
    // Run once: the power-off notice's hook while the editor runs, and its handler's entry.
    pc::VectorHook powerOffHook;
    uint8_t powerOffEntry[sizeof(pc::EntryBytes)] = {};
};
#pragma pack(pop)
static_assert(offsetof(MorvaData, toolkit) == toolkit::kToolkitDataOffset);
static_assert(offsetof(MorvaData, shell) == shell::kShellSlotOffset);
static_assert(offsetof(MorvaData, calcError) == utilities::kCalcErrorOffset);

}  // namespace startup
