// The calendar window: one month as a grid of 42 day cells (7 columns of 4 characters, six
// rows, Sunday first) in a pick list whose cells of the neighbouring months are protected,
// with the month and year above. It keeps its month and cursor between openings.
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "toolkit/pick_list.h"
#include "utilities/day_number.h"

namespace utilities {

class CalendarWin : public toolkit::PickList {
public:
    static constexpr int kCells = 42;
    static constexpr uint16_t kBadDateError = 8501;

    // The cells over columns x..x+28, rows y+3..y+10, the frame extended three rows up for
    // the month line, the weekday line and a separator; shows today. 8301 when the screen
    // has fewer than 31 columns or 11 rows.
    uint16_t create(pc::Machine& m, toolkit::CommandProcessor* keys, int x = 5, int y = 10);

    // The pick list's own loop, then the month and year steps and Today, until another
    // command ends it.
    uint8_t process(pc::Machine& m) override;
    bool itemText(pc::Machine& m, int index, toolkit::ItemText& text) override;
    void drawContents(pc::Machine& m) override;

    // Shows the month of day number n with the cursor on it; 8501 for a bad date.
    void showDate(pc::Machine& m, dates::DayNumber n);
    dates::DayNumber today(pc::Machine& m) const;
    // The date under the cursor.
    dates::DayNumber cursorDate() const;
    int year() const { return calYear_; }
    int month() const { return calMonth_; }
    int firstCell() const { return firstCell_; }
    int lastCell() const { return lastCell_; }
    int cellDay(int cell) const { return cellDay_[cell - 1]; }

private:
    void moveMonths(pc::Machine& m, int months, int years);

    int16_t calYear_ = 0;
    int16_t calMonth_ = 0;
    uint8_t firstCell_ = 1;
    uint8_t lastCell_ = 1;
    uint8_t cellDay_[kCells] = {};
};

}  // namespace utilities
