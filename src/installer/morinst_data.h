// MORINST's data segment: every program-wide variable of one MORINST instance, the working
// copies of the six blocks among them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/blocks.h"
#include "config/records.h"
#include "pc/counted_string.h"
#include "toolkit/colors.h"
#include "toolkit/command_processor.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {
class MenuWindow;
struct SavedRect;
}  // namespace toolkit

namespace installer {

class PatchFile;
class KeyEditor;
class ColorEditor;

constexpr int kInstallBlocks = 6;

#pragma pack(push, 1)
struct MorinstData {
    toolkit::ToolkitData toolkit;  // must come first: the toolkit finds it at offset 0
    // Working copies, laid out as in MORVA, initialised with the same defaults.
    config::ConfigRecord config;
    uint8_t calendarKeys[141];
    uint8_t calculatorKeys[162];
    uint8_t editorKeys[502];
    uint8_t quickRefKeys[161];
    config::ColorRecord colors;
    // File offset of each block's first data byte, in config::kInstallOrder.
    uint32_t position[kInstallBlocks];
    uint8_t changed;                // an editor changed a working copy
    uint8_t fileReplaced;           // a save found the file changed since it was read
    uint8_t mouse;                  // a mouse driver is present and used
    pc::CountedString<79> exeName;  // "MORVA.EXE", then the full name it was found under
    PatchFile* file;
    toolkit::ColorSet ownColors;  // MORINST's own colour set, used by all its windows
    toolkit::CommandProcessor* menuKeys;
    toolkit::CommandProcessor* entryKeys;  // entry screens: Esc and the right button give 47
    toolkit::CommandProcessor* pickKeys;
    toolkit::MenuWindow* mainMenu;
    KeyEditor* keyEditor;      // the key-assignment editor while it runs
    ColorEditor* colorEditor;  // the colour editor while it runs
};
#pragma pack(pop)
static_assert(offsetof(MorinstData, toolkit) == toolkit::kToolkitDataOffset);

// The current MORINST instance's data.
MorinstData& morinstData(pc::Machine& m);

// The working copy of a block (one of config::kInstallOrder).
std::span<uint8_t> workingCopy(MorinstData& d, config::BlockId id);
// Loads every working copy with the blocks MORINST's own file carries (its instance's).
void initWorkingCopies(pc::Machine& m, MorinstData& d);

// MORINST's own colour set and frame characters.
const toolkit::ColorSet& ownColorSet();

}  // namespace installer
