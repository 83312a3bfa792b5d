// Bulk moves of EMS pages between the page frame and the driver's store.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc::drivers {

// One pass over three distinct blocks of n bytes: the frame's bytes go to `out` while the
// bytes of `in` take their place in the frame (out[i] = frame[i]; frame[i] = in[i]). This is
// a remap of a physical page, the page leaving and the page arriving, without reading the
// frame twice.
void rotateThroughFrame(uint8_t* out, uint8_t* frame, const uint8_t* in, size_t n);

}  // namespace pc::drivers
