// The Search, Replace and Search again commands (SearchCommands), and the pieces of them that
// need no editor state: the options' switches and finding a pattern in one line.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "editor/edwin_core.h"

namespace editor {

// A place in the text a search starts from or found its pattern at (line null: none).
struct SearchHit {
    EdLine* line = nullptr;
    int32_t lineNo = 0;
    int col = 0;
};

struct SearchCommands {
    // Search (ask), Replace (ask, replace) and Search again (neither): prompts for the strings
    // and options when asked, finds the matches, shows them and replaces them as answered.
    static void search(EdwinCore& e, pc::Machine& m, bool ask, bool replace);

private:
    static bool askSearch(EdwinCore& e, pc::Machine& m, bool replace);
    static SearchHit findMatch(EdwinCore& e, pc::Machine& m, SearchHit from, std::string_view pattern, bool forward,
                               bool ignoreCase);
    static bool replaceMatch(EdwinCore& e, pc::Machine& m, const SearchHit& hit, int patternLen);
};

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
            auto* hit =
                static_cast<const char*>(std::memchr(base + p - 1, pattern[0], size_t(lastStart) - size_t(p) + 1));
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
