// Byte copies that accept an empty source: a view of nothing may have a null data(), which
// memcpy and memmove must never be given, even with a length of zero.
#pragma once
#include <cstddef>
#include <cstring>

namespace pc {

// Copies n bytes (the ranges may overlap); nothing at all when n is 0.
inline void copyBytes(void* to, const void* from, size_t n) {
    if (n != 0) std::memmove(to, from, n);
}

}  // namespace pc
