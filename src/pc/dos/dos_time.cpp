/*
 * Converts between host time and packed DOS stamps through the host's local time zone, clamping on
 * the way in and refusing bad fields on the way out.
 */
#include "pc/dos/dos_time.h"

namespace pc::dos {

DosStamp stampOf(time_t t) {
    struct tm tm;
    // The fallback date is 1 January, not zero: a zero date has month 0, which timeOf refuses.
    if (!localtime_r(&t, &tm)) return DosStamp{0, (1 << 5) | 1};
    int year = tm.tm_year + 1900;
    if (year < 1980) return DosStamp{0, (1 << 5) | 1};
    if (year > 2107) return DosStamp{uint16_t((23 << 11) | (59 << 5) | 29), uint16_t((127 << 9) | (12 << 5) | 31)};
    DosStamp s;
    s.time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    s.date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    return s;
}

time_t timeOf(DosStamp s) {
    struct tm tm = {};
    tm.tm_year = (s.date >> 9) + 80;
    tm.tm_mon = ((s.date >> 5) & 0x0F) - 1;
    tm.tm_mday = s.date & 0x1F;
    tm.tm_hour = s.time >> 11;
    tm.tm_min = (s.time >> 5) & 0x3F;
    tm.tm_sec = (s.time & 0x1F) * 2;
    // The seconds field can hold 30 or 31, which double to 60 and 62 and are refused here.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday == 0 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return -1;
    // Lets mktime work out whether daylight saving applies, as a stamp does not record it.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

}  // namespace pc::dos
