// Code page 437 and Unicode: the character each byte stands for, and UTF-8 to and from it.
// The display shows these glyphs; DOS names are these bytes while host names are UTF-8.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The character of a CP437 byte (00h as a blank, FFh as a no-break space).
char32_t cp437Glyph(uint8_t b);
// Appends `c` encoded as UTF-8.
void appendUtf8(std::string& out, char32_t c);
// The next code point of `s` from `at` (advanced past it); nullopt for bytes that are not
// well-formed UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> nextUtf8(std::string_view s, size_t& at);

}  // namespace pc
