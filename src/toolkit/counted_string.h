// Fixed-capacity counted strings (length byte, then the characters) for image objects.
#pragma once
#include "pc/counted_string.h"

namespace toolkit {

template <size_t N>
using CountedString = pc::CountedString<N>;

}  // namespace toolkit
