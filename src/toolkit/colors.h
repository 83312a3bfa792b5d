// Attribute pairs and colour sets. A pair holds a colour attribute and a mono attribute;
// which one a window uses follows the colour choice, and a mono byte of 0xFF stands for the
// toolkit's mono mapping of the colour byte.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc { class Machine; }

namespace toolkit {

#pragma pack(push, 1)
struct AttrPair {
    uint8_t color = 0x07;
    uint8_t mono = 0x07;
    constexpr bool operator==(const AttrPair&) const = default;
};
static_assert(sizeof(AttrPair) == 2);

constexpr int kPairsPerSet = 31;

struct ColorSet {
    AttrPair pair[kPairsPerSet];
    AttrPair& operator[](int i) { return pair[i]; }
    const AttrPair& operator[](int i) const { return pair[i]; }
};
#pragma pack(pop)
static_assert(sizeof(ColorSet) == 62);

// Roles of the pairs of a colour set as the toolkit's components use them.
namespace pair {
constexpr int Text = 0;             // window text, menu and pick-list items
constexpr int Control = 1;          // control characters shown in text
constexpr int Frame = 2;            // frame lines and separators
constexpr int Header = 3;           // frame headers, the "more" arrows of a pick list
constexpr int Shadow = 4;
constexpr int Highlight = 5;        // text highlight
constexpr int Prompt = 6;           // prompt of a line entry, bottom-row messages
constexpr int EntryFresh = 7;       // a line-entry field before its first key (typing replaces it)
constexpr int EntryCursor = 8;      // the one-character field
constexpr int EntryField = 9;       // a line-entry field being edited
constexpr int ScrollBar = 12;       // scroll-bar track and arrows
constexpr int Slider = 13;
constexpr int HotSpot = 14;         // hot letter of the selected menu item
constexpr int Marked = 15;          // marked block
constexpr int Marker = 16;          // text marker
constexpr int Selected = 20;        // selected item of a menu or pick list
constexpr int Protected = 21;       // protected item of a menu or pick list
constexpr int Highlights = 22;      // hot letters of menu items
constexpr int Alternate = 23;       // marked (toggled) pick-list item
constexpr int AlternateSelected = 24;  // marked pick-list item under the cursor
constexpr int Mouse = 30;           // text mouse pointer while the window is active
}  // namespace pair

namespace choice {
constexpr uint8_t Auto = 0;
constexpr uint8_t Color = 1;
constexpr uint8_t Mono = 2;
}  // namespace choice

// The toolkit's colour-to-mono mapping: black or blue backgrounds give normal text
// (intense when the foreground is bright), other backgrounds reverse video; blink is kept.
constexpr uint8_t monoOf(uint8_t color) {
    uint8_t fg = color & 0x0F, bg = (color >> 4) & 0x07, blink = color & 0x80;
    uint8_t mono;
    if (bg <= 1) {
        if ((fg & 7) == 0) mono = (fg == 0 && bg == 0) ? 0x00 : 0x07;
        else mono = (fg & 8) ? 0x0F : 0x07;
    } else {
        mono = 0x70;
    }
    return uint8_t(mono | blink);
}

// The mono byte of a pair with 0xFF resolved.
constexpr uint8_t monoByte(AttrPair p) { return p.mono == 0xFF ? monoOf(p.color) : p.mono; }
constexpr AttrPair resolved(AttrPair p) { return AttrPair{p.color, monoByte(p)}; }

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
