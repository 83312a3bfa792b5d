// Bulk moves of memory: EMS pages between the page frame and the driver's store, and the
// exchange of two blocks (a program swapping its memory through the page frame).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc::drivers {

// One pass over three distinct blocks of n bytes: the frame's bytes go to `out` while the
// bytes of `in` take their place in the frame (out[i] = frame[i]; frame[i] = in[i]). This is
// a remap of a physical page, the page leaving and the page arriving, without reading the
// frame twice.
void rotateThroughFrame(uint8_t* out, uint8_t* frame, const uint8_t* in, size_t n);

// Exchanges two distinct, non-overlapping blocks of n bytes (a[i] <-> b[i]), a vector at a time.
void exchangeBlocks(uint8_t* a, uint8_t* b, size_t n);

}  // namespace pc::drivers
