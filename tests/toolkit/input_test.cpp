// Keys and mouse events through the machine's BIOS and mouse driver, as a user gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/blocks.h"
#include "pc/keys.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_entry.h"
#include "toolkit/menu.h"
#include "toolkit/mouse.h"
#include "toolkit/pick_list.h"
#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

// Letters in a keyboard row have consecutive scan codes, so the code is the row's start plus the
// position: 'b' is at index 4 of the third row, 0x2C + 4 = 0x30. Case is ignored, and a character
// that is no letter counts as a space.
uint8_t makeOf(char c) {
    static const std::string rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t starts[3] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
        if (auto p = rows[r].find(char(std::tolower(c))); p != std::string::npos) return uint8_t(starts[r] + p);
    return 0x39;  // space
}

// Scan code, whether the key is one of the grey extended ones, and the modifiers held.
constexpr pc::KeyPress kEsc{0x01, false, 0};
constexpr pc::KeyPress kEnter{0x1C, false, 0};
constexpr pc::KeyPress kGreyDown{0x50, true, 0};

class InputTest : public ToolkitTest {
protected:
    // An upper-case letter is typed with Shift held, so the BIOS produces the capital itself.
    void type(std::string_view s) {
        for (char c : s)
            m.script().key(pc::KeyPress{makeOf(c), false, uint8_t(std::isupper(uint8_t(c)) ? pc::mods::Shift : 0)});
    }
    void press(pc::KeyPress k) { m.script().key(k); }
    // A press followed by a release, so the next click starts from buttons up. Callers count rows
    // and columns from 1; the machine's events count from 0.
    void click(int row, int col, uint8_t buttons) {
        m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), buttons});
        m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), 0});
    }
    // The check is not fatal because a fatal one cannot be used in a function that returns a
    // value.
    CommandProcessor* processorFor(config::BlockId id, uint16_t options) {
        const config::BlockInfo& b = config::block(id);
        uint16_t e = 0;
        CommandProcessor* cp = CommandProcessor::create(m, b.data, b.area, options, &e);
        EXPECT_EQ(e, err::None);
        return cp;
    }
};

TEST_F(InputTest, KeyWordsComeFromTheBios) {
    type("a");
    press(kGreyDown);
    // The high byte is the scan code and the low byte the character: 0x1E for the key, 0x61 for
    // 'a'.
    EXPECT_EQ(readKey(m), 0x1E61);
    EXPECT_EQ(readKey(m), 0x50E0);  // the enhanced read keeps the grey key's E0
    EXPECT_FALSE(keyWaiting(m));
    press(kEsc);
    // Lets the scripted Esc reach the keyboard buffer before the peek, which reads a key without
    // taking it out.
    m.idle();
    uint16_t k = 0;
    EXPECT_TRUE(peekKey(m, &k));
    EXPECT_EQ(k, config::keys::EscKey.value);
    EXPECT_TRUE(keyWaiting(m));  // still there
    EXPECT_EQ(readKey(m), config::keys::EscKey.value);
}

