/*
 * Expands nibble-packed topic text through a table of common bytes, and converts topic names
 * between plain strings and the complemented, length-prefixed entries of the name area.
 */
#include "toolkit/help_format.h"

namespace toolkit::help {

std::optional<size_t> expand(std::span<const uint8_t> packed, const uint8_t (&table)[16], std::span<uint8_t> out) {
    size_t n = 0;
    const size_t nibbles = packed.size() * 2;
    uint8_t current = 0;  // the packed byte being decoded, read before any write can reach it
    auto nibble = [&](size_t i) {
        // Nibbles must be fetched in order, because the high half comes from the byte saved with
        // the low half.
        if (i % 2 == 0) current = packed[i / 2];
        return uint8_t(i % 2 ? current >> 4 : current & 0x0F);
    };
    for (size_t i = 0; i < nibbles;) {
        uint8_t c = nibble(i++);
        uint8_t value;
        if (c < 15) {
            value = table[c];
        } else {
            // A literal needs two more nibbles: 1Fh 04h gives the literal 41h, then table[0].
            if (i + 2 > nibbles) return std::nullopt;
            uint8_t lo = nibble(i++);
            uint8_t hi = nibble(i++);
            value = uint8_t(lo | (hi << 4));
        }
        if (n >= out.size()) return std::nullopt;
        out[n++] = value;
    }
    return n;
}

std::optional<std::string> decodeName(std::span<const uint8_t> area, size_t offset, bool* searchable) {
    if (offset >= area.size()) return std::nullopt;
    uint8_t lenByte = area[offset];
    size_t len = size_t(~lenByte & 0x7F);
    if (searchable) *searchable = lenByte & 0x80;
    // An entry may end exactly at the end of the area, and a length of 0 gives an empty name.
    if (offset + 1 + len > area.size()) return std::nullopt;
    std::string s;
    for (size_t i = 0; i < len; ++i) s.push_back(char(~area[offset + 1 + i]));
    return s;
}

void encodeName(std::vector<uint8_t>& area, const std::string& name, bool searchable) {
    // The length has seven bits, so longer names are cut to 127 bytes.
    size_t len = name.size() > 127 ? 127 : name.size();
    area.push_back(uint8_t((~len & 0x7F) | (searchable ? 0x80 : 0)));
    for (size_t i = 0; i < len; ++i) area.push_back(uint8_t(~uint8_t(name[i])));
}

}  // namespace toolkit::help
