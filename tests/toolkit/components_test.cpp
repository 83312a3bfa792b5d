// Menus, pick lists and line entry driven through the command stream (the commands their
// key tables give), with the screen checked while they run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/blocks.h"
#include "toolkit/line_entry.h"
#include "toolkit/menu.h"
#include "toolkit/pick_list.h"
#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

CommandProcessor* processorFor(pc::Machine& m, config::BlockId id, uint16_t options = config::key_option::FoldControl) {
    const config::BlockInfo& b = config::block(id);
    uint16_t e = 0;
    CommandProcessor* cp = CommandProcessor::create(m, b.data, b.area, options, &e);
    EXPECT_EQ(e, err::None);
    return cp;
}

// The whole script is queued before a window runs, because the window's own loop reads commands
// until one of them ends it.
void feed(CommandProcessor* cp, std::initializer_list<Command> cmds) {
    for (const Command& c : cmds) cp->pushCommand(c.command, c.key, c.ch);
}
// The cast to uint8_t comes first so that a character above 0x7F is not sign-extended where char
// is signed: 0xE9 must become key 0x00E9, not 0xFFE9.
Command ch(char c) { return Command{cmd::Char, uint16_t(uint8_t(c)), uint8_t(c)}; }
Command command(uint8_t c) { return Command{c, 0, 0}; }
// A command no window acts on: the window hands it back.
constexpr uint8_t kHandedBack = cmd::FirstHandedBack + 1;

// --- menus ------------------------------------------------------------------------------
class MenuTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        cp = processorFor(m, config::BlockId::MenuKeys);
        const ColorSet& c = defaultColorSet();
        bar = make<MenuWindow>(m);
        file = make<MenuWindow>(m);
        block = make<MenuWindow>(m);
        ASSERT_EQ(bar->createBar(m, 2, 2, 79, c, wopt::Clear, cp), err::None);
        ASSERT_EQ(file->createVertical(m, Rect{4, 4, 6, 15}, c, wopt::Framed | wopt::Clear, cp), err::None);
        ASSERT_EQ(block->createVertical(m, Rect{4, 10, 8, 25}, c, wopt::Framed | wopt::Clear, cp), err::None);
        file->setFrameChars(frames::SingleDouble);
        // After the text come the place of the hot letter counted from 1, the row in the pull-down
        // and the key that a choice reports. Jump End with 7, 5, 11 therefore has the hot letter
        // n, sits in row 5 and reports 11. On the bar the second number is a column instead: File
        // at 2, in a bar that starts at column 2, is drawn from screen column 3.
        file->addItem("Open   ", 1, 1, 26);
        file->addItem("New   ", 1, 2, 6);
        file->addItem("Exit", 2, 3, 7);
        block->addItem("Begin", 1, 1, 8);
        block->addItem("End", 1, 2, 9);
        block->addSeparatorRow(3, 0xCD, 0xC6, 0xB5);
        block->addItem("Jump Begin", 1, 4, 10);
        block->addItem("Jump End", 7, 5, 11);
        bar->addItem("File", 1, 2, 0, file);
        bar->addItem("Block", 1, 8, 1, block);
        bar->addItem("Help", 1, 15, 5);
    }
    CommandProcessor* cp = nullptr;
    MenuWindow *bar = nullptr, *file = nullptr, *block = nullptr;
};

TEST_F(MenuTest, PullDownChosenByHotLetters) {
    paintPattern();
    bar->draw(m);
    auto before = snapshot();
    static std::vector<std::string> seen;
    seen.clear();
    // Set on the bar alone, the callback is also called for the items of its pull-downs, as Begin
    // and Jump End in the expected list show.
    bar->setItemChangeProc([](pc::Machine&, MenuWindow&, MenuItem& it) { seen.push_back(it.text.str()); });
    feed(cp, {ch('b'), ch('N')});  // bar hot letter B, then "Jump End" by its hot letter n
    MenuResult r = bar->run(m);
    EXPECT_TRUE(r.chosen);
    EXPECT_EQ(r.key, 11);
    EXPECT_EQ(r.command, cmd::Select);
    EXPECT_EQ(seen, (std::vector<std::string>{"Block", "Begin", "Jump End"}));
    // The pull-down is gone; the bar stays drawn, without a selection.
    EXPECT_EQ(text(2, 3, 6), "File");
    EXPECT_EQ(attrAt(2, 3), defaultColorSet()[pair::Highlights].color);  // hot letter
    EXPECT_EQ(attrAt(2, 4), defaultColorSet()[pair::Text].color);
    auto after = snapshot();
    // Compared cell by cell so that a failure names the row and column. The earlier copy was taken
    // with the bar drawn and nothing selected.
    for (int r2 = 1; r2 <= 25; ++r2)
        for (int c2 = 1; c2 <= 80; ++c2) {
            size_t i = size_t((r2 - 1) * 80 + c2 - 1);
            ASSERT_EQ(after[i], before[i]) << "row " << r2 << " col " << c2;
        }
}

