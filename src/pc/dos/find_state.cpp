/*
 * Keeps running searches in a ring of slots, each start() overwriting the oldest.
 */
#include "pc/dos/find_state.h"

namespace pc::dos {

uint16_t Searches::start(Search s, uint32_t& serial) {
    uint16_t slot = next_;
    next_ = uint16_t((next_ + 1) % kSlots);
    s.serial = ++serial_;
    // Serial 0 marks an unused slot, so the counter skips it when it wraps.
    if (s.serial == 0) s.serial = ++serial_;
    serial = s.serial;
    slots_[slot] = std::move(s);
    return slot;
}

const Search* Searches::find(uint16_t slot, uint32_t serial) const {
    if (slot >= kSlots || serial == 0 || slots_[slot].serial != serial) return nullptr;
    return &slots_[slot];
}

}  // namespace pc::dos