TEST_F(InputTest, TwoKeySequencesShowTheirPrefixAndFoldLetters) {
    CommandProcessor* cp = processorFor(config::BlockId::EditorKeys, config::key_option::FoldControl);
    // Static so that the lambda can use it without a capture; cleared because it would keep its
    // contents if the test ran again in the same process.
    static std::vector<std::pair<uint16_t, bool>> prefixes;
    prefixes.clear();
    cp->setPrefixProc([](pc::Machine&, CommandWindow*, uint16_t first, bool pending) {
        prefixes.push_back({first, pending});
    });
    press(pc::KeyPress{0x25, false, pc::mods::Ctrl});  // Ctrl+K
    type("b");
    press(pc::KeyPress{0x25, false, pc::mods::Ctrl});
    press(pc::KeyPress{0x30, false, pc::mods::Ctrl});  // Ctrl+B
    press(kGreyDown);
    type("x");
    press(kEsc);
    EXPECT_EQ(cp->getCommand(m, nullptr).command, cmd::BlockBegin);
    // The second key was plain "b" the first time and Ctrl+B the second; folding makes both
    // complete the same sequence.
    EXPECT_EQ(cp->getCommand(m, nullptr).command, cmd::BlockBegin);
    EXPECT_EQ(cp->getCommand(m, nullptr).command, cmd::Down);  // grey Down matches <Down>
    Command c = cp->getCommand(m, nullptr);
    EXPECT_EQ(c.command, cmd::Char);
    EXPECT_EQ(c.ch, 'x');
    // An unbound printable key comes back as Char with its letter, but an unbound Esc yields no
    // command.
    EXPECT_EQ(cp->getCommand(m, nullptr).command, cmd::None);  // unbound Esc
    // Each sequence calls the procedure twice, with true while the second key is awaited and with
    // false once it has come. Ctrl+K is 0x250B: scan code 0x25, control code 11.
    ASSERT_EQ(prefixes.size(), 4u);
    EXPECT_EQ(prefixes[0], (std::pair<uint16_t, bool>{0x250B, true}));
    EXPECT_EQ(prefixes[1], (std::pair<uint16_t, bool>{0x250B, false}));
}

TEST_F(InputTest, LineEntryEndsOnEscWithTheTextUnchanged) {
    CommandProcessor* cp = processorFor(config::BlockId::EntryKeys, config::key_option::FoldControl);
    CountedString<40> s;
    s.assign("old");
    type("new");
    press(kEsc);
    EXPECT_EQ(readLine(m, 25, 1, " File: ", s, 40, 40, defaultColorSet(), cp), cmd::Quit);
    EXPECT_EQ(s.view(), "old");
    type("New");
    press(kEnter);
    // With StartAtEnd the typed text is added behind "old", and Enter stores the result, where Esc
    // above left the string alone.
    EXPECT_EQ(readLine(m, 25, 1, " File: ", s, 40, 40, defaultColorSet(), cp, eopt::StartAtEnd), cmd::Select);
    EXPECT_EQ(s.view(), "oldNew");
    EXPECT_TRUE(m.script().empty());
}

TEST_F(InputTest, PullDownChosenByHotLetterKeys) {
    CommandProcessor* cp = processorFor(config::BlockId::MenuKeys, config::key_option::FoldControl);
    const ColorSet& c = defaultColorSet();
    auto* bar = make<MenuWindow>(m);
    auto* search = make<MenuWindow>(m);
    ASSERT_EQ(bar->createBar(m, 2, 2, 79, c, wopt::Clear, cp), err::None);
    ASSERT_EQ(search->createVertical(m, Rect{4, 17, 7, 35}, c, wopt::Framed | wopt::Clear, cp), err::None);
    search->addItem("Search ", 1, 1, 15);
    search->addItem("Replace", 1, 2, 49);
    search->addItem("Again   [........]", 1, 3, 16);
    bar->addItem("File", 1, 2, 0);
    // Position 15 in a bar that starts at column 2 is screen column 16, where the selected colour
    // is checked below. The last argument ties the pull-down to this item.
    bar->addItem("Search", 1, 15, 2, search);
    bar->draw(m);
    type("s");
    m.script().call([&](pc::Machine&) {
        // The pull-down is open under its bar item, the first item selected.
        EXPECT_EQ(text(4, 17, 23), "Search ");
        EXPECT_EQ(attrAt(4, 18), c[pair::Selected].color);
        EXPECT_EQ(attrAt(2, 16), c[pair::HotSpot].color);  // bar item "Search" selected
        // The frame lies outside the text area, so the corner is one row above and one column left
        // of row 4, column 17.
        EXPECT_EQ(charAt(3, 16), 0xDA);
    });
    // By now the pull-down has the keys, so "a" picks "Again", and its key 16 comes back through
    // the bar's own run().
    type("a");
    MenuResult r = bar->run(m);
    EXPECT_TRUE(r.chosen);
    EXPECT_EQ(r.key, 16);
    EXPECT_EQ(charAt(3, 16), ' ');  // pull-down erased
}

