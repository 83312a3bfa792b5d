/*
 * Checks text windows by comparing the emulated screen and the calls' error codes with values
 * worked out by hand. A test creates a window from a text rectangle whose frame lies one cell
 * outside it, draws it, and reads characters and attributes back by row and column, both counted
 * from 1. Where the background matters, the screen is filled with a pattern and copied before the
 * first draw, since erase has to bring back exactly that copy. Other tests change size, position,
 * limits or colours and read the resulting rectangles, click areas or attributes.
 */
#include "toolkit/command_window.h"

#include <gtest/gtest.h>

#include "toolkit/colors.h"
#include "toolkit/command_processor.h"
#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

class CommandWindowTest : public ToolkitTest {
protected:
    // EXPECT is used because GoogleTest's fatal ASSERT macros work only in functions that return
    // void. The window gets no command processor, so these tests call its methods directly.
    CommandWindow* framed(Rect text, uint16_t options = wopt::Framed | wopt::Clear | wopt::Resizable) {
        auto* w = make<CommandWindow>(m);
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(w->create(m, text, defaultColorSet(), options, nullptr), err::None);
        return w;
    }
};

TEST_F(CommandWindowTest, FramedWindowWithPartsDrawsAndErasesWithoutTrace) {
    paintPattern();
    auto before = snapshot();
    CommandWindow* w = framed(Rect{5, 10, 12, 40});
    w->setHeader(hpos::TopCentre, " Title ");
    w->setHeader(hpos::BottomCentre, " footer ");
    w->setShadow(true);
    w->setScrollBars(true, true);
    w->setVRange(0, 100);
    w->setHRange(0, 10);
    w->addSeparator(3);
    ASSERT_EQ(w->draw(m), err::None);

    const ColorSet& c = defaultColorSet();
    // Frame corners and lines in the frame pair, header in the header pair.
    EXPECT_EQ(charAt(4, 9), 0xDA);
    EXPECT_EQ(charAt(13, 41), 0xD9);
    EXPECT_EQ(attrAt(4, 9), c[pair::Frame].color);
    EXPECT_EQ(text(4, 22, 28), " Title ");  // centred on the 33-cell frame line
    EXPECT_EQ(attrAt(4, 22), c[pair::Header].color);
    // The bottom frame line runs from column 9 to 41, 33 cells. Eight characters leave 25, halved
    // and rounded down to 12, so the text starts at column 21.
    EXPECT_EQ(text(13, 21, 28), " footer ");
    // Interior cleared in the text pair; separator joins the frame.
    EXPECT_EQ(text(5, 10, 40), std::string(31, ' '));
    EXPECT_EQ(attrAt(5, 10), c[pair::Text].color);
    EXPECT_EQ(charAt(7, 9), 0xC3);
    EXPECT_EQ(charAt(7, 20), 0xC4);
    EXPECT_EQ(charAt(7, 41), 0xB0);  // the scroll bar keeps its column
    // Vertical bar: arrows at the ends of the text rows, slider at the top (pos 0).
    EXPECT_EQ(charAt(5, 41), 0x18);
    EXPECT_EQ(charAt(12, 41), 0x19);
    EXPECT_EQ(charAt(6, 41), 0xDB);
    EXPECT_EQ(attrAt(6, 41), c[pair::Slider].color);
    EXPECT_EQ(charAt(8, 41), 0xB0);
    EXPECT_EQ(attrAt(8, 41), c[pair::ScrollBar].color);
    // Horizontal bar on the bottom line.
    EXPECT_EQ(charAt(13, 10), 0x1B);
    EXPECT_EQ(charAt(13, 40), 0x1A);
    // Shadow: characters beneath kept, attribute replaced.
    EXPECT_EQ(attrAt(14, 20), c[pair::Shadow].color);
    // The copy holds 80 cells a row counted from 0, with the character in the low byte: row 14,
    // column 20 is index 13 * 80 + 19 = 1059.
    EXPECT_EQ(charAt(14, 20), uint8_t(before[(14 - 1) * 80 + 19]));
    EXPECT_EQ(attrAt(8, 42), c[pair::Shadow].color);

    w->erase(m);
    EXPECT_FALSE(w->shown());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CommandWindowTest, RedrawWhileShownStillErasesToTheOriginalScreen) {
    paintPattern();
    auto before = snapshot();
    CommandWindow* w = framed(Rect{3, 3, 8, 20});
    w->setShadow(true);
    w->draw(m);
    w->writePair(m, 2, 2, "text", pair::Text);
    // This second draw must not save the screen beneath again: it would store the window's own
    // picture, and erase would then put that back.
    w->draw(m);
    ASSERT_TRUE(w->move(m, 1, 2));
    ASSERT_EQ(w->resize(m, 2, 5), err::None);
    w->erase(m);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CommandWindowTest, CreateFailsWhenTheScreenIsTooSmall) {
    auto* w = make<CommandWindow>(m);
    // 45 columns of text plus a frame do not fit a 40-column screen.
    pc::bda(m).columns = 40;
    refreshScreen(m);
    EXPECT_EQ(w->create(m, Rect{5, 2, 10, 46}, defaultColorSet(), wopt::Framed, nullptr), err::ScreenTooSmall);
    // Rows beyond the bottom as well.
    pc::bda(m).columns = 80;
    refreshScreen(m);
    EXPECT_EQ(w->create(m, Rect{20, 2, 25, 20}, defaultColorSet(), wopt::Framed, nullptr), err::ScreenTooSmall);
    EXPECT_EQ(w->create(m, Rect{20, 2, 24, 20}, defaultColorSet(), wopt::Framed, nullptr), err::None);
}

