// Searching text: the pieces of the Search, Replace and Search again commands that need no
// editor state. The commands themselves are EdwinCore::search (search.cpp).
#pragma once
#include <cstdint>
#include <string_view>

namespace editor {

// The search switch bits (sw::) an options string selects: B backward, G global, L local
// (within the block), N no asking, U ignore case; other letters are ignored.
uint8_t searchSwitches(std::string_view options);

// First column p of `pattern` in `text` searching from p = start upward (forward) or
// downward (backward); 0 when there is none.
int findIn(std::string_view text, std::string_view pattern, int start, bool forward);

}  // namespace editor
