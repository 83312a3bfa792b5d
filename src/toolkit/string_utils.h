// String utilities over counted strings: padding, trimming, centring, numbers, file names,
// tabs and splitting a line at a margin. Results are written into a counted string of any
// capacity (through StrBuf) and cut to that capacity; the return value tells whether
// everything fitted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/counted_string.h"

namespace toolkit {

// A counted string of any capacity, reached through its length byte and characters.
class StrBuf {
public:
    template <size_t N>
    StrBuf(CountedString<N>& s) : len_(&s.len), chars_(s.chars), cap_(N) {}
    StrBuf(uint8_t* lengthByte, size_t capacity)
        : len_(lengthByte), chars_(reinterpret_cast<char*>(lengthByte + 1)), cap_(capacity) {}

    size_t capacity() const { return cap_; }
    size_t size() const { return *len_ > cap_ ? cap_ : *len_; }
    std::string_view view() const { return std::string_view(chars_, size()); }
    char* data() { return chars_; }
    // Replaces the contents (s may overlap them), cut to the capacity; false when cut.
    bool assign(std::string_view s);
    bool append(std::string_view s);
    bool append(char c, size_t count = 1);
    void resize(size_t n);  // shorter only, or blanks added

private:
    uint8_t* len_;
    char* chars_;
    size_t cap_;
};

namespace str {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
void toUpper(StrBuf s);
void toLower(StrBuf s);

// Pads with `fill` on the right (padRight) or left (padLeft) to `width`; never shortens.
bool padRight(StrBuf s, size_t width, char fill = ' ');
bool padLeft(StrBuf s, size_t width, char fill = ' ');
// Removes leading and/or trailing blanks (spaces and tabs).
void trimLeft(StrBuf s);
void trimRight(StrBuf s);
void trim(StrBuf s);
// Centres the (trimmed) text in `width` cells; a longer text is kept whole.
bool centre(StrBuf s, size_t width, char fill = ' ');
// `count` copies of `ch`.
bool repeat(StrBuf out, char ch, size_t count);

// Two upper-case hexadecimal digits of a byte; four of a word.
CountedString<2> hexByte(uint8_t b);
CountedString<4> hexWord(uint16_t w);
// Decimal text of a number, right-aligned in `width` (0: no padding).
bool numberToText(StrBuf out, long value, size_t width = 0);
// Decimal text with an optional sign, or hexadecimal after "$" (blanks around are ignored).
// False for anything else or a value that does not fit in a long.
bool textToNumber(std::string_view text, long& value);
// What a number prompt's text holds: nothing but blanks, a decimal number in [lowest,
// highest] (then stored in value), or anything else.
enum class TypedNumber : uint8_t { Empty, InRange, Invalid };
TypedNumber typedNumber(std::string_view text, int32_t lowest, int32_t highest, int32_t& value);

// File names: "C:\DIR\NAME.EXT" -> "NAME.EXT" (after the last '\', '/' or ':'), and the
// directory part up to and including that separator.
std::string_view fileNamePart(std::string_view path);
std::string_view directoryPart(std::string_view path);
// Whether the file-name part holds a '.'.
bool hasExtension(std::string_view path);
// The name with ".ext" added when it has no extension (defaultExtension), or with its
// extension replaced (forceExtension). `ext` is given without the point.
bool defaultExtension(StrBuf out, std::string_view name, std::string_view ext);
bool forceExtension(StrBuf out, std::string_view name, std::string_view ext);

// Tabs to blanks, with tab stops every `tabSize` columns (tabSize 1 to 255).
bool expandTabs(StrBuf out, std::string_view line, int tabSize);
// Runs of two or more blanks that end at a tab stop become tabs; text after a tab already in
// the line keeps its columns. The inverse of expandTabs for lines without literal tabs.
bool compressTabs(StrBuf out, std::string_view line, int tabSize);

// Where a line is split to fit `margin` columns: the head keeps the words that end within
// the margin (without the blanks at the split), the tail starts at the first non-blank after
// it. A line that fits is all head; a first word longer than the margin is cut at it.
struct Split {
    size_t headLength = 0;
    size_t tailStart = 0;  // == line length when there is no tail
};
Split splitAtMargin(std::string_view line, size_t margin);

}  // namespace str
}  // namespace toolkit
