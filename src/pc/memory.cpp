#include "pc/memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace pc {

namespace {
// Zeroed pages from the system, touched only where the PC uses them: clearing the whole
// megabyte up front was a fifth of a short run's start.
uint8_t* zeroedBytes(size_t n) {
    void* p = std::calloc(n, 1);
    if (!p) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}
}  // namespace

void Memory::Release::operator()(uint8_t* p) const { std::free(p); }

Memory::Memory() : bytes_(zeroedBytes(kMemorySize + 0x10000)) {}

void Memory::copyIn(uint32_t linear, const void* src, size_t n) {
    std::memcpy(ptr(linear), src, std::min<size_t>(n, kMemorySize + 0x10000 - (linear & 0xFFFFF)));
}

void Memory::copyOut(uint32_t linear, void* dst, size_t n) const {
    std::memcpy(dst, ptr(linear), std::min<size_t>(n, kMemorySize + 0x10000 - (linear & 0xFFFFF)));
}

void Memory::fill(uint32_t linear, uint8_t v, size_t n) {
    std::memset(ptr(linear), v, std::min<size_t>(n, kMemorySize + 0x10000 - (linear & 0xFFFFF)));
}

std::string Memory::readString(Far f, size_t max) const {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
        char c = char(read8(f + uint16_t(i)));
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}

void Memory::writeString(Far f, std::string_view s, bool terminate) {
    for (size_t i = 0; i < s.size(); ++i) write8(f + uint16_t(i), uint8_t(s[i]));
    if (terminate) write8(f + uint16_t(s.size()), 0);
}

}  // namespace pc