TEST_F(CommandWindowTest, CreateReportsShortMemory) {
    auto* w = make<CommandWindow>(m);
    ASSERT_NE(w, nullptr);
    // Leave no room for the buffer that keeps the screen beneath.
    while (heap->allocate(256)) {}
    // Small pieces use up what the 256-byte requests left over. The window object was made before,
    // so create is what runs out of memory first.
    while (heap->allocate(8)) {}
    EXPECT_EQ(w->create(m, Rect{2, 2, 20, 70}, defaultColorSet(), wopt::Framed, nullptr), err::NoMemory);
    EXPECT_EQ(make<CommandWindow>(m), nullptr);
}

TEST_F(CommandWindowTest, ResizeAndZoomNeedTheResizableOption) {
    CommandWindow* w = framed(Rect{5, 5, 10, 30}, wopt::Framed);
    EXPECT_EQ(w->resize(m, 1, 1), err::NotResizable);
    EXPECT_EQ(w->zoom(m), err::NotResizable);
    EXPECT_EQ(w->textArea(), (Rect{5, 5, 10, 30}));

    w->setOption(wopt::Resizable, true);
    EXPECT_EQ(w->resize(m, 1, 2), err::None);
    EXPECT_EQ(w->textArea(), (Rect{5, 5, 11, 32}));
    w->setLimits(Rect{2, 1, 24, 80});
    // The frame, not the text area, fills the limits. The second zoom goes back to the rectangle
    // held before the first, including the growth by resize.
    EXPECT_EQ(w->zoom(m), err::None);
    EXPECT_EQ(w->frameRect(), (Rect{2, 1, 24, 80}));
    EXPECT_EQ(w->zoom(m), err::None);
    EXPECT_EQ(w->textArea(), (Rect{5, 5, 11, 32}));
}

TEST_F(CommandWindowTest, MovesStayInsideThePositionLimits) {
    CommandWindow* w = framed(Rect{4, 3, 7, 11});
    w->setShadow(true);
    w->setLimits(Rect{2, 1, 24, 79});
    EXPECT_TRUE(w->move(m, -1, -1));
    EXPECT_EQ(w->frameRect(), (Rect{2, 1, 7, 11}));
    EXPECT_FALSE(w->move(m, -1, 0));    // above row 2
    EXPECT_FALSE(w->move(m, 0, -1));    // left of column 1
    // moveTo takes the top left corner of the frame, which is 6 rows by 11 columns here: 19 + 5 =
    // 24 and 69 + 10 = 79, exactly the limits, so a further step down or right is refused.
    EXPECT_TRUE(w->moveTo(m, 19, 69));  // frame bottom 24, right 79: the shadow fits the screen
    EXPECT_FALSE(w->move(m, 0, 1));
    EXPECT_FALSE(w->move(m, 1, 0));
}

