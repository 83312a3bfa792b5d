// Entry screens and selectors driven by keys through the BIOS, with the screen checked while
// they run (characters, attributes and the cursor).
#include "toolkit/entry_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/blocks.h"
#include "key_script.h"
#include "toolkit/line_entry.h"
#include "toolkit/mouse.h"
#include "toolkit/selector.h"
#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

#pragma pack(push, 1)
// Packed to one byte, so hotKey sits at odd offset 1. The entry fields are given the addresses of
// these members and store straight into them.
struct Record {
    uint8_t tabSize;
    uint16_t hotKey;
    CountedString<12> name;
    uint8_t flag;
    uint8_t mode;
};
#pragma pack(pop)

struct Reported {
    uint16_t code;
    std::string message;
};
// The callbacks are plain functions or lambdas without captures, so they can reach no fixture
// member and report through these globals. SetUp() empties both before each test.
std::vector<Reported> g_errors;
std::vector<std::string> g_events;

void recordError(pc::Machine&, CommandWindow*, uint16_t code, std::string_view message) {
    // The message arrives as a view, so it is copied to outlast the call.
    g_errors.push_back({code, std::string(message)});
}

// Colours with a distinct attribute for every role the screen uses.
ColorSet distinctColors() {
    // The tests read the first attribute of each pair: 0x4F for the field being edited, 0x30 for a
    // field or cell at rest, 0x5E for the selected cell.
    ColorSet c = defaultColorSet();
    c[pair::Text] = {0x17, 0x07};
    c[pair::EntryFresh] = {0x2E, 0x70};
    c[pair::EntryField] = {0x4F, 0x70};
    c[entry_pair::Field] = {0x30, 0x07};
    c[pair::Selected] = {0x5E, 0x70};
    return c;
}

// Builds one screen with five fields bound to a Record in machine memory. Fields are numbered from
// 0 in the order they are added, so 0 is the tab size and 4 the colour choice.
class EntryScreenTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        g_errors.clear();
        g_events.clear();
        // The record lives in the machine's data segment, and rec refers to those same bytes, so a
        // test sees a stored value as soon as a field writes it.
        rec = &m.mem().at<Record>(pc::Far(0x0200, kDataSeg));
        *rec = Record{};
        rec->tabSize = 8;
        rec->hotKey = 0x080F;
        rec->name = "SWAP";
        rec->mode = 0;
        const config::BlockInfo& b = config::block(config::BlockId::EntryKeys);
        cp = CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
        ASSERT_NE(cp, nullptr);
        cp->setErrorProc(recordError);
        colors = distinctColors();
        s = make<EntryScreen>(m);
        ASSERT_NE(s, nullptr);
        // Text rows 5 to 9 show five rows of a 12-row page, so a field on page row 11 starts out
        // of view. Page column 20 falls on screen column 11 + 20 - 1 = 30.
        ASSERT_EQ(s->create(m, Rect{5, 11, 9, 50}, colors, wopt::Framed | wopt::Clear, cp, 12), err::None);
        s->setHeader(hpos::TopCentre, " Options ");
        // Two digits can hold 73, so the range 1 to 72 has to refuse it after it has been typed.
        ASSERT_NE(s->addByte(m, 1, 2, "Tab size", 20, &rec->tabSize, "99", 1, 72), nullptr);
        ASSERT_NE(s->addWord(m, 2, 2, "Hotkey", 20, &rec->hotKey, "cKKKK", 0, 0xFFFF), nullptr);
        ASSERT_NE(s->addString(m, 3, 2, "Name", 20, rec->name, 12, 12, "!!!!!!!!!!!!"), nullptr);
        ASSERT_NE(s->addYesNo(m, 4, 2, "Flag", 20, &rec->flag), nullptr);
        // The byte stored is the position in the list: 0 for Auto, 1 for Color, 2 for Mono.
        ASSERT_NE(s->addChoice(m, 11, 2, "Colors", 20, &rec->mode, "XXXXX", "Auto|Color|Mono"), nullptr);
        s->setPreEditProc([](pc::Machine&, EntryScreen&, EntryField& f) {
            g_events.push_back("enter " + std::to_string(f.number()));
        });
        // Together with the procedure above this logs the order in which fields are entered and
        // left, and whether the value changed in between.
        s->setPostEditProc([](pc::Machine&, EntryScreen&, EntryField& f) {
            g_events.push_back("leave " + std::to_string(f.number()) + (f.modified() ? " changed" : ""));
        });
    }
    Record* rec = nullptr;
    CommandProcessor* cp = nullptr;
    ColorSet colors{};
    EntryScreen* s = nullptr;
};

