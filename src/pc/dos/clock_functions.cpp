// INT 21h date and time, 2Ah-2Dh.
#include <ctime>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/functions.h"

namespace pc::dos {

namespace {
struct DosClock {
    int year, month, day, weekday, hour, minute, second, hundredths;
};

// The host's wall clock as the BIOS keeps it (tests may fix it), plus the offset programs
// set; hundredths from the timer ticks, as DOS counts them.
DosClock now(Machine& m) {
    bios::Bios* b = m.find<bios::Bios>();
    // Setting the date or time never touches the host clock; it only moves clockOffset, which is
    // added here on each reading.
    std::time_t tt = (b ? b->now() : std::time(nullptr)) + std::time_t(dosState(m).clockOffset);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // Taken from the tick count alone, so it does not turn over together with the seconds: 10
    // ticks give 54.
    auto hundredths = int(uint64_t(double(bda(m).ticks) * 100.0 / 18.2065) % 100);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec, hundredths};
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(int y, int mo, int d) {
    // January and February count as the end of the year before, which puts the leap day last.
    // 1980-01-01 becomes year 1979, era 4, yoe 379, doy 306, doe 138732, and the result is 3652.
    y -= mo <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int daysInMonth(int y, int mo) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return mo == 2 && leap ? 29 : kDays[mo - 1];
}

void getDate(Machine& m, Regs& r) {
    DosClock c = now(m);
    r.c = uint16_t(c.year);
    r.d = uint16_t(c.month << 8 | c.day);
    r.a.setL(uint8_t(c.weekday));
}

void setDate(Machine& m, Regs& r) {
    int y = r.cx(), mo = r.dh(), d = r.dl();
    // The month is tested before daysInMonth runs, because that indexes its table with mo - 1.
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) {
        r.a.setL(0xFF);
        return;
    }
    DosClock c = now(m);
    // Added to the old offset, not stored over it, since now() already includes that. The shift is
    // whole days of 86400 seconds.
    dosState(m).clockOffset += (daysFromCivil(y, mo, d) - daysFromCivil(c.year, c.month, c.day)) * 86400;
    r.a.setL(0);
}

void getTime(Machine& m, Regs& r) {
    DosClock c = now(m);
    r.c = uint16_t(c.hour << 8 | c.minute);
    r.d = uint16_t(c.second << 8 | c.hundredths);
}

void setTime(Machine& m, Regs& r) {
    int h = r.ch(), mi = r.cl(), s = r.dh(), hs = r.dl();
    if (h > 23 || mi > 59 || s > 59 || hs > 99) {
        r.a.setL(0xFF);
        return;
    }
    DosClock c = now(m);
    // The difference may be negative: going from 10:00:00 to 09:30:00 adds -1800. It counts whole
    // seconds, so the hundredths still come from the ticks.
    dosState(m).clockOffset += (h * 3600 + mi * 60 + s) - (c.hour * 3600 + c.minute * 60 + c.second);
    r.a.setL(0);
}
}  // namespace

void registerClockFunctions(Kernel& k) {
    k.setFunction(0x2A, getDate);
    k.setFunction(0x2B, setDate);
    k.setFunction(0x2C, getTime);
    k.setFunction(0x2D, setTime);
}

}  // namespace pc::dos
