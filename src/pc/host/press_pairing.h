// Both mouse buttons pressed together: terminals report the two presses one after the
// other, so a PC program would see a left (or right) click before the both-buttons click.
// A lone press of the left or right button from no buttons held is kept back for a moment;
// when the other button's press follows, the PC gets the two as one press of both.
#pragma once
#include <chrono>

#include "pc/host/key_decoder.h"

namespace pc::host {

constexpr std::chrono::milliseconds kPressPairing{80};

enum class Pairing : uint8_t {
    Give,   // hand the front input to the PC now
    Wait,   // keep it back: the other button's press may still come
    Merge,  // drop it: the next input presses both buttons
};

// What to do with `front`, the next mouse input for the PC. `held` are the buttons the PC
// last got; `next` is the input queued after it (nullptr: none yet); `waited` is how long
// `front` has been kept back.
Pairing pairPress(uint8_t held, const HostInput& front, const HostInput* next,
                  std::chrono::steady_clock::duration waited);

}  // namespace pc::host
