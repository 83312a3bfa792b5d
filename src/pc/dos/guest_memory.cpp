/*
 * Both copies go through one splitter, eachRun, which cuts a transfer into pieces contiguous in
 * guest memory; guestRun gives a direct pointer instead when one piece is enough.
 */
#include "pc/dos/guest_memory.h"

#include <algorithm>

namespace pc::dos {

namespace {
// 20h bytes at offset FFF0h come out as two runs of 10h, the second at offset 0 of the same
// segment.
template <class Fn>
void eachRun(Far at, size_t n, Fn fn) {
    size_t done = 0;
    while (done < n) {
        size_t inSegment = 0x10000 - at.off;
        size_t inMemory = kMemorySize - at.linear();
        size_t run = std::min({n - done, inSegment, inMemory});
        fn(at.linear(), done, run);
        done += run;
        // A full run of 10000h casts to 0, which is right: the offset has come full circle.
        at = at + uint16_t(run);
    }
}
}  // namespace

void copyToGuest(Memory& mem, Far at, const void* src, size_t n) {
    const auto* s = static_cast<const uint8_t*>(src);
    eachRun(at, n, [&](uint32_t linear, size_t done, size_t run) { mem.copyIn(linear, s + done, run); });
}

void copyFromGuest(const Memory& mem, Far at, void* dst, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    eachRun(at, n, [&](uint32_t linear, size_t done, size_t run) { mem.copyOut(linear, d + done, run); });
}

uint8_t* guestRun(Memory& mem, Far at, size_t n) {
    if (at.off + n > 0x10000 || at.linear() + n > kMemorySize) return nullptr;
    return mem.ptr(at.linear());
}

std::string readAsciiz(const Memory& mem, Far at, size_t max) { return mem.readString(at, max); }

}  // namespace pc::dos
