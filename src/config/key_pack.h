// Packing key tables at compile time: bindings of one or two keystrokes to commands become
// the bytes of a packed table (config/key_table.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "config/key_table.h"
#include "config/key_words.h"

namespace config::key_pack {

struct Stroke {
    uint8_t b[2];
    uint8_t n;
};
consteval Stroke ext(uint8_t scan) { return {{0x00, scan}, 2}; }
consteval Stroke chr(char c) { return {{uint8_t(c), 0}, 1}; }
consteval Stroke ctl(char letter) { return {{keys::ctrl(letter), 0}, 1}; }

struct Binding {
    uint8_t command;
    Stroke first;
    Stroke second = {{0, 0}, 0};
};

// Packs bindings into a block of `Size` bytes: entries, terminator, zero padding.
template <size_t Size>
consteval std::array<uint8_t, Size> pack(std::initializer_list<Binding> bindings) {
    std::array<uint8_t, Size> out{};
    size_t pos = 0;
    for (const Binding& b : bindings) {
        out[pos++] = uint8_t(b.first.n + b.second.n + 1);
        for (int i = 0; i < b.first.n; ++i) out[pos++] = b.first.b[i];
        for (int i = 0; i < b.second.n; ++i) out[pos++] = b.second.b[i];
        out[pos++] = b.command;
    }
    out.at(pos) = 0;  // fails to compile when the entries leave no room for the terminator
    return out;
}

// Bytes taken by the entries of a packed table (up to its terminator).
template <size_t Size>
consteval size_t usedBytes(const std::array<uint8_t, Size>& t) {
    size_t pos = 0;
    while (t[pos] != 0) pos += t[pos] + 1u;
    return pos;
}
template <size_t Size>
consteval size_t entryCount(const std::array<uint8_t, Size>& t) {
    size_t pos = 0, n = 0;
    for (; t[pos] != 0; ++n) pos += t[pos] + 1u;
    return n;
}

}  // namespace config::key_pack
