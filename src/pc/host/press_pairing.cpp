/*
 * Judges a lone left or right press from its arguments alone, with no state kept, so the caller
 * must ask again while the answer is to wait.
 */
#include "pc/host/press_pairing.h"

namespace pc::host {

Pairing pairPress(uint8_t held, const HostInput& front, const HostInput* next,
                  std::chrono::steady_clock::duration waited) {
    constexpr uint8_t kPair = button::Left | button::Right;
    const uint8_t b = front.mouse.buttons;
    bool lonePress = front.kind == HostInput::Kind::Mouse && held == 0 && (b == button::Left || b == button::Right);
    if (!lonePress) return Pairing::Give;
    // A queued input settles the matter at once, however short the wait.
    if (next) {
        bool both = next->kind == HostInput::Kind::Mouse && (next->mouse.buttons & kPair) == kPair;
        return both ? Pairing::Merge : Pairing::Give;
    }
    return waited < kPressPairing ? Pairing::Wait : Pairing::Give;
}

}  // namespace pc::host