TEST_F(MenuTest, OpenPullDownShowsItemsSeparatorAndSelection) {
    static std::vector<std::string> rows;
    rows.clear();
    // Look at the screen when "End" becomes current.
    bar->setItemChangeProc([](pc::Machine& mm, MenuWindow& w, MenuItem& it) {
        // Other items are passed over, so rows ends with exactly nine strings: screen rows 3 to 9
        // of the block's frame, then the attribute on screen and the expected one. Index 0 is the
        // top frame line, so Begin is in rows[1] and the separator, on screen row 6, in rows[3].
        if (it.key != 9) return;
        std::string s;
        for (int r = 3; r <= 9; ++r) {
            std::string line;
            for (int c = 9; c <= 26; ++c) line += char(readCell(mm, pc::Row(r), pc::Col(c)) & 0xFF);
            rows.push_back(line);
        }
        rows.push_back(std::to_string(readCell(mm, pc::Row(5), pc::Col(11)) >> 8));
        rows.push_back(std::to_string(w.attr(mm, pair::Selected)));
    });
    feed(cp, {command(cmd::Right), command(cmd::Down), command(cmd::Down),
              command(cmd::Quit)});  // Right to Block, open, down, Esc
    MenuResult r = bar->run(m);
    EXPECT_FALSE(r.chosen);
    // One Quit inside the pull-down ends the whole run, not just the pull-down.
    EXPECT_EQ(r.command, cmd::Quit);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[1].substr(1, 5), "Begin");
    EXPECT_EQ(rows[2].substr(1, 3), "End");
    EXPECT_EQ(uint8_t(rows[3][0]), 0xC6);  // the separator joins the frame
    EXPECT_EQ(uint8_t(rows[3][5]), 0xCD);
    EXPECT_EQ(rows[7], rows[8]);  // "End" (row 5) is in the selected pair
}

TEST_F(MenuTest, OpeningAtAnItemAndMovingBetweenPullDowns) {
    feed(cp, {command(cmd::Left),
              command(cmd::Select)});  // opened at Block's "End": Left goes to File, Enter chooses "Open"
    // The second argument is the key of the item to open at, 9 for End. After Left the File
    // pull-down begins at its first item, so Select gives 26.
    MenuResult r = bar->run(m, 9);
    EXPECT_TRUE(r.chosen);
    EXPECT_EQ(r.key, 26);
    // An item without a pull-down on the bar is chosen directly.
    feed(cp, {ch('h')});
    EXPECT_EQ(bar->run(m).key, 5);
    // Commands >= 200 end the run and are reported.
    feed(cp, {command(kHandedBack)});
    r = bar->run(m);
    EXPECT_FALSE(r.chosen);
    EXPECT_EQ(r.command, kHandedBack);
}

TEST_F(MenuTest, ProtectedItemsAreSkippedAndUnknownLettersReported) {
    block->item(1).isProtected = true;  // "End"
    static int errors = 0;
    errors = 0;
    block->setErrorProc([](pc::Machine&, CommandWindow*, uint16_t, std::string_view) { ++errors; });
    // B opens the pull-down with Begin current and Down skips End. Neither refused letter moves
    // the selection or ends the run, so Select still takes Jump Begin.
    feed(cp, {ch('B'), command(cmd::Down), ch('e'), ch('z'), command(cmd::Select)});
    MenuResult r = bar->run(m);
    EXPECT_EQ(errors, 2);  // "e" is protected, "z" no hot letter
    EXPECT_EQ(r.key, 10);  // Down from "Begin" passed "End" to "Jump Begin"
}

// --- pick lists ---------------------------------------------------------------------------
class PickTest : public ToolkitTest {
protected:
    PickList* list(int count, int colWidth, Rect area, uint16_t listOptions = 0) {
        cp = processorFor(m, config::BlockId::PickKeys);
        auto* p = make<PickList>(m);
        EXPECT_EQ(p->create(m, area, defaultColorSet(), wopt::Framed | wopt::Clear, cp, count, colWidth, listOptions),
                  err::None);
        // Items are numbered from 1, and the list asks this callback for text and state by number;
        // returning true makes the item protected. Of the first 12 that leaves 2, 4, 5, 6, 8, 9,
        // 10 and 12 selectable.
        p->setItemProc([](pc::Machine&, PickList&, int i, ItemText& t) {
            t.assign("item" + std::to_string(i));
            return i % 4 == 3 || i == 1;  // 1, 3, 7, 11, ... are protected
        });
        return p;
    }
    CommandProcessor* cp = nullptr;
};

