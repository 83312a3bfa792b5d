// Small text helpers shared by the editor's command files.
#pragma once
#include <string_view>

#include "editor/counted.h"

namespace editor {

// A blank is a space or any control character.
inline bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

inline std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

inline unsigned leadingSpaces(std::string_view s) {
    unsigned n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return n;
}

// The file-name part of a path: after the last backslash, slash or colon.
inline std::string_view baseName(std::string_view path) {
    size_t cut = path.find_last_of("\\:/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

inline bool hasExtension(std::string_view path) { return baseName(path).find('.') != std::string_view::npos; }

// Columns lo..hi (1-based, inclusive) of s, clipped to its length.
inline std::string_view columns(std::string_view s, int lo, int hi) {
    if (lo < 1) lo = 1;
    if (hi > int(s.size())) hi = int(s.size());
    if (hi < lo) return {};
    return s.substr(size_t(lo - 1), size_t(hi - lo + 1));
}

// a + b + c, cut at 255 characters.
inline Counted<255> concat(std::string_view a, std::string_view b, std::string_view c = {}) {
    Counted<255> t;
    t = a;
    t.append(b);
    t.append(c);
    return t;
}

// Columns 1..width of s, filled with spaces when s is shorter.
inline Counted<255> padded(std::string_view s, int width) {
    Counted<255> t;
    t = columns(s, 1, width);
    while (int(t.len) < width) t.chars[t.len++] = ' ';
    return t;
}

}  // namespace editor
