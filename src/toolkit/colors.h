// Attribute pairs and colour sets. A pair holds a colour attribute and a mono attribute;
// which one a window uses follows the colour choice, and a mono byte of 0xFF stands for the
// toolkit's mono mapping of the colour byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/records.h"

namespace pc {
class Machine;
}

namespace toolkit {

using AttrPair = config::AttrPair;
using ColorSet = config::ColorSet;
constexpr int kPairsPerSet = config::kColorSetPairs;
static_assert(sizeof(ColorSet) == 62);

// Roles of the pairs of a colour set as the toolkit's components use them.
namespace pair {
constexpr int Text = 0;     // window text, menu and pick-list items
constexpr int Control = 1;  // control characters shown in text
constexpr int Frame = 2;    // frame lines and separators
constexpr int Header = 3;   // frame headers, the "more" arrows of a pick list
constexpr int Shadow = 4;
constexpr int Highlight = 5;    // text highlight
constexpr int Prompt = 6;       // prompt of a line entry, bottom-row messages
constexpr int EntryFresh = 7;   // a line-entry field before its first key (typing replaces it)
constexpr int EntryCursor = 8;  // the one-character field
constexpr int EntryField = 9;   // a line-entry field being edited
constexpr int ScrollBar = 12;   // scroll-bar track and arrows
constexpr int Slider = 13;
constexpr int HotSpot = 14;            // hot letter of the selected menu item
constexpr int Marked = 15;             // marked block
constexpr int Marker = 16;             // text marker
constexpr int Selected = 20;           // selected item of a menu or pick list
constexpr int Protected = 21;          // protected item of a menu or pick list
constexpr int Highlights = 22;         // hot letters of menu items
constexpr int Alternate = 23;          // marked (toggled) pick-list item
constexpr int AlternateSelected = 24;  // marked pick-list item under the cursor
constexpr int Mouse = 30;              // text mouse pointer while the window is active
}  // namespace pair

namespace choice {
constexpr uint8_t Auto = 0;
constexpr uint8_t Color = 1;
constexpr uint8_t Mono = 2;
}  // namespace choice

// The colour-to-mono mapping shared with the configuration (a mono byte of 0xFF).
inline uint8_t monoOf(uint8_t color) { return config::monoOf(color); }
inline uint8_t monoByte(AttrPair p) { return config::attribute(p, true); }
inline AttrPair resolved(AttrPair p) { return AttrPair{p.color, monoByte(p)}; }

// Configured colour choice (0 Auto, 1 Color, 2 Mono), kept in the program's toolkit data.
void setColorChoice(pc::Machine& m, uint8_t c);
uint8_t colorChoice(pc::Machine& m);
// Whether windows use mono bytes now: the choice, and with Auto the video mode and adapter
// (modes 0, 2 and 7, or a monochrome display reported by the BIOS).
bool usingMono(pc::Machine& m);
// The attribute byte of a pair as the screen shows it under the colour choice.
uint8_t attrOf(pc::Machine& m, AttrPair p);

// The toolkit's built-in colour set (windows that do not take theirs from the colour record).
const ColorSet& defaultColorSet();

}  // namespace toolkit
