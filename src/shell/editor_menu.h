// The editor's menu bar on row 2 with its pull-downs, built once at start-up.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/image_heap.h"
#include "pc/machine.h"
#include "toolkit/menu.h"

namespace shell {

class Shell;

// Item keys the menu reports.
namespace item {
constexpr uint16_t File = 0, Block = 1, Search = 2, Mark = 3, Utils = 4, Help = 5;
constexpr uint16_t New = 6, Exit = 7;
constexpr uint16_t BlockBegin = 8, BlockEnd = 9, JumpBegin = 10, JumpEnd = 11, ToggleDisplay = 12, BlockSave = 13,
                   BlockPrint = 14, BlockRead = 48, Indent = 35, Unindent = 36;
constexpr uint16_t SearchFor = 15, Again = 16, Replace = 49, Options = 22;
constexpr uint16_t Global = 23, IgnoreCase = 24, Backward = 25;
constexpr uint16_t SetMarker = 17, GotoMarker = 18;
constexpr uint16_t AsciiTable = 19, Calculator = 20, Calendar = 21;
constexpr uint16_t Open = 26, Save = 27, SaveAs = 28, Print = 29, PickFile = 30;
constexpr uint16_t Tab = 31, Format = 32, Paragraph = 33, GlobalFormat = 34, WordWrap = 37, Centre = 38, TabSize = 39,
                   ToggleTabs = 40, SetIndent = 41, RightMargin = 42;
constexpr uint16_t Clipboard = 43, Cut = 44, Copy = 45, Paste = 46;
}  // namespace item

class EditorMenu : public pc::ImageObject {
public:
    toolkit::MenuWindow bar, file, block, search, options, mark, utils, tab, format, clip;
};

// Builds the menu; on failure writes "Error initializing menu: " and the code to the
// console and stops the program.
void createEditorMenu(pc::Machine& m, Shell& sh);
// Draws the bar without a selection.
void drawMenuBar(pc::Machine& m, Shell& sh);
// Runs the menu, first opening the pull-down that holds the item with key openAt (-1: none),
// and acts on the choice.
void runEditorMenu(pc::Machine& m, Shell& sh, int openAt);

// Runs the editor's command loop with `command` handed to it first (0: none), then acts on
// the command that ended it: Quit and Alt+X request leaving, the utility keys run.
void runEditorCommand(pc::Machine& m, Shell& sh, uint8_t command);

// The texts the live items show.
std::string againText(std::string_view searchString);
std::string optionsText(std::string_view searchOptions);
// The search options after toggling letter G, U or B: other letters and repeats dropped.
std::string toggledSearchOption(std::string_view searchOptions, char letter);

}  // namespace shell
