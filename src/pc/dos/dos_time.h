// Packed DOS file date and time (local time, two-second resolution, years 1980-2107).
#pragma once
#include <cstdint>
#include <ctime>

namespace pc::dos {

struct DosStamp {
    uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

// Host time to DOS stamp; times before 1980 give 1-Jan-1980 00:00:00, after 2107 the last
// second DOS can express.
DosStamp stampOf(time_t t);
// DOS stamp to host time; -1 for a stamp that names no valid day or time.
time_t timeOf(DosStamp s);

}  // namespace pc::dos
