/*
 * Lays a month out as 42 numbered cells and turns the cursor's cell back into a date. showDate
 * works out the layout, and itemText, cursorDate and the title drawing all read it, so it has to
 * run first; create does this with today's date. process lets the pick list handle its own keys,
 * then answers month, year and Today commands by showing another date, and hands back other
 * commands to its caller.
 */
#include "utilities/calendar_win.h"

#include <string>

#include "config/commands.h"
#include "dosapi/dos_calls.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace utilities {

namespace {

constexpr std::string_view kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kWeekdays = " Sun Mon Tue Wed Thu Fri Sat ";
// Seven cells of four characters plus one closing column, the same length as kWeekdays.
constexpr int kWidth = 29;

}  // namespace

uint16_t CalendarWin::create(pc::Machine& m, toolkit::CommandProcessor* keys, int x, int y) {
    if (toolkit::screenWidth(m) < 31 || toolkit::screenHeight(m) < 11) return toolkit::err::ScreenTooSmall;
    const uint16_t options = uint16_t(toolkit::toolkitData(m).defaultWindowOptions | toolkit::wopt::Framed);
    const toolkit::Rect cells{y + 3, x, y + 10, x + kWidth - 1};
    if (uint16_t e = PickList::create(m, cells, toolkit::defaultColorSet(), options, keys, kCells, 4)) return e;
    setOption(toolkit::wopt::Resizable, false);
    setListOptions(uint16_t(listOptions() | toolkit::popt::ClickChooses));
    if (uint16_t e = extendFrame(m, 3, 0, 0, 0)) return e;
    addSeparator(3);
    showDate(m, today(m));
    return 0;
}

dates::DayNumber CalendarWin::today(pc::Machine& m) const {
    const dosapi::Date d = dosapi::today(m);
    return dates::toDayNumber(d.day, d.month, d.year);
}

void CalendarWin::showDate(pc::Machine& m, dates::DayNumber n) {
    if (n == dates::kBadDate) {
        reportError(m, kBadDateError);
        return;
    }
    const dates::Date d = dates::fromDayNumber(n);
    calYear_ = int16_t(d.year);
    calMonth_ = int16_t(d.month);
    const int length = dates::daysInMonth(d.month, d.year);
    // Sunday counts as 0, so a month starting on a Friday has its first day in cell 6; with 31
    // days it ends in cell 36.
    firstCell_ = uint8_t(dates::weekday(dates::toDayNumber(1, d.month, d.year)) + 1);
    lastCell_ = uint8_t(firstCell_ + length - 1);
    // January is handled apart because there is no month 0; the December before it has 31 days.
    const int before = d.month == 1 ? 31 : dates::daysInMonth(d.month - 1, d.year);
    // Fills backwards from the cell before day 1: with first cell 6 and a previous month of 29
    // days, cells 5 down to 1 get 29 down to 25.
    for (int cell = firstCell_ - 1, day = before; cell >= 1; --cell, --day) cellDay_[cell - 1] = uint8_t(day);
    // After the last day the count restarts at 1 for the next month, so cells 37 to 42 get 1 to 6
    // when the month ends in cell 36.
    for (int cell = firstCell_, day = 1; cell <= kCells; ++cell, day = day == length ? 1 : day + 1)
        cellDay_[cell - 1] = uint8_t(day);
    setFirst(1);
    setCurrent(firstCell_ + d.day - 1);
    // create calls this before the window is on screen, when there is nothing to redraw.
    if (shown()) drawContents(m);
}

dates::DayNumber CalendarWin::cursorDate() const {
    return dates::toDayNumber(current() - (firstCell_ - 1), calMonth_, calYear_);
}

bool CalendarWin::itemText(pc::Machine&, int index, toolkit::ItemText& text) {
    std::string s = " " + std::to_string(cellDay_[index - 1]);
    s.resize(4, ' ');
    text = s;
    // True marks a cell of a neighbouring month as protected.
    return index < firstCell_ || index > lastCell_;
}

void CalendarWin::drawContents(pc::Machine& m) {
    const uint8_t a = attr(m, toolkit::pair::Text);
    std::string title = std::string(kMonthNames[calMonth_ - 1]) + " " + std::to_string(calYear_);
    // Centres the title, with an odd space going to the right: 10 characters in 29 columns get 9
    // spaces before and 10 after.
    std::string line(size_t((kWidth - int(title.size())) / 2), ' ');
    line += title;
    line.resize(kWidth, ' ');
    // The item area first: the inherited drawing paints the frame with its separator.
    PickList::drawContents(m);
    write(m, 1, 1, line, a);
    write(m, 2, 1, kWeekdays, a);
}

void CalendarWin::moveMonths(pc::Machine& m, int months, int years) {
    const dates::DayNumber n = dates::moveByMonths(cursorDate(), months, years);
    // A step that leads to no valid date is ignored without a message, and the current month
    // stays.
    if (n != dates::kBadDate) showDate(m, n);
}

uint8_t CalendarWin::process(pc::Machine& m) {
    for (;;) {
        const uint8_t c = PickList::process(m);
        switch (c) {
        case config::cmd::calendar::NextMonth: moveMonths(m, 1, 0); break;
        case config::cmd::calendar::PrevMonth: moveMonths(m, -1, 0); break;
        case config::cmd::calendar::NextYear: moveMonths(m, 0, 1); break;
        case config::cmd::calendar::PrevYear: moveMonths(m, 0, -1); break;
        case config::cmd::calendar::Today: showDate(m, today(m)); break;
        default: return c;
        }
    }
}

}  // namespace utilities
