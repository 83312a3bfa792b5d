// Keystrokes for scripted tests: characters and named keys as the keyboard sends them.
#pragma once
#include <cctype>
#include <string_view>

#include "pc/keys.h"
#include "pc/machine.h"
#include "typing.h"

namespace toolkit::test::keys {

using namespace ::test_keys;

inline void type(pc::Machine& m, std::string_view s) {
    for (char c : s) m.script().key(typing(c));
}
inline void press(pc::Machine& m, pc::KeyPress k, int times = 1) {
    for (int i = 0; i < times; ++i) m.script().key(k);
}
// A click of the given buttons at a 1-based screen cell: press, then release.
inline void click(pc::Machine& m, int row, int col, uint8_t buttons = pc::button::Left) {
    m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), buttons});
    m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), 0});
}

}  // namespace toolkit::test::keys
