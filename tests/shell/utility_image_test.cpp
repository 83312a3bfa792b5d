// The utility windows are bytes of the program image: copied out between two pop-ups,
// scribbled over and copied back, they open again with the state they had.
#include <gtest/gtest.h>

#include <vector>

#include "shell_fixture.h"
#include "utilities/calendar_win.h"
#include "utilities/quick_ref_win.h"

namespace shell::test {
namespace {

class UtilityImageTest : public ShellTest {
protected:
    void swapOutAndBack() {
        const uint32_t dataBegin = uint32_t(kDataSeg) * 16;
        std::vector<uint8_t> seg(sizeof(startup::MorvaData)), image(kHeapEnd - kHeapBegin);
        m.mem().copyOut(dataBegin, seg.data(), seg.size());
        m.mem().copyOut(kHeapBegin, image.data(), image.size());
        m.mem().fill(dataBegin, 0xCC, seg.size());
        m.mem().fill(kHeapBegin, 0xCC, image.size());
        m.mem().copyIn(dataBegin, seg.data(), seg.size());
        m.mem().copyIn(kHeapBegin, image.data(), image.size());
    }
};

TEST_F(UtilityImageTest, CalculatorCalendarAndChartKeepTheirStateAcrossASwap) {
    createWindows();
    press(keys::F3);
    type("d12*3=");
    press(keys::Esc);
    press(keys::F4);
    press(keys::PgDn);
    press(keys::Esc);
    press(keys::F9);
    press(keys::Down, 3);
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();

    int year = sh->calendar->year(), month = sh->calendar->month();
    swapOutAndBack();
    press(keys::F3);
    then([&] { EXPECT_EQ(text(7, 46, 49), "36 =") << dump(); });
    type("+4=");  // and it computes on: the INT 0 hook and the arithmetic work from the image
    then([&] { EXPECT_EQ(text(7, 46, 49), "40 =") << dump(); });
    type("f9e63+9e63=");  // an overflow reaches the calculator's own INT 0 handler
    then([&] { EXPECT_EQ(bottom().substr(0, 16), " Overflow error.") << bottom(); });
    type(" ");
    press(keys::Esc);
    press(keys::F4);
    then([&] {
        EXPECT_EQ(sh->calendar->year(), year);
        EXPECT_EQ(sh->calendar->month(), month);
    });
    press(keys::Esc);
    press(keys::F9);
    then([&] {
        EXPECT_EQ(sh->quickRef->topCode(), 3);
        EXPECT_EQ(text(6, 3, 5), "  3") << dump();
    });
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();
}

}  // namespace
}  // namespace shell::test
