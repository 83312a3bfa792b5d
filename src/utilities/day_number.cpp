/*
 * Converts between dates and a running day count in integer arithmetic, with the year taken to
 * start in March so that a leap day falls at its end. toDayNumber() and fromDayNumber() undo each
 * other for valid dates, and moveByMonths() goes through both. The first two months of 1600 lie
 * before the formulas' origin and are handled apart.
 */
#include "utilities/day_number.h"

namespace utilities::dates {

namespace {

int fullYear(int y) { return y < 100 ? 1900 + y : y; }

}  // namespace

bool isLeapYear(int year) {
    const int y = fullYear(year);
    if (y % 4 != 0 || y % 4000 == 0) return false;
    if (y % 100 != 0) return true;
    return y % 400 == 0;
}

int daysInMonth(int month, int year) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return isLeapYear(year) ? 29 : 28;
    default: return 0;
    }
}

bool isValid(int day, int month, int year) {
    const int y = fullYear(year);
    return day >= 1 && y >= kFirstYear && y <= kLastYear && month >= 1 && month <= 12 && day <= daysInMonth(month, y);
}

DayNumber toDayNumber(int d, int m, int year) {
    const int y = fullYear(year);
    if (!isValid(d, m, y)) return kBadDate;
    // The formula would put January and February 1600 one day too high, because yy would be -1 and
    // the division truncates toward zero.
    if (y == kFirstYear && m == 1) return d - 1;
    if (y == kFirstYear && m == 2) return d + 30;
    int32_t yy = y - kFirstYear - (m < 3 ? 1 : 0);
    int32_t mm = m < 3 ? m + 12 : m;
    // 1 January 2000 has yy 399 and mm 13, which gives 1 + 109572 + 36159 + 306 + 59 = 146097.
    return d + (yy / 100) * 146097 / 4 + (yy % 100) * 1461 / 4 + (153 * mm - 457) / 5 + 59;
}

Date fromDayNumber(DayNumber n) {
    if (n == kBadDate) return {};
    if (n < 60) return n <= 30 ? Date{n + 1, 1, kFirstYear} : Date{n - 30, 2, kFirstYear};
    const int32_t i = 4 * (n - 59) - 1;
    const int32_t j = 4 * ((i % 146097) / 4) + 3;
    int32_t year = 100 * (i / 146097) + j / 1461;
    const int32_t k = 5 * (((j % 1461) + 4) / 4) - 3;
    int32_t month = k / 153;
    const int32_t day = ((k % 153) + 5) / 5;
    if (month < 10) {
        month += 3;
    } else {
        month -= 9;
        ++year;
    }
    return Date{day, month, year + kFirstYear};
}

// Day 0 gives 6, a Saturday.
int weekday(DayNumber n) { return n == kBadDate ? 7 : (n + 6) % 7; }

DayNumber moveByMonths(DayNumber n, int months, int years) {
    Date t = fromDayNumber(n);
    int extra = 0;
    // Day 28 exists in every month, so the shifted day is valid; the excess is then added back or
    // cut to the month's end, as 31 January 2001 plus one month gives 28 February.
    if (t.day > 28) {
        extra = t.day - 28;
        t.day = 28;
    }
    t.year += years + months / 12;
    t.month += months % 12;
    // The remainder keeps its sign, so January minus two months gives -1, then November of the
    // year before.
    if (t.month <= 0) {
        t.month += 12;
        --t.year;
    }
    if (t.month > 12) {
        t.month -= 12;
        ++t.year;
    }
    const DayNumber moved = toDayNumber(t.day, t.month, t.year);
    if (moved == kBadDate) return kBadDate;
    const int length = daysInMonth(t.month, t.year);
    if (length < t.day + extra) return toDayNumber(length, t.month, t.year);
    return moved + extra;
}

}  // namespace utilities::dates