TEST_F(CommandWindowTest, ClickOnATrackGivesAValueInTheBarsRange) {
    CommandWindow* w = framed(Rect{5, 10, 14, 49});
    w->setScrollBars(true, true);
    w->setVRange(-5, 250);
    w->setHRange(0, 3);
    struct Case {
        int row, col;
        ClickArea area;
    };
    for (Case c : {Case{5, 50, ClickArea::VArrowUp}, Case{14, 50, ClickArea::VArrowDown},
                   Case{15, 10, ClickArea::HArrowLeft}, Case{15, 49, ClickArea::HArrowRight},
                   Case{4, 20, ClickArea::Frame}, Case{3, 20, ClickArea::Outside}, Case{7, 12, ClickArea::Text}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        EXPECT_EQ(w->evaluateClick(m, pc::Row(c.row), pc::Col(c.col)).area, c.area);
    }
    Click text = w->evaluateClick(m, pc::Row(7), pc::Col(12));
    EXPECT_EQ(text.row, 3);
    EXPECT_EQ(text.col, 3);
    int previous = -1000;
    // The vertical track has 8 cells, rows 6 to 13, for the values -5 to 250, so each cell must
    // give a larger value than the one above and the end cells must give the ends of the range.
    for (int r = 6; r <= 13; ++r) {
        Click k = w->evaluateClick(m, pc::Row(r), pc::Col(50));
        SCOPED_TRACE(r);
        ASSERT_EQ(k.area, ClickArea::VTrack);
        EXPECT_GE(k.value, -5);
        EXPECT_LE(k.value, 250);
        EXPECT_GT(k.value, previous);
        previous = k.value;
    }
    EXPECT_EQ(w->evaluateClick(m, pc::Row(6), pc::Col(50)).value, -5);
    EXPECT_EQ(w->evaluateClick(m, pc::Row(13), pc::Col(50)).value, 250);
    // Here 38 cells share the four values 0 to 3, so neighbours repeat a value and only the range
    // is checked.
    for (int c = 11; c <= 48; ++c) {
        Click k = w->evaluateClick(m, pc::Row(15), pc::Col(c));
        ASSERT_EQ(k.area, ClickArea::HTrack);
        EXPECT_GE(k.value, 0);
        EXPECT_LE(k.value, 3);
    }
}

TEST_F(CommandWindowTest, MonoChoiceUsesMonoBytesAndMapsFF) {
    ColorSet set = defaultColorSet();
    set[pair::Text] = AttrPair{0x1E, 0x0F};
    // An AttrPair holds the colour byte, then the mono byte. 0xFF as the mono byte means that one
    // is derived from the colour byte by monoOf.
    set[pair::Frame] = AttrPair{0x4F, 0xFF};
    auto* w = make<CommandWindow>(m);
    ASSERT_EQ(w->create(m, Rect{5, 5, 8, 20}, set, wopt::Framed | wopt::Clear, nullptr), err::None);

    setColorChoice(m, choice::Mono);
    w->draw(m);
    EXPECT_EQ(attrAt(5, 5), 0x0F);
    EXPECT_EQ(attrAt(4, 4), monoOf(0x4F));
    // Without this the check above could not tell a mapped byte from 0xFF passed through
    // unchanged.
    EXPECT_NE(monoOf(0x4F), 0xFF);

    setColorChoice(m, choice::Color);
    w->draw(m);
    EXPECT_EQ(attrAt(5, 5), 0x1E);
    EXPECT_EQ(attrAt(4, 4), 0x4F);

    // Auto follows the video mode: mode 7 takes the mono bytes.
    setColorChoice(m, choice::Auto);
    EXPECT_FALSE(usingMono(m));
    pc::bda(m).videoMode = 7;
    refreshScreen(m);
    EXPECT_TRUE(usingMono(m));
}

TEST_F(CommandWindowTest, FrameExtendedAboveTheTextArea) {
    paintPattern();
    auto before = snapshot();
    CommandWindow* w = framed(Rect{13, 5, 20, 33});
    ASSERT_EQ(w->extendFrame(m, 3, 0, 0, 0), err::None);
    w->addSeparator(3);
    w->setScrollBars(true, false);
    EXPECT_EQ(w->interior(), (Rect{10, 5, 20, 33}));
    EXPECT_EQ(w->frameRect().top, 9);
    EXPECT_EQ(w->textRowOffset(), 3);
    w->draw(m);
    // Writes count from the interior, so row 1 is screen row 10 in the extension, while clicks in
    // the text area count from its own first row: 14 - 13 + 1 = 2.
    w->writePair(m, 1, 1, "heading", pair::Text);
    EXPECT_EQ(text(10, 5, 11), "heading");
    EXPECT_EQ(charAt(12, 4), 0xC3);
    EXPECT_EQ(charAt(12, 34), 0xB4);  // the bar runs beside the text area only
    EXPECT_EQ(charAt(13, 34), 0x18);
    EXPECT_EQ(w->evaluateClick(m, pc::Row(11), pc::Col(6)).area, ClickArea::Interior);
    Click k = w->evaluateClick(m, pc::Row(14), pc::Col(6));
    EXPECT_EQ(k.area, ClickArea::Text);
    EXPECT_EQ(k.row, 2);
    // An extension that would leave the screen is refused.
    EXPECT_EQ(w->extendFrame(m, 13, 0, 0, 0), err::ScreenTooSmall);
    EXPECT_EQ(w->interior().top, 10);
    w->erase(m);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CommandWindowTest, WritesAreClippedToTheInterior) {
    CommandWindow* w = framed(Rect{5, 10, 7, 14});
    w->draw(m);
    w->write(m, 1, 3, "abcdefgh", 0x1F);
    EXPECT_EQ(text(5, 10, 15), std::string("  abc") + char(0xB3));
    w->write(m, 4, 1, "zz", 0x1F);  // below the interior: nothing
    EXPECT_EQ(charAt(8, 10), 0xC4);
    // The byte 1 switches between the two attributes and takes no cell. The literals are split
    // because a hex escape runs on through following hex digits: \x01 directly before A would be
    // read as \x1A.
    w->writeToggled(m, 2, 1,
                    "\x01"
                    "A"
                    "\x01"
                    "bcdef",
                    0x1F, 0x4E);
    EXPECT_EQ(text(6, 10, 14), "Abcde");
    EXPECT_EQ(attrAt(6, 10), 0x4E);
    EXPECT_EQ(attrAt(6, 11), 0x1F);
    EXPECT_EQ(charAt(6, 15), 0xB3);
}

}  // namespace
}  // namespace toolkit::test
