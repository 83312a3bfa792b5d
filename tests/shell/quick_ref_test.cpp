// The quick-reference chart, opened with F9 from the editor: its lines, scrolling both ways,
// resizing, zoom, the blink switch through the BIOS and its state across openings.
#include <gtest/gtest.h>

#include "pc/bios/video.h"
#include "shell_fixture.h"
#include "toolkit/screen.h"
#include "utilities/quick_ref_win.h"

namespace shell::test {
namespace {

// Keys and checks are queued and play while popUp() runs the editor, so the chart is examined only
// from inside then(). The text stays unmodified, which is why Alt+X at the end of each test needs
// no answer to a save question.
class QuickRefTest : public ShellTest {
protected:
    // Gives the shell's own chart object, which outlives closing the window; its position and
    // blink setting can therefore be compared across openings.
    utilities::QuickRefWin& chart() { return *sh->quickRef; }
    // Chart row r (1 = the first shown value) at the start-up place: columns 3 to 78.
    std::string chartRow(int r) { return text(5 + r, 3, 78); }
    // Row 4 holds the headings and the values start at row 6, so both helpers fit only while the
    // window has its start-up place and size.
    std::string headings() { return text(4, 3, 78); }
};

TEST_F(QuickRefTest, F9ShowsTheChartAndScrollsToTheEnd) {
    createWindows();
    press(keys::F9);
    then([&] {
        // 256 codes with 16 rows showing give a last top code of 256 - 16 = 240. Across, the lines
        // are 78 columns wide and 76 show, which leaves 2 to scroll.
        EXPECT_EQ(chart().maxTop(), 240);
        EXPECT_EQ(chart().maxLeft(), 2);
        EXPECT_EQ(headings(), "Dec Chr  Binary  Hex Ascii Key Extended Scan    Color Foregrnd Backgrnd   Mo");
        EXPECT_EQ(chartRow(1).substr(0, 5), "  0  ") << dump();
        // Starts at offset 6 because offset 5, under the Chr heading, is left out of both
        // comparisons.
        EXPECT_EQ(chartRow(1).substr(6, 24), "  00000000  00  NUL     ");
        EXPECT_EQ(chartRow(16).substr(0, 3), " 15");
        EXPECT_TRUE(screenHas("Programmer's Quick Reference")) << dump();
        EXPECT_TRUE(bottom().find("<Alt M> Move,  <Alt R> Resize,  <Alt Z> Zoom,  <Esc> Close") != std::string::npos)
            << bottom();
    });
    press(keys::Down);
    then([&] {
        EXPECT_EQ(chart().topCode(), 1);
        EXPECT_EQ(chartRow(1).substr(0, 3), "  1");
        EXPECT_EQ(chartRow(16).substr(0, 3), " 16");
    });
    press(keys::ctrlKey(keys::PgDn));
    then([&] {
        EXPECT_EQ(chart().topCode(), 240);
        EXPECT_EQ(chartRow(1).substr(0, 3), "240");
        EXPECT_EQ(chartRow(16).substr(0, 3), "255") << dump();
    });
    // The top must stay at 240 here: PgUp goes back 16 rows to 224, whereas a top that had moved
    // on to 241 would give 225.
    press(keys::Down);  // limited at the end
    press(keys::PgUp);
    then([&] { EXPECT_EQ(chart().topCode(), 224); });
    press(keys::Up);
    then([&] {
        EXPECT_EQ(chartRow(1).substr(0, 3), "223");
        EXPECT_EQ(chartRow(2).substr(0, 3), "224");
    });
    press(keys::End);
    then([&] {
        EXPECT_EQ(chart().leftCol(), 2);
        // Scrolled by 2, the headings lose "De" on the left and gain "no" on the right.
        EXPECT_EQ(headings(), "c Chr  Binary  Hex Ascii Key Extended Scan    Color Foregrnd Backgrnd   Mono");
    });
    press(keys::Esc);
    then([&] { EXPECT_FALSE(screenHas("Programmer's Quick Reference")) << dump(); });
    press(keys::F9);  // the position stays
    then([&] {
        EXPECT_EQ(chart().topCode(), 223);
        EXPECT_EQ(chart().leftCol(), 2);
    });
    // Home comes first to undo the sideways scroll; the row check reads the first three columns,
    // which would otherwise start inside the code number.
    press(keys::Home);
    press(keys::ctrlKey(keys::PgUp));
    then([&] { EXPECT_EQ(chartRow(1).substr(0, 3), "  0"); });
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();
}

TEST_F(QuickRefTest, CtrlBSwitchesTheBiosBlinkStateAndBack) {
    createWindows();
    press(keys::F9);
    then([&] { EXPECT_TRUE(pc::bios::blinkEnabled(m)); });
    press(keys::ctrl('B'));
    then([&] {
        // The chart's own flag and the BIOS state are compared separately, since the key has to
        // change both together.
        EXPECT_FALSE(chart().blinking());
        EXPECT_FALSE(pc::bios::blinkEnabled(m));
    });
    press(keys::Esc);
    press(keys::F9);  // opening sets the display from the chart's own setting
    then([&] { EXPECT_FALSE(pc::bios::blinkEnabled(m)); });
    press(keys::ctrl('B'));
    then([&] {
        EXPECT_TRUE(chart().blinking());
        EXPECT_TRUE(pc::bios::blinkEnabled(m));
    });
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();
}

TEST_F(QuickRefTest, ResizeZoomAndMoveKeepTheLimits) {
    createWindows();
    press(keys::F9);
    press(keys::End);
    press(keys::alt('R'));
    // Ten columns fewer leave 66 of 78 showing, so the left limit grows from 2 to 12. Two rows
    // fewer leave 14, so the top limit becomes 256 - 14 = 242. The current left column, 2, is
    // still within the limit and must not move.
    press(keys::Left, 10);  // ten columns narrower
    press(keys::Up, 2);
    press(keys::Enter);
    then([&] {
        EXPECT_EQ(chart().maxLeft(), 12);
        EXPECT_EQ(chart().maxTop(), 242);
        EXPECT_EQ(chart().leftCol(), 2);
    });
    // Goes to the new right limit, 12, so that the zoom below starts from a position the wider
    // window no longer allows.
    press(keys::ctrlKey(keys::Right));
    then([&] { EXPECT_EQ(chart().leftCol(), 12); });
    press(keys::alt('Z'));
    then([&] {
        EXPECT_TRUE(chart().zoomed());
        // Zooming must pull the left column back from 12 to within the smaller limit. The checks
        // are upper bounds, so they do not depend on the exact zoomed width.
        EXPECT_LE(chart().maxLeft(), 2);
        EXPECT_LE(chart().leftCol(), chart().maxLeft());
    });
    press(keys::alt('Z'));
    then([&] {
        EXPECT_FALSE(chart().zoomed());
        // Leaving zoom brings back the resized width, hence 12 again and not the start-up limit of
        // 2.
        EXPECT_EQ(chart().maxLeft(), 12);
    });
    press(keys::F1);
    then([&] { EXPECT_TRUE(screenHas("The quick-reference chart")) << dump(); });
    // The first Esc closes the help and the second the chart; only then does Alt+U reach the
    // editor's menu.
    press(keys::Esc);
    press(keys::Esc);
    press(keys::alt('U'));
    type("a");  // Utils, ASCII Table
    then([&] { EXPECT_TRUE(screenHas("Programmer's Quick Reference")) << dump(); });
    press(keys::Esc);
    press(keys::alt('X'));
    popUp();
}

}  // namespace
}  // namespace shell::test
