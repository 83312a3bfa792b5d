// The calendar, opened with F4 from the editor: the month grid with today under the cursor,
// the day, week, month and year steps, the range limits, and its state across openings.
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "utilities/calendar_win.h"

namespace shell::test {
namespace {

using utilities::dates::toDayNumber;

// Each test queues key presses and checks in order, and popUp() at the end runs the program
// through them. Only setDate acts at once, so it comes before the calendar is opened. The cell and
// title helpers read fixed screen positions, so they hold only while the window has not been
// moved.
class CalendarTest : public ShellTest {
protected:
    // Sets the PC's date through DOS.
    void setDate(int d, int mo, int y) {
        pc::Regs r;
        // DOS function 2Bh takes the year in CX, the month in DH and the day in DL, so 31 January
        // gives DX = 0x011F. It answers AL = 0 when it accepts the date.
        r.a = 0x2B00;
        r.c = uint16_t(y);
        r.d = uint16_t(mo << 8 | d);
        m.interrupt(0x21, r);
        ASSERT_EQ(r.al(), 0);
    }
    // Screen place of a cell of the grid at its start-up place (cells from column 5, row 13).
    int cellRow(int cell) { return 13 + (cell - 1) / 7; }
    // Cells count from 1, seven to a row and four columns wide. Cell 32 has 31 cells before it,
    // which is 4 full rows and 3 cells, so it lies at row 17, column 17.
    int cellCol(int cell) { return 5 + 4 * ((cell - 1) % 7); }
    std::string cellText(int cell) { return text(cellRow(cell), cellCol(cell), cellCol(cell) + 3); }
    std::string title() {
        // The row is as wide as the seven day columns plus one. Trimming both ends lets month
        // names of different lengths be compared without their padding.
        std::string s = text(10, 5, 33);
        size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
        return b == std::string::npos ? "" : s.substr(b, e - b + 1);
    }
    utilities::CalendarWin& cal() { return *sh->calendar; }
    // "d.m.y" under the cursor.
    std::string cursorDate() {
        auto t = utilities::dates::fromDayNumber(cal().cursorDate());
        return std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
    }
    void showDate(int d, int mo, int y) {
        // Queued like a key press, so that the jump happens between the keys around it. The
        // arguments are captured by value because this call has returned by the time the step
        // runs.
        then([=, this] { cal().showDate(m, toDayNumber(d, mo, y)); });
    }
};

TEST_F(CalendarTest, F4ShowsThisMonthWithTodayUnderTheCursor) {
    setDate(31, 1, 2024);
    createWindows();
    press(keys::F4);
    then([&] {
        EXPECT_EQ(title(), "January 2024") << dump();
        EXPECT_EQ(text(11, 5, 33), " Sun Mon Tue Wed Thu Fri Sat ");
        EXPECT_TRUE(screenHas("Calendar")) << dump();
        // 1 January 2024 was a Monday: cell 2; the cell before it is 31 December.
        EXPECT_EQ(cal().firstCell(), 2);
        EXPECT_EQ(cellText(1), " 31 ");
        EXPECT_EQ(cellText(2), " 1  ");
        // The month's last day is at first cell + length - 1, here 2 + 31 - 1 = 32, which is also
        // today's cell.
        EXPECT_EQ(cellText(32), " 31 ");
        EXPECT_EQ(cellText(33), " 1  ");  // February follows
        EXPECT_EQ(cal().current(), 32);
        // Cell 31 is an ordinary day of the month, so it serves as the reference colour for both
        // the cursor and the neighbouring month's days. The + 1 skips the cell's leading blank.
        EXPECT_NE(attrAt(cellRow(32), cellCol(32) + 1), attrAt(cellRow(31), cellCol(31) + 1));
        EXPECT_NE(attrAt(cellRow(1), cellCol(1) + 1), attrAt(cellRow(31), cellCol(31) + 1));  // protected
        EXPECT_TRUE(bottom().find("<Alt M> Move,  <Esc> Close") != std::string::npos) << bottom();
    });
    press(keys::Esc);
    then([&] { EXPECT_FALSE(screenHas("January 2024")) << dump(); });
    // Nothing was typed into the text, so leaving asks no question about saving.
    press(keys::alt('X'));
    popUp();
}

TEST_F(CalendarTest, KeysStepByDayWeekMonthAndYear) {
    setDate(31, 1, 2024);
    createWindows();
    press(keys::F4);
    // Each step starts from the date the one before it left. A day that the new month lacks is cut
    // to its last day and not remembered: 31 January goes to 29 February, then 28 February 2025,
    // and PgUp gives 28 January, not the 31st. Ctrl+Home returns to the date set in DOS.
    struct Step {
        pc::KeyPress key;
        const char* date;
        const char* title;
    } steps[] = {
        {keys::PgDn, "29.2.2024", "February 2024"},
        {keys::ctrlKey(keys::PgDn), "28.2.2025", "February 2025"},
        {keys::PgUp, "28.1.2025", "January 2025"},
        {keys::Left, "27.1.2025", "January 2025"},
        {keys::Up, "20.1.2025", "January 2025"},
        {keys::Down, "27.1.2025", "January 2025"},
        {keys::Right, "28.1.2025", "January 2025"},
        {keys::Home, "1.1.2025", "January 2025"},
        {keys::Left, "1.1.2025", "January 2025"},  // the days before are December's
        {keys::End, "31.1.2025", "January 2025"},
        {keys::PgUp, "31.12.2024", "December 2024"},
        {keys::ctrlKey(keys::PgUp), "31.12.2023", "December 2023"},
        {keys::ctrlKey(keys::Home), "31.1.2024", "January 2024"},
        {keys::Enter, "31.1.2024", "January 2024"},  // no visible effect
    };
    // The queued checks hold references to the elements of steps, so the array must live until
    // popUp() has run.
    for (const Step& s : steps) {
        press(s.key);
        then([&] {
            EXPECT_EQ(cursorDate(), s.date) << "want " << s.date << "\n" << dump();
            EXPECT_EQ(title(), s.title) << "want " << s.date;
        });
    }
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();
}

TEST_F(CalendarTest, TheRangeEndsIn1600And3999AndSaturdayMonthsUseSixRows) {
    setDate(1, 6, 2024);
    createWindows();
    press(keys::F4);
    showDate(15, 12, 3999);
    // Both keys would lead into the year 4000, so the date must stay as it is, day included.
    press(keys::PgDn);
    press(keys::ctrlKey(keys::PgDn));
    then([&] { EXPECT_EQ(cursorDate(), "15.12.3999") << dump(); });
    showDate(10, 1, 1600);
    // The same at the lower end, where either key would lead into 1599.
    press(keys::PgUp);
    press(keys::ctrlKey(keys::PgUp));
    then([&] {
        EXPECT_EQ(cursorDate(), "10.1.1600");
        EXPECT_EQ(title(), "January 1600");
        EXPECT_EQ(cal().firstCell(), 7);  // a Saturday
    });
    // The 1st is in cell 7, so the 31st falls in cell 7 + 30 = 37, past the 35 cells of five rows.
    // The sixth row then ends with 1 to 5 April in cells 38 to 42.
    showDate(1, 3, 2025);  // March 2025 starts on a Saturday and has 31 days
    then([&] {
        EXPECT_EQ(cal().firstCell(), 7);
        EXPECT_EQ(cal().lastCell(), 37);
        EXPECT_EQ(cellText(1), " 23 ");  // the end of February
        EXPECT_EQ(cellText(6), " 28 ");
        EXPECT_EQ(cellText(37), " 31 ");
        EXPECT_EQ(cellText(42), " 5  ");
    });
    // A century year is a leap year only if 400 divides it.
    showDate(10, 2, 2100);  // no 29th in 2100, one in 2000
    then([&] { EXPECT_EQ(cal().lastCell() - cal().firstCell() + 1, 28); });
    showDate(10, 2, 2000);
    then([&] { EXPECT_EQ(cal().lastCell() - cal().firstCell() + 1, 29); });
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();
}

TEST_F(CalendarTest, ItKeepsItsMonthAndCursorBetweenOpeningsAndTheMenuOpensIt) {
    setDate(10, 5, 2024);
    createWindows();
    press(keys::F4);
    // 10 May becomes 10 June and then 11 June, so a calendar that went back to today on reopening
    // would fail both checks below.
    press(keys::PgDn);
    press(keys::Right);
    press(keys::Esc);
    press(keys::alt('U'));
    type("l");
    then([&] {
        EXPECT_EQ(title(), "June 2024") << dump();
        EXPECT_EQ(cursorDate(), "11.6.2024");
    });
    press(keys::F1);
    then([&] { EXPECT_TRUE(screenHas("The calendar")) << dump(); });
    press(keys::Esc);
    press(keys::alt('M'));
    press(keys::Right);
    press(keys::Enter);
    // The window is now one column further right, so the title is read from columns 6 to 34
    // instead of through title().
    then([&] { EXPECT_EQ(text(10, 6, 34).find("June 2024") != std::string::npos, true) << dump(); });
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();
}

}  // namespace
}  // namespace shell::test
