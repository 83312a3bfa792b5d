// The colour record's pairs that MORINST offers, under the names its colour list shows them
// by: eight sections, each a heading (with its row in the list) and labelled pairs, each pair
// named by its offset in the colour record (colour byte; the mono byte follows it).
#pragma once
#include <cstdint>
#include <span>

namespace config {

struct ColorName {
    const char* label;
    uint16_t offset;  // of the pair in the colour record
};
struct ColorSection {
    const char* heading;
    int row;
    std::span<const ColorName> entries;
};

std::span<const ColorSection> colorSections();

}  // namespace config