TEST_F(PickTest, ProtectedItemsAreSkippedRowByRow) {
    PickList* p = list(12, 8, Rect{5, 10, 8, 33});  // 3 columns of 8, 4 rows
    ASSERT_EQ(p->columns(), 3);
    feed(cp, {command(cmd::Right), command(cmd::Down), command(cmd::Right), command(cmd::Select)});
    EXPECT_EQ(p->process(m), cmd::Select);
    // Start on 1 (protected) moves to 2; Right passes 3 to 4; Down 7 is protected, so 10;
    // Right 11 is protected, so 12.
    EXPECT_EQ(p->chosen(), 12);
    // Items row by row, protected ones in their pair, the current one selected.
    const ColorSet& c = defaultColorSet();
    EXPECT_EQ(text(5, 10, 33), "item1   item2   item3   ");
    EXPECT_EQ(text(8, 10, 33), "item10  item11  item12  ");
    EXPECT_EQ(attrAt(5, 10), c[pair::Protected].color);
    EXPECT_EQ(attrAt(5, 18), c[pair::Text].color);
    EXPECT_EQ(attrAt(8, 26), c[pair::Selected].color);
    EXPECT_EQ(attrAt(8, 33), c[pair::Selected].color);  // the whole column width

    // Home and End land on the first and last selectable items.
    feed(cp, {command(cmd::LineEnd), command(cmd::Select)});
    p->process(m);
    EXPECT_EQ(p->chosen(), 12);
    feed(cp, {command(cmd::LineStart), command(cmd::Select)});
    p->process(m);
    EXPECT_EQ(p->chosen(), 2);
    feed(cp, {command(cmd::Left), command(cmd::Up), command(cmd::Quit)});  // nothing selectable further left or up
    EXPECT_EQ(p->process(m), cmd::Quit);
    EXPECT_EQ(p->current(), 2);
    // After Quit nothing counts as chosen, while current still tells where the cursor stands.
    EXPECT_EQ(p->chosen(), 0);
}

TEST_F(PickTest, ScrollingShowsMoreArrowsInTheHeader) {
    PickList* p = list(40, 10, Rect{5, 10, 7, 19});  // one column, three rows
    // The last two numbers are the places, counted from 0, of the up and down arrows in the text.
    // An arrow replaces its dot only while items lie beyond that end of the list.
    p->setMoreHeader(hpos::BottomRight, " ..more ", 1, 2);
    p->draw(m);
    EXPECT_EQ(text(8, 12, 19), std::string(" .") + char(0x19) + "more ");
    feed(cp, {command(cmd::PageDown), command(cmd::PageDown), command(cmd::Select)});
    p->process(m);
    EXPECT_EQ(p->chosen(), 8);  // 2, page down to 5, again to 8
    EXPECT_EQ(p->first(), 6);
    EXPECT_EQ(text(8, 12, 19), std::string(" ") + char(0x18) + char(0x19) + "more ");
    EXPECT_EQ(text(5, 10, 15), "item6 ");
    feed(cp, {command(cmd::LineEnd), command(cmd::Select)});
    p->process(m);
    EXPECT_EQ(p->chosen(), 40);
    EXPECT_EQ(text(8, 12, 19), std::string(" ") + char(0x18) + ".more ");
}

TEST_F(PickTest, MarksToggleAndClearWithTheirCommands) {
    PickList* p = list(6, 8, Rect{5, 10, 10, 17}, popt::Marks);
    // A toggle marks the current item and moves on to the next selectable one: 2, then 4, as 3 is
    // protected.
    feed(cp, {command(PickList::kToggleMark), command(PickList::kToggleMark), command(cmd::Quit)});
    p->process(m);
    EXPECT_TRUE(p->marked(2));
    EXPECT_TRUE(p->marked(4));
    EXPECT_EQ(p->markedCount(), 2);
    EXPECT_EQ(attrAt(6, 10), defaultColorSet()[pair::Alternate].color);
    feed(cp, {command(PickList::kMarkAll), command(cmd::Quit)});
    p->process(m);
    EXPECT_EQ(p->markedCount(), 4);  // every selectable item
    // With every selectable item already marked, the same command clears them all.
    feed(cp, {command(PickList::kMarkAll), command(cmd::Quit)});
    p->process(m);
    EXPECT_EQ(p->markedCount(), 0);
}

