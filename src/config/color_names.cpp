#include "config/color_names.h"

namespace config {

namespace {

constexpr uint16_t pairIn(uint16_t set, int pair) { return uint16_t(set + 2 * pair); }
constexpr uint16_t kEditor = 0x000, kMenu = 0x03E, kHelp = 0x07C, kDirectory = 0x0BA;

constexpr ColorName kEditorWindow[] = {
    {"Text", pairIn(kEditor, 0)},
    {"Control characters", pairIn(kEditor, 1)},
    {"Frame", pairIn(kEditor, 2)},
    {"Header", pairIn(kEditor, 3)},
    {"Text highlight", pairIn(kEditor, 5)},
    {"Scroll bar", pairIn(kEditor, 12)},
    {"Scroll bar slider", pairIn(kEditor, 13)},
    {"Hot spots", pairIn(kEditor, 14)},
    {"Marked block", pairIn(kEditor, 15)},
    {"Text marker", pairIn(kEditor, 16)},
    {"Mouse cursor", pairIn(kEditor, 30)},
};
constexpr ColorName kMenuWindow[] = {
    {"Text", pairIn(kMenu, 0)},        {"Frame", pairIn(kMenu, 2)},          {"Header", pairIn(kMenu, 3)},
    {"Shadow", pairIn(kMenu, 4)},      {"Scroll bars", pairIn(kMenu, 12)},   {"Sliders", pairIn(kMenu, 13)},
    {"Hot spots", pairIn(kMenu, 14)},  {"Selected item", pairIn(kMenu, 20)}, {"Protected item", pairIn(kMenu, 21)},
    {"Highlights", pairIn(kMenu, 22)}, {"Mouse", pairIn(kMenu, 30)},
};
constexpr ColorName kHelpWindow[] = {
    {"Text", pairIn(kHelp, 0)},
    {"Frame", pairIn(kHelp, 2)},
    {"Header", pairIn(kHelp, 3)},
    {"Shadow", pairIn(kHelp, 4)},
    {"Scroll bar", pairIn(kHelp, 12)},
    {"Sliders", pairIn(kHelp, 13)},
    {"Hot spot", pairIn(kHelp, 14)},
    {"Unselected X-ref topic", pairIn(kHelp, 28)},
    {"Selected X-ref color", pairIn(kHelp, 29)},
    {"Mouse cursor", pairIn(kHelp, 30)},
};
constexpr ColorName kDirectoryWindow[] = {
    {"Text", pairIn(kDirectory, 0)},
    {"Frame", pairIn(kDirectory, 2)},
    {"Header", pairIn(kDirectory, 3)},
    {"Shadow", pairIn(kDirectory, 4)},
    {"Scroll bars", pairIn(kDirectory, 12)},
    {"Sliders", pairIn(kDirectory, 13)},
    {"Hot spots", pairIn(kDirectory, 14)},
    {"Selected item", pairIn(kDirectory, 20)},
    {"Alternate item", pairIn(kDirectory, 23)},
    {"Alternate selected item", pairIn(kDirectory, 24)},
    {"Mouse", pairIn(kDirectory, 30)},
};
constexpr ColorName kStatusLine[] = {
    {"Status Line Text", 0x0F8},
};
constexpr ColorName kCalculator[] = {
    {"Normal text", 0x0FA},
    {"Highlighted text", 0x0FE},
    {"Subheads", 0x0FC},
};
constexpr ColorName kQuickReferenceChart[] = {
    {"Dim text", 0x100},
};
constexpr ColorName kCalendar[] = {
    {"Highlighted text", 0x102},
};

constexpr ColorSection kSections[] = {
    {"Editor Window", 1, kEditorWindow},
    {"Menu Window", 14, kMenuWindow},
    {"Help Window", 27, kHelpWindow},
    {"Directory Window", 39, kDirectoryWindow},
    {"Status Line", 53, kStatusLine},
    {"Calculator", 56, kCalculator},
    {"Quick reference chart", 61, kQuickReferenceChart},
    {"Calendar", 63, kCalendar},
};

}  // namespace

std::span<const ColorSection> colorSections() { return kSections; }

}  // namespace config