TEST_F(InputTest, MouseButtonsArriveAsPseudoKeys) {
    ASSERT_TRUE(initMouse(m));
    installMouseHandler(m);
    click(7, 12, pc::button::Left);
    // Two buttons pressed in one event give one ClkBoth, not a left click and then a right one.
    click(9, 30, pc::button::Left | pc::button::Right);
    click(1, 1, pc::button::Right);
    click(3, 3, pc::button::Middle);
    EXPECT_EQ(readKeyOrMouse(m), config::KeyWord::extended(config::keys::ClkLeft).value);
    // The position belongs to the mouse event read last, so it is checked before the next read
    // replaces it.
    EXPECT_EQ(lastMouseRow(m).value, 7);
    EXPECT_EQ(lastMouseCol(m).value, 12);
    EXPECT_EQ(readKeyOrMouse(m), config::KeyWord::extended(config::keys::ClkBoth).value);
    EXPECT_EQ(lastMouseRow(m).value, 9);
    EXPECT_EQ(readKeyOrMouse(m), config::KeyWord::extended(config::keys::ClkRight).value);
    EXPECT_EQ(readKeyOrMouse(m), config::KeyWord::extended(config::keys::ClkCenter).value);
    removeMouseHandler(m);
    // Without the handler the toolkit polls the driver.
    click(4, 5, pc::button::Left);
    EXPECT_EQ(readKeyOrMouse(m), config::KeyWord::extended(config::keys::ClkLeft).value);
    EXPECT_EQ(lastMouseCol(m).value, 5);
}

TEST_F(InputTest, ClickChoosesAPickListItemAndThePointerTakesTheWindowColour) {
    ASSERT_TRUE(initMouse(m));
    installMouseHandler(m);
    CommandProcessor* cp =
        processorFor(config::BlockId::PickKeys, config::key_option::FoldControl | config::key_option::MouseCommands);
    auto* p = make<PickList>(m);
    ColorSet colors = defaultColorSet();
    // A pointer colour that the default set need not share, so the cell read below proves which
    // set was used.
    colors[pair::Mouse] = AttrPair{0x4F, 0x70};
    ASSERT_EQ(p->create(m, Rect{5, 10, 9, 20}, colors, wopt::Framed | wopt::Clear, cp, 5, 11), err::None);
    // The list asks for the text by item number, counted from 1, when it needs it; false keeps the
    // usual colours.
    p->setItemProc([](pc::Machine&, PickList&, int i, ItemText& t) {
        t.assign("entry " + std::to_string(i));
        return false;
    });
    p->draw(m);
    p->select(m);
    showMouse(m);
    moveMouse(m, pc::Row(20), pc::Col(40));
    // A cell word has the attribute in the high byte and the character in the low one: 0x4F from
    // the window's mouse pair, character 4 for the pointer.
    EXPECT_EQ(readCell(m, pc::Row(20), pc::Col(40)), 0x4F04);  // pointer drawn by the driver
    p->write(m, 1, 1, "x", 0x1E);                              // writes keep the pointer
    EXPECT_EQ(readCell(m, pc::Row(20), pc::Col(40)), 0x4F04);
    hideMouse(m);

    // Row 7 is the third row of a list that starts at row 5.
    click(7, 12, pc::button::Left);  // item 3: first click makes it current
    click(7, 12, pc::button::Left);  // second click on it chooses it
    EXPECT_EQ(p->process(m), cmd::Select);
    EXPECT_EQ(p->chosen(), 3);
    click(2, 2, pc::button::Right);  // <ClkRight> is Esc in the pick table
    EXPECT_EQ(p->process(m), cmd::Quit);
}

}  // namespace
}  // namespace toolkit::test

