// The configuration record and the colour record carried inside MORVA's executable. Both
// programs declare these layouts identically; MORINST reads and writes exactly these bytes.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "pc/counted_string.h"

namespace config {

static_assert(std::endian::native == std::endian::little, "block words are stored low byte first and read in place");

// ColorChoice values: which byte of each attribute pair the windows use.
enum class ColorChoice : uint8_t { Auto = 0, Color = 1, Mono = 2 };

#pragma pack(push, 1)
struct ConfigRecord {
    uint16_t HotKey;  // low byte scan code, high byte BIOS shift bits (01 RShift .. 08 Alt)
    pc::CountedString<7> HotKeyPrompt;
    pc::CountedString<64> SwapPath;
    pc::CountedString<12> SwapName1;
    pc::CountedString<12> SwapName2;
    uint8_t UseEms;
    uint8_t ShowSwapMessage;
    uint8_t UseMouse;
    uint8_t ColorChoice;  // a config::ColorChoice value; others are read as Auto
    uint8_t AutoIndent;
    uint8_t WordWrap;
    uint8_t DeleteJoinsLines;
    uint8_t IndentStartsPara;
    uint8_t MakeBackups;
    uint8_t SmartTabs;
    uint8_t WrapAtColumn1;
    uint8_t TabSize;  // 1 to 72
    // Up to four characters; while it has three or fewer (DOS extensions have no more, and
    // MORINST takes no more), its fourth character byte holds the new-text encoding.
    pc::CountedString<4> DefaultExtension;
    pc::CountedString<64> DefaultFileSpec;
    uint8_t PrinterPort;  // 1 to 3
};
#pragma pack(pop)

static_assert(sizeof(ConfigRecord) == 184);
static_assert(offsetof(ConfigRecord, HotKey) == 0x00);
static_assert(offsetof(ConfigRecord, HotKeyPrompt) == 0x02);
static_assert(offsetof(ConfigRecord, SwapPath) == 0x0A);
static_assert(offsetof(ConfigRecord, SwapName1) == 0x4B);
static_assert(offsetof(ConfigRecord, SwapName2) == 0x58);
static_assert(offsetof(ConfigRecord, UseEms) == 0x65);
static_assert(offsetof(ConfigRecord, ShowSwapMessage) == 0x66);
static_assert(offsetof(ConfigRecord, UseMouse) == 0x67);
static_assert(offsetof(ConfigRecord, ColorChoice) == 0x68);
static_assert(offsetof(ConfigRecord, AutoIndent) == 0x69);
static_assert(offsetof(ConfigRecord, WordWrap) == 0x6A);
static_assert(offsetof(ConfigRecord, DeleteJoinsLines) == 0x6B);
static_assert(offsetof(ConfigRecord, IndentStartsPara) == 0x6C);
static_assert(offsetof(ConfigRecord, MakeBackups) == 0x6D);
static_assert(offsetof(ConfigRecord, SmartTabs) == 0x6E);
static_assert(offsetof(ConfigRecord, WrapAtColumn1) == 0x6F);
static_assert(offsetof(ConfigRecord, TabSize) == 0x70);
static_assert(offsetof(ConfigRecord, DefaultExtension) == 0x71);
static_assert(offsetof(ConfigRecord, DefaultExtension) + 1 + 3 == 0x75, "the new-text encoding byte");
static_assert(offsetof(ConfigRecord, DefaultFileSpec) == 0x76);
static_assert(offsetof(ConfigRecord, PrinterPort) == 0xB7);

// Editor option bits that the seven booleans from AutoIndent to WrapAtColumn1 control.
namespace editor_option {
constexpr uint32_t AutoIndent = 0x00000002;
constexpr uint32_t WordWrap = 0x00000008;
constexpr uint32_t DeleteJoinsLines = 0x00000010;
constexpr uint32_t IndentStartsPara = 0x00000040;
constexpr uint32_t MakeBackups = 0x00000800;
constexpr uint32_t WrapAtColumn1 = 0x00004000;
constexpr uint32_t SmartTabs = 0x01000000;
}  // namespace editor_option

// The editor's option set with the seven configured bits set or cleared and every other
// bit kept from `builtIn`.
uint32_t editorOptions(const ConfigRecord& c, uint32_t builtIn);
// DefaultFileSpec + "." + DefaultExtension, cut to 79 characters ("*.*" by default).
pc::CountedString<79> defaultFileSpec(const ConfigRecord& c);
// The encoding a new text (and a file of ASCII alone) is kept in.
enum class TextEncoding : uint8_t { Cp437 = 0, Utf8 = 1 };
// The byte that holds it: the fourth character byte of DefaultExtension, offset 0x75.
uint8_t* textEncodingByte(ConfigRecord& c);
// The stored encoding: CP437 for 0, UTF-8 for any other value (as MORINST's choice field
// reads it), and CP437 while DefaultExtension has four characters (its fourth is a character).
TextEncoding textEncoding(const ConfigRecord& c);
// The configured printer port 1..3; any other stored value gives port 1.
uint8_t printerPort(const ConfigRecord& c);
// A hotkey word is valid with shift bits 01..0F and a scan code 01..54 or 57..58.
bool validHotKey(uint16_t hotKey);

// --- colours ---------------------------------------------------------------------------

#pragma pack(push, 1)
// A PC text attribute for colour displays and one for monochrome displays. A mono byte of
// 0xFF stands for the mono mapping of the colour byte.
struct AttrPair {
    uint8_t color = 0x07;
    uint8_t mono = 0x07;
    constexpr bool operator==(const AttrPair&) const = default;
};

constexpr int kColorSetPairs = 31;

// Roles of the 31 pairs of a window's colour set, in their fixed order.
enum Pair : uint8_t {
    PairText = 0,
    PairControlChars = 1,
    PairFrame = 2,
    PairHeader = 3,
    PairShadow = 4,
    PairTextHighlight = 5,
    PairScrollBar = 12,
    PairSlider = 13,
    PairHotSpot = 14,
    PairMarkedBlock = 15,
    PairTextMarker = 16,
    PairSelectedItem = 20,
    PairProtectedItem = 21,
    PairHighlights = 22,
    PairAlternateItem = 23,
    PairAlternateSelected = 24,
    PairXrefTopic = 28,
    PairXrefSelected = 29,
    PairMouse = 30,
};

struct ColorSet {
    AttrPair pair[kColorSetPairs];
    constexpr const AttrPair& operator[](int i) const { return pair[i]; }
    constexpr AttrPair& operator[](int i) { return pair[i]; }
};

struct ColorRecord {
    ColorSet Editor;
    ColorSet Menu;
    ColorSet Help;
    ColorSet Directory;
    AttrPair StatusLine;
    AttrPair CalcNormal;
    AttrPair CalcSubheads;
    AttrPair CalcHighlight;
    AttrPair QuickRefDim;
    AttrPair QuickRefHighlight;
    ColorSet Reserved;
};
#pragma pack(pop)

static_assert(sizeof(AttrPair) == 2);
static_assert(sizeof(ColorSet) == 62);
static_assert(sizeof(ColorRecord) == 322);
static_assert(offsetof(ColorRecord, Editor) == 0x000);
static_assert(offsetof(ColorRecord, Menu) == 0x03E);
static_assert(offsetof(ColorRecord, Help) == 0x07C);
static_assert(offsetof(ColorRecord, Directory) == 0x0BA);
static_assert(offsetof(ColorRecord, StatusLine) == 0x0F8);
static_assert(offsetof(ColorRecord, CalcNormal) == 0x0FA);
static_assert(offsetof(ColorRecord, CalcSubheads) == 0x0FC);
static_assert(offsetof(ColorRecord, CalcHighlight) == 0x0FE);
static_assert(offsetof(ColorRecord, QuickRefDim) == 0x100);
static_assert(offsetof(ColorRecord, QuickRefHighlight) == 0x102);
static_assert(offsetof(ColorRecord, Reserved) == 0x104);

// The mono attribute that stands in for a colour attribute on a monochrome display:
// invisible stays invisible, a light or coloured background with dark text becomes reverse
// video, blue text becomes underlined, intensity and blink are kept.
uint8_t monoOf(uint8_t colorAttr);

// Whether windows use the mono byte of each pair, for a stored ColorChoice and the current
// BIOS video mode (Auto: mono in the black-and-white modes 0 and 2 and in mode 7).
bool useMono(uint8_t colorChoice, uint8_t videoMode);

// The attribute a pair gives; a mono byte of 0xFF is replaced by monoOf(color).
uint8_t attribute(AttrPair p, bool mono);

}  // namespace config