// --- line entry -----------------------------------------------------------------------------
class EntryTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        cp = processorFor(m, config::BlockId::EntryKeys);
    }
    CommandProcessor* cp = nullptr;
};

TEST_F(EntryTest, EscCancelsAndLeavesTheTextAlone) {
    CountedString<30> t;
    t.assign("hello");
    // The edits come before Quit, so an unchanged t shows that cancelled edits do not reach the
    // caller's string.
    feed(cp, {ch('X'), command(cmd::DelLine), command(cmd::Quit)});
    EXPECT_EQ(readLine(m, 25, 1, " Search for: ", t, 30, 30, defaultColorSet(), cp), cmd::Quit);
    EXPECT_EQ(t.view(), "hello");
    EXPECT_EQ(text(25, 1, 13), " Search for: ");
    EXPECT_EQ(attrAt(25, 2), defaultColorSet()[pair::Prompt].color);
}

TEST_F(EntryTest, EditingKeysChangeTheTextAndEnterAccepts) {
    CountedString<20> t;
    t.assign("one two");
    struct Case {
        std::vector<Command> keys;
        uint16_t options;
        std::string expected;
    };
    // Each case starts from "one two" in insert mode with the cursor at the start, unless an
    // option changes that. ToggleInsert makes O and N overwrite, giving "ONe two". ReplaceOnType
    // drops the old text at the first typed character. In the Upper case the Increment command
    // enters the space it carries, and only typed letters are raised, so the old text keeps its
    // small letters. Trim takes off the blanks typed at both ends.
    std::vector<Case> cases = {
        {{ch('X')}, 0, "Xone two"},
        {{ch('X')}, eopt::StartAtEnd, "one twoX"},
        {{ch('X')}, eopt::ReplaceOnType, "X"},
        {{command(cmd::LineEnd), command(cmd::DelPrev)}, 0, "one tw"},
        {{command(cmd::WordRight), command(cmd::DelWord)}, 0, "one "},
        {{command(cmd::ToggleInsert), ch('O'), ch('N')}, 0, "ONe two"},
        {{command(cmd::Right), command(cmd::DelEol)}, 0, "o"},
        {{ch('a'), command(cmd::Restore)}, 0, "one two"},
        {{Command{cmd::Increment, 0x3920, ' '}, ch('z')}, eopt::Upper, " Zone two"},
        {{ch(' '), command(cmd::LineEnd), ch(' ')}, eopt::Trim, "one two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh copy for each case, since an accepted entry is written back into the string.
        CountedString<20> s = t;
        for (const Command& k : c.keys) cp->pushCommand(k.command, k.key, k.ch);
        cp->pushCommand(cmd::Select);
        EXPECT_EQ(readLine(m, 25, 1, "> ", s, 20, 20, defaultColorSet(), cp, c.options), cmd::Select);
        EXPECT_EQ(s.view(), c.expected);
    }
}

TEST_F(EntryTest, FieldKeepsItsMaximumLengthAndScrolls) {
    CountedString<10> s;
    s.assign("abcdefgh");
    feed(cp, {command(cmd::LineEnd), ch('1'), ch('2'), ch('3'), command(cmd::Select)});
    // The field shows 4 cells of a text of up to 10 characters. Eight are there, so 1 and 2 fit
    // and 3 is refused with a beep.
    EXPECT_EQ(readLine(m, 10, 5, "", s, 4, 10, defaultColorSet(), cp), cmd::Select);
    EXPECT_EQ(s.view(), "abcdefgh12");  // "3" did not fit
    EXPECT_GE(m.script().beeps, 1);
}

TEST_F(EntryTest, OneCharacterFieldAcceptsOnlyItsSet) {
    char c = 'Y';
    // No Select follows: an accepted character ends the entry by itself, after it has been folded
    // to the N of the set.
    feed(cp, {ch('x'), ch('n')});
    EXPECT_EQ(readChar(m, 25, 1, "Save? ", c, "YN", defaultColorSet(), cp), cmd::Select);
    EXPECT_EQ(c, 'N');
    EXPECT_GE(m.script().beeps, 1);  // "x" was refused
    c = 'Y';
    feed(cp, {command(cmd::Quit)});
    EXPECT_EQ(readChar(m, 25, 1, "Save? ", c, "YN", defaultColorSet(), cp), cmd::Quit);
    EXPECT_EQ(c, 'Y');
    feed(cp, {command(cmd::Select)});
    EXPECT_EQ(readChar(m, 25, 1, "Save? ", c, "YN", defaultColorSet(), cp), cmd::Select);
    EXPECT_EQ(c, 'Y');
}

}  // namespace
}  // namespace toolkit::test