// The input is queued first and consumed by process(). A queued call runs at its place between the
// keys, so it sees the screen as the keys before it left it.
TEST_F(EntryScreenTest, NumberOutOfRangeIsRefusedAndTheCursorStaysInTheField) {
    // The screen: prompts at column 2, fields at column 20 of the text area (screen column 30).
    keys::press(m, keys::BkSp);
    keys::type(m, "73");
    keys::press(m, keys::Enter);
    // An expectation inside a queued call proves nothing if the call never runs; this flag is
    // tested after process() returns.
    bool checked = false;
    m.script().call([&](pc::Machine&) {
        checked = true;
        ASSERT_EQ(g_errors.size(), 1u);
        EXPECT_EQ(g_errors[0].code, err::OutOfRange);
        EXPECT_EQ(g_errors[0].message, "Value not in valid range");
        EXPECT_EQ(rec->tabSize, 8) << "a refused value is not stored";
        EXPECT_EQ(text(5, 30, 31), "73");
        EXPECT_EQ(attrAt(5, 30), 0x4F) << "still edited in the entry-field pair";
        EXPECT_EQ(cursorRow(m), pc::Row(5));
        // The digits fill columns 30 and 31, so the cursor waits in column 32, just behind them.
        EXPECT_EQ(cursorCol(m), pc::Col(32));
        EXPECT_EQ(s->currentField()->number(), 0);
    });
    // The refused text stays in the field, so both digits of "73" have to be deleted before
    // anything else is typed.
    keys::press(m, keys::BkSp, 2);
    keys::type(m, "x");
    keys::press(m, keys::Down);  // not a number
    keys::press(m, keys::BkSp);
    keys::type(m, "72");
    keys::press(m, keys::Enter);  // accepted: on to the hotkey
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(rec->tabSize, 72);
        EXPECT_EQ(text(5, 30, 31), "72");
        EXPECT_EQ(attrAt(5, 30), 0x30) << "a field that is not current";
        EXPECT_EQ(text(6, 30, 34), "$080F");
        EXPECT_EQ(cursorRow(m), pc::Row(6));
    });
    keys::press(m, keys::CtrlEnter);
    EXPECT_EQ(s->process(m), cmd::Done);
    EXPECT_TRUE(checked);
    // One error for 73, which is a number out of range, and one for "x", which is no number.
    ASSERT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(g_errors[1].code, err::InvalidNumber);
    EXPECT_EQ(g_errors[1].message, "Invalid number");
    EXPECT_EQ(s->pendingError(), 0) << "refusals do not stay pending on the screen";
    // Field 0 is left once although leaving was tried three times: a refused attempt does not
    // reach the post-edit procedure.
    EXPECT_EQ(g_events, (std::vector<std::string>{"enter 0", "leave 0 changed", "enter 1", "leave 1"}));
    // The cast makes a copy, because the comparison takes its arguments by reference and the
    // packed word may be misaligned.
    EXPECT_EQ(uint16_t(rec->hotKey), 0x080F);
}

