// Directory searches in progress (functions 4Eh/4Fh). A search keeps a snapshot of the
// directory's DOS view; the DTA's reserved bytes name its slot, so find-next needs nothing
// else from the program.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/dos/dos_names.h"

namespace pc::dos {

struct FoundName {
    enum class Kind : uint8_t { Entry, Dot, DotDot, Volume };
    Kind kind = Kind::Entry;
    std::string dos;  // listed name
    FcbName fcb{};
    std::string host;  // host path (the directory itself for "." and "..")
};

struct Search {
    uint32_t serial = 0;
    uint8_t drive = 0;
    std::vector<FoundName> names;
};

class Searches {
public:
    static constexpr uint16_t kSlots = 32;
    // Stores `s` in the next slot (the oldest search is forgotten); gives slot and serial.
    uint16_t start(Search s, uint32_t& serial);
    // The search in `slot` if it is still the one with `serial`.
    const Search* find(uint16_t slot, uint32_t serial) const;

private:
    std::array<Search, kSlots> slots_;
    uint16_t next_ = 0;
    uint32_t serial_ = 0;
};

}  // namespace pc::dos
