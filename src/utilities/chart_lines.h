// The quick-reference chart's lines: for each byte value one line of 78 characters with a
// parallel line of attributes (value, character, binary, hex, control name and key, extended
// key and scan code names, an attribute sample, colour names and the monochrome meaning).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace utilities::chart {

constexpr int kWidth = 78;
// The column headings, scrolled with the chart.
constexpr std::string_view kHeadings = "Dec Chr  Binary  Hex Ascii Key Extended Scan    Color Foregrnd Backgrnd   Mono";
static_assert(kHeadings.size() == kWidth);

struct Attrs {
    uint8_t text;   // window text: the unnamed columns, Dec and Hex
    uint8_t chart;  // most fields
    uint8_t alt;    // enhanced-keyboard keys; colour fields of 128-255 while blinking
};

struct Line {
    std::array<char, kWidth> text{};
    std::array<uint8_t, kWidth> attrs{};
    std::string_view view() const { return std::string_view(text.data(), text.size()); }
};

Line line(uint8_t value, bool blinking, const Attrs& a);

std::string_view extendedName(uint8_t code);  // "" when the code has none
std::string_view scanName(uint8_t code);
bool enhancedKey(uint8_t code);
std::string_view colourName(int colour);          // 0-15, 8 characters
std::string_view monoMeaning(uint8_t attribute);  // 7 characters

}  // namespace utilities::chart