TEST_F(EntryScreenTest, FieldsOfEveryKindStoreWhenLeftAndScrollIntoView) {
    keys::press(m, keys::Down);  // tab size kept
    // Five deletions clear the five characters of "$080F"; the four further down clear "SWAP".
    keys::press(m, keys::BkSp, 5);
    keys::type(m, "$0f44");  // the hotkey, hexadecimal after "$"
    keys::press(m, keys::Enter);
    keys::press(m, keys::BkSp, 4);
    keys::type(m, "tmp.x");  // upper-cased by its picture
    keys::press(m, keys::Enter);
    keys::type(m, "y");  // yes/no by letter
    keys::press(m, keys::Down);
    // The choice field lies on page row 11: the view scrolled to show it.
    m.script().call([&](pc::Machine&) {
        // With five rows in view, page row 11 becomes the last one when row 7 is on top, and it
        // lands on screen row 5 + 11 - 7 = 9.
        EXPECT_EQ(s->topRow(), 7);
        EXPECT_EQ(text(9, 12, 17), "Colors");
        EXPECT_EQ(text(9, 30, 34), "Auto ");
        EXPECT_EQ(attrAt(9, 30), 0x4F) << "the current switch field";
        EXPECT_EQ(rec->flag, 1);
    });
    keys::type(m, "+");
    keys::type(m, "-");  // every step goes forwards: Auto, Color, Mono
    keys::press(m, keys::CtrlEnter);
    EXPECT_EQ(s->process(m), cmd::Done);
    EXPECT_EQ(uint16_t(rec->hotKey), 0x0F44);
    EXPECT_EQ(rec->name, "TMP.X");
    EXPECT_EQ(rec->mode, 2);
    EXPECT_EQ(text(9, 30, 34), "Mono ");

    // Esc leaves without storing what the field holds.
    keys::type(m, " ");
    keys::press(m, keys::Esc);
    // process() can be called again after it has returned, and it goes on in the field that was
    // current, here number 4.
    EXPECT_EQ(s->process(m), cmd::Quit);
    EXPECT_EQ(rec->mode, 2);
    EXPECT_EQ(s->currentField()->number(), 4);
    EXPECT_FALSE(s->currentField()->modified());
}

TEST_F(EntryScreenTest, ValidationProcedureRefusesWithItsOwnMessage) {
    s->setValidateProc([](pc::Machine&, EntryScreen&, EntryField& f, CountedString<80>& msg) -> uint16_t {
        // Zero accepts the value. Other fields pass at once; in the hotkey $0044 has high byte 0
        // and is refused, while $0844 has 8 and passes.
        if (f.number() != 1 || (f.value() >> 8) != 0) return 0;
        msg = "High byte must be $01-$0F";
        return err::OutOfRange;
    });
    // Makes the hotkey current before process() starts, so the first deletions act on it and not
    // on the tab size.
    ASSERT_TRUE(s->setCurrentField(m, s->field(1)));
    keys::press(m, keys::BkSp, 5);
    keys::type(m, "$0044");
    keys::press(m, keys::CtrlEnter);  // refused: Done does not end the screen
    // The refused "$0044" is still there: three deletions leave "$0", and "844" completes it to
    // "$0844".
    keys::press(m, keys::BkSp, 3);
    keys::type(m, "844");
    keys::press(m, keys::CtrlEnter);
    EXPECT_EQ(s->process(m), cmd::Done);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].message, "High byte must be $01-$0F");
    EXPECT_EQ(uint16_t(rec->hotKey), 0x0844);
    EXPECT_TRUE(s->field(1)->modified());
}

TEST_F(EntryScreenTest, ClickMovesToAFieldAndStepsTheCurrentSwitch) {
    ASSERT_TRUE(initMouse(m));
    installMouseHandler(m);
    // SetUp() created the processor without this option; it is switched on so that clicks act as
    // commands on the screen.
    cp->setOption(config::key_option::MouseCommands, true);
    ASSERT_TRUE(s->setCurrentField(m, s->field(2)));
    // The field starts in column 30, so column 31 is its second character, and the "x" typed next
    // goes between S and W to give "SXWAP".
    keys::click(m, 7, 31);  // inside the name field: the cursor goes under the 'W'
    keys::type(m, "x");
    keys::click(m, 8, 30);  // the yes/no field: the name is stored on the way
    keys::click(m, 8, 30);  // the yes/no field is current now: the click toggles it
    // Leaving the yes/no field by a click stores it as leaving by a key does, so flag is 1 at the
    // end.
    keys::click(m, 5, 31);  // the tab-size field
    keys::press(m, keys::CtrlEnter);
    EXPECT_EQ(s->process(m), cmd::Done);
    EXPECT_EQ(rec->name, "SXWAP");
    EXPECT_EQ(rec->flag, 1);
    EXPECT_EQ(s->currentField()->number(), 0);
}

