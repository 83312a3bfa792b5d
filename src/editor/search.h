// Searching text: the pieces of the Search, Replace and Search again commands that need no
// editor state. The commands themselves are EdwinCore::search (search.cpp).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace editor {

// The search switch bits (sw::) an options string selects: B backward, G global, L local
// (within the block), N no asking, U ignore case; other letters are ignored.
uint8_t searchSwitches(std::string_view options);

// First column p of `pattern` in `text` searching from p = start upward (forward) or
// downward (backward); 0 when there is none.
// Inline: it runs once per line searched.
inline int findIn(std::string_view text, std::string_view pattern, int start, bool forward) {
    int len = int(text.size()), plen = int(pattern.size());
    int lastStart = len - plen + 1;
    if (lastStart < 1) return 0;
    if (forward) {
        if (start < 1) start = 1;
        const char* base = text.data();
        for (int p = start; p <= lastStart;) {
            auto* hit = static_cast<const char*>(std::memchr(base + p - 1, pattern[0], size_t(lastStart - p + 1)));
            if (!hit) return 0;
            p = int(hit - base) + 1;
            if (std::memcmp(hit, pattern.data(), size_t(plen)) == 0) return p;
            ++p;
        }
        return 0;
    }
    for (int p = std::min(start, lastStart); p > 0; --p)
        if (text[size_t(p - 1)] == pattern[0] && std::memcmp(text.data() + p - 1, pattern.data(), size_t(plen)) == 0)
            return p;
    return 0;
}

}  // namespace editor
