/*
 * Edits length-prefixed strings and converts, dissects and splits text. StrBuf holds pointers to a
 * string's length byte and characters, so passing it by value still changes the caller's string.
 * Functions whose output may share storage with their input build the result in a 255-character
 * scratch string and assign it at the end; their result is false if either the scratch or the
 * destination cut the text. The file-name functions return views into the caller's path, valid
 * only as long as that text is.
 */
#include "toolkit/string_utils.h"
#include "pc/bytes.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace toolkit {

bool StrBuf::assign(std::string_view s) {
    size_t n = std::min(s.size(), cap_);
    pc::copyBytes(chars_, s.data(), n);
    *len_ = uint8_t(n);
    return n == s.size();
}

bool StrBuf::append(std::string_view s) {
    size_t have = size();
    // size() never exceeds cap_, even if the length byte does, so this subtraction cannot wrap.
    size_t n = std::min(s.size(), cap_ - have);
    pc::copyBytes(chars_ + have, s.data(), n);
    *len_ = uint8_t(have + n);
    return n == s.size();
}

bool StrBuf::append(char c, size_t count) {
    size_t have = size();
    size_t n = std::min(count, cap_ - have);
    std::memset(chars_ + have, c, n);
    *len_ = uint8_t(have + n);
    return n == count;
}

void StrBuf::resize(size_t n) {
    if (n <= size()) *len_ = uint8_t(n);
    else append(' ', n - size());
}

namespace str {

namespace {
// A scratch counted string for results built from (possibly overlapping) inputs.
using Scratch = CountedString<255>;
}  // namespace

void toUpper(StrBuf s) {
    for (size_t i = 0; i < s.size(); ++i) s.data()[i] = upper(s.data()[i]);
}

void toLower(StrBuf s) {
    for (size_t i = 0; i < s.size(); ++i) s.data()[i] = lower(s.data()[i]);
}

bool padRight(StrBuf s, size_t width, char fill) {
    if (s.size() >= width) return true;
    return s.append(fill, width - s.size());
}

// The text has to move right, so fill and text are joined in the scratch first: "42" to width 5
// becomes three fills and "42". A width above 255 reports false.
bool padLeft(StrBuf s, size_t width, char fill) {
    if (s.size() >= width) return true;
    Scratch t;
    StrBuf tb(t);
    tb.append(fill, width - s.size());
    tb.append(s.view());
    return s.assign(t.view()) && width <= t.capacity();
}

void trimLeft(StrBuf s) {
    std::string_view v = s.view();
    size_t i = 0;
    while (i < v.size() && isBlank(v[i])) ++i;
    s.assign(v.substr(i));
}

void trimRight(StrBuf s) {
    std::string_view v = s.view();
    size_t n = v.size();
    while (n > 0 && isBlank(v[n - 1])) --n;
    s.resize(n);
}

void trim(StrBuf s) {
    trimRight(s);
    trimLeft(s);
}

bool centre(StrBuf s, size_t width, char fill) {
    trim(s);
    if (s.size() >= width) return true;
    // An odd blank goes to the right: "abc" in 8 cells gets 2 fills on the left and 3 on the
    // right.
    size_t left = (width - s.size()) / 2;
    Scratch t;
    StrBuf tb(t);
    tb.append(fill, left);
    tb.append(s.view());
    tb.append(fill, width - t.size());
    return s.assign(t.view()) && width <= t.capacity();
}

bool repeat(StrBuf out, char ch, size_t count) {
    out.assign({});
    return out.append(ch, count);
}

CountedString<2> hexByte(uint8_t b) {
    static constexpr char digits[] = "0123456789ABCDEF";
    char t[2] = {digits[b >> 4], digits[b & 15]};
    return CountedString<2>(std::string_view(t, 2));
}

CountedString<4> hexWord(uint16_t w) {
    CountedString<4> s(hexByte(uint8_t(w >> 8)).view());
    s.append(hexByte(uint8_t(w)).view());
    return s;
}

bool numberToText(StrBuf out, long value, size_t width) {
    char t[24];
    size_t n = 0;
    // Negating in unsigned arithmetic also works for LONG_MIN, whose magnitude does not fit in a
    // long.
    unsigned long u = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come out lowest first and are reversed afterwards: -42 is built as "24-". The do loop
    // runs once for zero, giving "0".
    do {
        t[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (value < 0) t[n++] = '-';
    std::reverse(t, t + n);
    out.assign({});
    if (width > n) out.append(' ', width - n);
    return out.append(std::string_view(t, n));
}

// The sign comes before the "$": "-$1F" gives -31, but "$-1F" is refused. value is left alone on
// failure.
bool textToNumber(std::string_view text, long& value) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    unsigned long v = 0;
    // A negative number may be one larger in magnitude than a positive one.
    const unsigned long limit =
        negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && upper(c) >= 'A' && upper(c) <= 'F') d = upper(c) - 'A' + 10;
        else return false;
        // Tests before multiplying, so v never overflows. With a 32-bit long, v = 214748364
        // accepts a further 7, as (2147483647 - 7) / 10 is 214748364, but a further 8 lowers the
        // quotient to 214748363 and fails.
        if (v > (limit - unsigned(d)) / unsigned(base)) return false;
        v = v * unsigned(base) + unsigned(d);
    }
    // The lowest long is returned by name because its magnitude cannot be converted to long and
    // then negated.
    value = negative ? (v == static_cast<unsigned long>(LONG_MAX) + 1 ? LONG_MIN : -long(v)) : long(v);
    return true;
}

