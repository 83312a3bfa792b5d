// Calendar arithmetic on day numbers: 0 is 1 January 1600, dates run to 31 December 3999.
// Two-digit years y (below 100) mean 1900 + y in every routine.
#pragma once
#include <cstdint>

namespace utilities::dates {

using DayNumber = int32_t;
constexpr DayNumber kBadDate = -1;
constexpr int kFirstYear = 1600, kLastYear = 3999;

struct Date {
    int day = 0, month = 0, year = 0;
};

bool isLeapYear(int year);
int daysInMonth(int month, int year);  // 0 for a month outside 1-12
bool isValid(int day, int month, int year);
DayNumber toDayNumber(int day, int month, int year);  // kBadDate for an invalid date
Date fromDayNumber(DayNumber n);                      // all 0 for kBadDate
int weekday(DayNumber n);                             // 0 Sunday .. 6 Saturday; 7 for kBadDate
// The same day of the month `months` and `years` later (or the month's last day when it is
// shorter); kBadDate outside the range.
DayNumber moveByMonths(DayNumber n, int months, int years);

}  // namespace utilities::dates
