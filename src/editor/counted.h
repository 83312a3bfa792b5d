// The editor's counted strings are the image's: a length byte, then N characters.
#pragma once
#include "pc/counted_string.h"

namespace editor {

template <size_t N>
using Counted = pc::CountedString<N>;

}  // namespace editor
