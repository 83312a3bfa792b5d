// Moving and resizing a window from the keyboard; the bottom-row message; only Enter ends.
#include <gtest/gtest.h>

#include "config/blocks.h"
#include "shell/bottom_row.h"
#include "shell/window_move.h"
#include "shell_fixture.h"
#include "toolkit/colors.h"
#include "toolkit/command_window.h"

namespace shell::test {
namespace {

// The window is made directly by the fixture, apart from the shell's own windows, so a test can
// move or resize it without touching theirs. Its text area starts at rows 10 to 14 and columns 20
// to 40, and the frame lies outside that, with its top edge on row 9.
class WindowMoveTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        createWindows();
        w = toolkit::make<toolkit::CommandWindow>(m);
        ASSERT_EQ(w->create(m, toolkit::Rect{10, 20, 14, 40}, config::colorRecord().Editor,
                            uint16_t(toolkit::wopt::Framed | toolkit::wopt::Clear | toolkit::wopt::Resizable), own),
                  0);
        w->draw(m);
    }
    // Teardown runs in the reverse order of SetUp: the window is released while the machine is
    // still up, then deleted, and only then does the base fixture go.
    void TearDown() override {
        w->release(m);
        delete w;
        ShellTest::TearDown();
    }
    toolkit::CommandWindow* w = nullptr;
    toolkit::CommandProcessor* own = nullptr;
};

// The keys are queued before moveWindow runs and are consumed inside it. Up takes the top from 10
// to 9, two Lefts take the left edge from 20 to 18, then Down and Right bring them to 10 and 19.
// Esc and x change nothing, so the size stays the same and the result is 10, 19, 14, 39.
TEST_F(WindowMoveTest, ArrowsMoveAtOnceEscDoesNothingEnterEnds) {
    press(keys::Up);
    then([&] {
        EXPECT_EQ(w->textArea(), (toolkit::Rect{9, 20, 13, 40}));
        std::string msg = "\x18 \x19 \x1B \x1A to Move, <ENTER> to Accept";
        // The message is centred on 80 columns: its 34 characters leave 23 blanks on each side,
        // and an odd remainder would put the extra blank on the right.
        EXPECT_EQ(bottom(), std::string(size_t((80 - msg.size()) / 2), ' ') + msg +
                                std::string(80 - msg.size() - (80 - msg.size()) / 2, ' '));
        EXPECT_EQ(attrAt(25, 1), bottomRowAttr(m));
    });
    press(keys::Esc);
    press(keys::Left, 2);
    type("x");
    press(keys::Down);
    press(keys::Right);
    press(keys::Enter);
    moveWindow(m, *w);
    EXPECT_EQ(w->textArea(), (toolkit::Rect{10, 19, 14, 39}));
    EXPECT_EQ(w->processor(), own);  // its own processor is back
    EXPECT_TRUE(m.script().empty());
    // The window keeps its place the next time it is shown.
    w->erase(m);
    w->draw(m);
    EXPECT_EQ(w->frameRect().top, 9);
}

// Only the bottom and right edges follow the arrows. Up makes the bottom 13 and Right makes the
// right edge 41; twenty Downs would then reach row 33, but growth ends when the frame touches row
// 25.
TEST_F(WindowMoveTest, ResizingChangesTheSizeAndStopsAtTheScreenEdge) {
    press(keys::Up);     // one row less high
    press(keys::Right);  // one column wider
    then([&] { EXPECT_NE(bottom().find("to Resize, <ENTER> to Accept"), std::string::npos) << bottom(); });
    press(keys::Down, 20);  // cannot grow past the bottom of the screen
    press(keys::Enter);
    resizeWindow(m, *w);
    toolkit::Rect r = w->textArea();
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 41);
    EXPECT_EQ(w->frameRect().bottom, 25);
}

class BottomRowTest : public ShellTest {};

TEST_F(BottomRowTest, MessagesAndTheFatalError) {
    // Painting first puts something other than a blank in column 80, which the check after
    // clearBottomRow relies on.
    paintScreen();
    createWindows();
    uint8_t pair6 = bottomRowAttr(m);
    EXPECT_EQ(pair6, toolkit::attrOf(m, config::colorRecord().Editor[6]));
    clearBottomRow(m);
    EXPECT_EQ(text(25, 1, 79), std::string(79, ' '));
    EXPECT_NE(text(25, 80, 80), " ");  // 79 blanks: the last column keeps what was there
    EXPECT_EQ(attrAt(25, 79), pair6);
    showOnBottomRow(m, "left", false);
    EXPECT_EQ(bottom(), "left" + std::string(76, ' '));
    // fatalError leaves by throwing ProgramHalt with exit code 1, so reaching the line after the
    // call is itself a failure.
    try {
        fatalError(m, "Error reading X.TXT");
        ADD_FAILURE() << "a fatal error returned";
    } catch (const pc::dos::ProgramHalt& h) { EXPECT_EQ(h.code, 1); }
    EXPECT_EQ(bottom().substr(0, 20), "Error reading X.TXT ");
    EXPECT_EQ(attrAt(25, 1), pair6);
    // Rows 1 and 12 stand for the rest of the screen, which is blank once the fatal message is up.
    EXPECT_EQ(text(1), std::string(80, ' '));
    EXPECT_EQ(text(12), std::string(80, ' '));
}

}  // namespace
}  // namespace shell::test