// --- selector ------------------------------------------------------------------------------
class SelectorTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        const config::BlockInfo& b = config::block(config::BlockId::EntryKeys);
        cp = CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
        ASSERT_NE(cp, nullptr);
        sel = make<Selector>(m);
        // Rows 3 to 6 show four rows of an eight-row page, so reaching page row 5 has to scroll.
        ASSERT_EQ(sel->create(m, Rect{3, 5, 6, 60}, distinctColors(), wopt::Framed | wopt::Clear, cp, 8, 24),
                  err::None);
        sel->setScrollBars(true, false);
        for (int row = 1; row <= 8; ++row) {
            // The separator row gets no cells, so moving down from row 2 has to pass over it.
            if (row == 3) {
                sel->addSeparatorLine(m, row);
                continue;
            }
            sel->addText(m, row, 2, "Command " + std::to_string(row));
            // The tag encodes row and position, so 41 is the second cell of row 4. Cells start at
            // page columns 20, 32 and 44, which are screen columns 24, 36 and 48.
            for (int c = 0; c < 3; ++c) sel->addCell(row, 20 + 12 * c, 10, uint16_t(row * 10 + c));
        }
        // Supplies a cell's text when it is drawn. Returning true means that own holds the colours
        // to use; false leaves the usual ones.
        sel->setCellProc([](pc::Machine&, Selector& s, int i, CellText& t, AttrPair& own) {
            t = "cell " + std::to_string(s.cell(i).tag);
            if (s.cell(i).tag == 21) {
                own = {0x4F, 0x09};  // e.g. a conflict
                return true;
            }
            return false;
        });
    }
    CommandProcessor* cp = nullptr;
    Selector* sel = nullptr;
};

TEST_F(SelectorTest, MovesBetweenCellsAcrossSeparatorsAndSelects) {
    keys::press(m, keys::Right);  // cell 11
    keys::press(m, keys::Down);   // row 2, same column
    keys::press(m, keys::Down);   // row 3 is a separator: row 4
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(sel->cell(sel->current()).tag, 41);
        EXPECT_EQ(text(3, 6, 14), "Command 1");
        // The line spans the whole text width, columns 5 to 60, which is 56 characters.
        EXPECT_EQ(text(5, 5, 60), std::string(56, char(0xC4)));
        EXPECT_EQ(text(6, 36, 42), "cell 41");
        EXPECT_EQ(attrAt(6, 36), 0x5E) << "the current cell";
        EXPECT_EQ(attrAt(4, 36), 0x4F) << "the cell procedure's own colours";
        EXPECT_EQ(attrAt(4, 24), 0x30) << "a plain cell";
    });
    keys::press(m, keys::Down);  // row 5: the page scrolls
    keys::press(m, keys::End);   // last cell of the row
    keys::press(m, keys::Enter);
    EXPECT_EQ(sel->process(m), cmd::Select);
    EXPECT_EQ(sel->cell(sel->current()).tag, 52);
    // One row of scrolling puts rows 2 to 5 in view, so row 5 appears on screen row 3 + 5 - 2 = 6.
    EXPECT_EQ(sel->topRow(), 2);
    EXPECT_EQ(text(6, 6, 14), "Command 5");

    // A click on another cell makes it current; a click on the current one selects it.
    ASSERT_TRUE(initMouse(m));
    installMouseHandler(m);
    cp->setOption(config::key_option::MouseCommands, true);
    // Column 25 lies in the first cell of row 5, tag 50, while 52 is still current. The first
    // click therefore moves, and the second, on what is now the current cell, selects.
    keys::click(m, 6, 25);
    keys::click(m, 6, 25);
    EXPECT_EQ(sel->process(m), cmd::Select);
    EXPECT_EQ(sel->cell(sel->current()).tag, 50);

    keys::press(m, keys::Esc);
    EXPECT_EQ(sel->process(m), cmd::Quit);
}

}  // namespace
}  // namespace toolkit::test
