// Calendar arithmetic against the host's proleptic Gregorian calendar.
#include "utilities/day_number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace utilities::dates {
namespace {

namespace chr = std::chrono;

// Days since 1 January 1600 and the weekday by the host's calendar.
int32_t hostDayNumber(int d, int m, int y) {
    // Both operands count whole days, so the difference is exact, and 1 January 1600 itself gives
    // 0.
    auto days = chr::sys_days(chr::year(y) / m / d) - chr::sys_days(chr::year(1600) / 1 / 1);
    return int32_t(days.count());
}
// c_encoding counts from Sunday as 0 to Saturday as 6, the numbering weekday() has to share.
int hostWeekday(int d, int m, int y) { return int(chr::weekday(chr::sys_days(chr::year(y) / m / d)).c_encoding()); }

TEST(DayNumbers, KnownDatesAcrossTheRangeMatchTheHostCalendar) {
    struct Case {
        int d, m, y;
        // 0 is Sunday; 1 January 2000, a Saturday, has 6.
        int weekday;
    } cases[] = {
        {1, 1, 1600, 6}, {29, 2, 1600, 2}, {1, 3, 1600, 3}, {31, 12, 1699, 4}, {28, 2, 1900, 3}, {1, 3, 1900, 4},
        {1, 1, 2000, 6}, {29, 2, 2000, 2}, {1, 3, 2100, 1}, {28, 2, 2100, 0},  {29, 2, 2400, 2}, {31, 12, 3999, 5},
    };
    for (const Case& c : cases) {
        DayNumber n = toDayNumber(c.d, c.m, c.y);
        EXPECT_EQ(n, hostDayNumber(c.d, c.m, c.y)) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(weekday(n), c.weekday) << c.d << "." << c.m << "." << c.y;
        EXPECT_EQ(weekday(n), hostWeekday(c.d, c.m, c.y)) << c.d << "." << c.m << "." << c.y;
        Date back = fromDayNumber(n);
        // Day and month are packed into one number so that a single comparison covers both: 29
        // February gives 290200.
        EXPECT_EQ(back.day * 10000 + back.month * 100, c.d * 10000 + c.m * 100) << n;
        EXPECT_EQ(back.year, c.y) << n;
    }
    // The 400 years from 1600 hold 97 leap days: 400 * 365 + 97 = 146097.
    EXPECT_EQ(toDayNumber(1, 1, 2000), 146097);
}

TEST(DayNumbers, EveryDayOfTheRangeRoundTripsAndCountsLikeTheHost) {
    // Steps once per calendar day across month and year ends, so a gap or a repeat in the
    // numbering shows at the first wrong day.
    DayNumber expected = 0;
    for (int y = kFirstYear; y <= kLastYear; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= daysInMonth(m, y); ++d, ++expected) {
                DayNumber n = toDayNumber(d, m, y);
                // ASSERT ends the test at the first mismatch; a shifted count would otherwise fail
                // for each later day too.
                ASSERT_EQ(n, expected) << d << "." << m << "." << y;
                Date t = fromDayNumber(n);
                ASSERT_TRUE(t.day == d && t.month == m && t.year == y) << n;
            }
    // The loop takes its month lengths from daysInMonth, so this compares the total with an
    // independent calendar. The counter ends one past the last day: six 400-year cycles make
    // 876582, and 31 December 3999 is 876581.
    EXPECT_EQ(expected - 1, hostDayNumber(31, 12, 3999));
}

TEST(DayNumbers, LeapYearsAndInvalidDates) {
    for (int y : {1600, 2000, 2004, 2400, 2024}) EXPECT_TRUE(isLeapYear(y)) << y;
    for (int y : {1700, 1800, 1900, 2100, 2023, 3900}) EXPECT_FALSE(isLeapYear(y)) << y;
    EXPECT_EQ(daysInMonth(2, 1900), 28);
    EXPECT_EQ(daysInMonth(2, 2000), 29);
    // A month outside 1 to 12 has no days, so no day number can fit it.
    EXPECT_EQ(daysInMonth(13, 2000), 0);
    struct Bad {
        int d, m, y;
    } bad[] = {{31, 12, 1599}, {1, 1, 4000}, {29, 2, 2100}, {0, 5, 2000}, {31, 4, 2000}, {1, 0, 2000}};
    for (const Bad& b : bad) EXPECT_EQ(toDayNumber(b.d, b.m, b.y), kBadDate) << b.d << "." << b.m << "." << b.y;
    EXPECT_EQ(toDayNumber(1, 1, 24), toDayNumber(1, 1, 1924));  // two-digit years
    // 7 lies just past the valid weekdays 0 to 6, so it can't be mistaken for one.
    EXPECT_EQ(weekday(kBadDate), 7);
    EXPECT_EQ(fromDayNumber(kBadDate).year, 0);
}

TEST(DayNumbers, MovingByMonthsKeepsTheDayOrTakesTheMonthsLast) {
    // The day is cut only when the target month is too short: 31 January 2024 plus one month gives
    // 29 February, while 30 April gives 30 May, not the 31st.
    struct Case {
        int d, m, y, months, years;
        int td, tm, ty;  // 0: outside the range
    } cases[] = {
        {31, 1, 2024, 1, 0, 29, 2, 2024},   {29, 2, 2024, 0, 1, 28, 2, 2025},  {31, 3, 2023, -1, 0, 28, 2, 2023},
        {31, 3, 2024, -1, 0, 29, 2, 2024},  {15, 12, 2023, 1, 0, 15, 1, 2024}, {15, 1, 2024, -1, 0, 15, 12, 2023},
        {30, 4, 2024, 1, 0, 30, 5, 2024},   {31, 5, 2024, 1, 0, 30, 6, 2024},  {10, 6, 2024, 14, 0, 10, 8, 2025},
        {10, 6, 2024, -14, 0, 10, 4, 2023}, {1, 12, 3999, 1, 0, 0, 0, 0},      {31, 1, 1600, -1, 0, 0, 0, 0},
        {1, 6, 3999, 0, 1, 0, 0, 0},        {1, 6, 1600, 0, -1, 0, 0, 0},      {1, 11, 3999, 1, 0, 1, 12, 3999},
        {29, 2, 1600, -1, 0, 29, 1, 1600},
    };
    for (const Case& c : cases) {
        DayNumber n = moveByMonths(toDayNumber(c.d, c.m, c.y), c.months, c.years);
        // A move past either end must give kBadDate rather than stop at the nearest valid day.
        DayNumber want = c.ty ? toDayNumber(c.td, c.tm, c.ty) : kBadDate;
        // Needed only for the failure message; a bad date shows there with year 0.
        Date got = fromDayNumber(n);
        EXPECT_EQ(n, want) << c.d << "." << c.m << "." << c.y << " by " << c.months << " months, " << c.years
                           << " years gave " << got.day << "." << got.month << "." << got.year;
    }
}

}  // namespace
}  // namespace utilities::dates