namespace toolkit::test {
namespace {

TEST_F(InputTest, UpperCaseOptionFoldsLettersBeforeMatching) {
    CommandProcessor* cp = processorFor(config::BlockId::CalculatorKeys, config::key_option::FoldControl);
    type("c");
    type("c");
    EXPECT_EQ(cp->getCommand(m, nullptr).command, cmd::Char);  // the table holds "C" only
    // Both letters were scripted before the option changed, yet only the second is folded, so
    // folding happens when the command is read.
    cp->setOption(config::key_option::UpperCase, true);
    Command c = cp->getCommand(m, nullptr);
    EXPECT_EQ(c.command, cmd::calc::ClearAll);
    // The key word keeps the lower-case 0x63; folding affects the match and not what is reported.
    EXPECT_EQ(c.key, 0x2E63);
}

TEST_F(InputTest, ClickOutsideEndsProcessOnlyWithItsOption) {
    ASSERT_TRUE(initMouse(m));
    CommandProcessor* cp =
        processorFor(config::BlockId::EditorKeys, config::key_option::FoldControl | config::key_option::MouseCommands);
    auto* w = make<CommandWindow>(m);
    ASSERT_EQ(w->create(m, Rect{5, 5, 10, 30}, defaultColorSet(), wopt::Framed | wopt::ClickOutsideEnds, cp),
              err::None);
    w->setScrollBars(true, false);
    // The text area ends at column 30, so column 31 is the frame, which carries the scroll bar.
    // This click must not count as outside, or process() would end on it.
    click(7, 31, pc::button::Left);   // scroll bar: consumed by the window
    click(20, 60, pc::button::Left);  // outside
    EXPECT_EQ(w->process(m), cmd::MouseSelect);
    // The same outside click is now ignored and process() reads on.
    w->setOption(wopt::ClickOutsideEnds, false);
    click(20, 60, pc::button::Left);
    press(kEsc);                                               // unbound in the editor table: the loop goes on
    m.script().key(pc::KeyPress{0x2D, false, pc::mods::Alt});  // <AltX>: not in the table either
    m.script().key(pc::KeyPress{0x25, false, pc::mods::Ctrl});
    m.script().key(pc::KeyPress{0x10, false, pc::mods::Ctrl});  // <^K><^Q> Abandon, below 200
    cp->addCommand(0x2D00, cmd::popup::Leave);
    m.script().key(pc::KeyPress{0x2D, false, pc::mods::Alt});
    EXPECT_EQ(w->process(m), cmd::popup::Leave);
}

TEST_F(InputTest, MouseStateSizeFollowsTheDriver) {
    ASSERT_TRUE(initMouse(m));
    uint16_t size = mouseStateSize(m);
    EXPECT_GE(size, 64);
    pc::Far buf(0, 0x5000);
    moveMouse(m, pc::Row(3), pc::Col(4));
    saveMouseState(m, buf, size);
    // Moves the pointer away from the saved place, so finding it at row 3, column 4 again shows
    // that the restore worked.
    moveMouse(m, pc::Row(10), pc::Col(40));
    restoreMouseState(m, buf, size);
    EXPECT_EQ(mouseState(m).row.value, 3);
    EXPECT_EQ(mouseState(m).col.value, 4);

    pc::Machine none;
    pc::Settings s;
    // A driver that reports no state size still counts as a mouse: initMouse() succeeds and the
    // size is 0.
    s.mouseStateSize = 0;
    pc::boot(none, s);
    // The data segment is set after booting and before initToolkit(), in the same order for both
    // extra machines.
    none.setDataSegment(pc::Segment(kDataSeg));
    initToolkit(none, pc::ImageHeap::create(none.mem(), kHeapBegin, kHeapEnd));
    ASSERT_TRUE(initMouse(none));
    EXPECT_EQ(mouseStateSize(none), 0);

    pc::Machine noDriver;
    s.mouse = false;
    pc::boot(noDriver, s);
    noDriver.setDataSegment(pc::Segment(kDataSeg));
    initToolkit(noDriver, pc::ImageHeap::create(noDriver.mem(), kHeapBegin, kHeapEnd));
    // Without a driver initialisation fails, and the later queries answer false and 0.
    EXPECT_FALSE(initMouse(noDriver));
    EXPECT_FALSE(mouseInUse(noDriver));
    EXPECT_EQ(mouseStateSize(noDriver), 0);
}

}  // namespace
}  // namespace toolkit::test