TypedNumber typedNumber(std::string_view text, int32_t lowest, int32_t highest, int32_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return TypedNumber::Empty;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars reports overflow through ec and stops at the first character it cannot use, so
    // "12x" fails on the end test. It takes no leading plus sign, so "+5" is Invalid too.
    if (ec != std::errc() || end != text.data() + text.size() || v < lowest || v > highest) return TypedNumber::Invalid;
    value = v;
    return TypedNumber::InRange;
}

std::string_view fileNamePart(std::string_view path) {
    size_t p = path.find_last_of("\\/:");
    return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view directoryPart(std::string_view path) {
    return path.substr(0, path.size() - fileNamePart(path).size());
}

// Looking only at the file-name part keeps a dot in a directory name from counting.
bool hasExtension(std::string_view path) { return fileNamePart(path).find('.') != std::string_view::npos; }

bool defaultExtension(StrBuf out, std::string_view name, std::string_view ext) {
    Scratch t;
    StrBuf tb(t);
    bool ok = tb.assign(name);
    if (!hasExtension(name)) ok = tb.append(".") && tb.append(ext) && ok;
    return out.assign(t.view()) && ok;
}

bool forceExtension(StrBuf out, std::string_view name, std::string_view ext) {
    std::string_view file = fileNamePart(name);
    size_t dot = file.find('.');
    // Cuts at the first dot of the file name, not the last: "C:\A.B\N.T.X" has 12 characters and a
    // 5-character file name with its dot at 1, so 12 - 5 + 1 = 8 characters, "C:\A.B\N", are kept.
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, name.size() - file.size() + dot);
    Scratch t;
    StrBuf tb(t);
    bool ok = tb.assign(base) && tb.append(".") && tb.append(ext);
    return out.assign(t.view()) && ok;
}

bool expandTabs(StrBuf out, std::string_view line, int tabSize) {
    if (tabSize < 1) tabSize = 1;
    Scratch t;
    StrBuf tb(t);
    bool ok = true;
    size_t col = 0;
    for (char c : line) {
        if (c == '\t') {
            // The next stop strictly after col: with tabSize 8, column 3 goes to 8 (5 blanks) and
            // column 8 goes to 16.
            size_t next = (col / size_t(tabSize) + 1) * size_t(tabSize);
            ok = tb.append(' ', next - col) && ok;
            col = next;
        } else {
            ok = tb.append(std::string_view(&c, 1)) && ok;
            ++col;
        }
    }
    return out.assign(t.view()) && ok;
}

bool compressTabs(StrBuf out, std::string_view line, int tabSize) {
    if (tabSize < 1) tabSize = 1;
    Scratch t;
    StrBuf tb(t);
    bool ok = true;
    size_t col = 0, pending = 0;
    for (char c : line) {
        if (c == ' ') {
            ++pending;
            // pending counts blanks since the last stop or character. With tabSize 4, the two
            // blanks in "ab  cd" end at column 4 and become a tab; the single one in "abc d" stays
            // a blank.
            if (++col % size_t(tabSize) == 0) {
                ok = (pending >= 2 ? tb.append('\t') : tb.append(' ')) && ok;
                pending = 0;
            }
        } else if (c == '\t') {
            // Blanks before a tab lie in the same tab cell: the tab alone reaches the stop.
            ok = tb.append('\t') && ok;
            pending = 0;
            col = (col / size_t(tabSize) + 1) * size_t(tabSize);
        } else {
            ok = tb.append(' ', pending) && tb.append(std::string_view(&c, 1)) && ok;
            pending = 0;
            ++col;
        }
    }
    // Trailing blanks that did not reach a stop are still written.
    ok = tb.append(' ', pending) && ok;
    return out.assign(t.view()) && ok;
}

// In "hello world foo", margin 8 falls inside "world", so the search goes back to the blank at 5:
// head length 5, tail from 6. With margin 11 the blank just past "world" is used: head 11, tail
// from 12.
Split splitAtMargin(std::string_view line, size_t margin) {
    auto headEnd = [&](size_t end) {
        while (end > 0 && isBlank(line[end - 1])) --end;
        return end;
    };
    auto tailFrom = [&](size_t from) {
        while (from < line.size() && isBlank(line[from])) ++from;
        return from;
    };
    if (line.size() <= margin) return Split{headEnd(line.size()), line.size()};
    if (margin == 0) return Split{0, tailFrom(0)};
    // The last blank at or just after the margin whose words before it are not all blank.
    for (size_t j = margin + 1; j-- > 1;) {
        if (!isBlank(line[j])) continue;
        size_t head = headEnd(j);
        if (head > 0) return Split{head, tailFrom(j)};
        // Only blanks precede this one, so an earlier blank could not give a head either; the line
        // is cut at the margin.
        break;
    }
    return Split{margin, tailFrom(margin)};
}

}  // namespace str
}  // namespace toolkit
