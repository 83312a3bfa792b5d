// The colour choice over every kind of window: with Mono each cell a window draws takes the
// mono byte of its pair (0xFF replaced by the mapping of the colour byte), with Color the
// colour byte, whatever component drew it.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/blocks.h"
#include "dos_fixture.h"
#include "helpc/help_compiler.h"
#include "toolkit/colors.h"
#include "toolkit/command_processor.h"
#include "toolkit/command_window.h"
#include "toolkit/entry_screen.h"
#include "toolkit/line_entry.h"
#include "toolkit/menu.h"
#include "toolkit/paged_help.h"
#include "toolkit/pick_list.h"
#include "toolkit/selector.h"

namespace toolkit::test {
namespace {

constexpr uint8_t kBackground = 0xC5;  // in neither byte of any pair
// None of these lies in the colour range that distinctSet hands out, so a cell drawn with the
// wrong half of its pair is never in the allowed set.
constexpr uint8_t kMonos[] = {0x07, 0x0F, 0x70, 0x01, 0x09};

// Colour bytes 20h-3Eh, one per pair; mono bytes from kMonos; the frame's mono byte is 0xFF.
ColorSet distinctSet() {
    ColorSet c{};
    // Pair 7, for example, becomes colour 0x27 with mono kMonos[2], which is 0x70. The colour
    // bytes must stay clear of kMonos and kBackground if pairs are added.
    for (int i = 0; i < kPairsPerSet; ++i) c[i] = AttrPair{uint8_t(0x20 + i), kMonos[i % 5]};
    // Set after the loop, which would otherwise overwrite it with a byte of kMonos.
    c[pair::Frame].mono = 0xFF;
    return c;
}

CommandProcessor* processorFor(pc::Machine& m, config::BlockId id) {
    const config::BlockInfo& b = config::block(id);
    return CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
}

struct Drawn {
    // The draw functions append in drawing order. Erasing has to run the other way, so that a
    // window lying over another gives back its cells first.
    std::vector<CommandWindow*> windows;  // erased again afterwards, last first
};

class MonoTest : public DosTest {
protected:
    void paintBackground() {
        // Covers the whole screen, because drawnAttributes takes any cell that differs from this
        // exact word (0xC52E) as drawn.
        for (int r = 1; r <= screenHeight(m); ++r)
            for (int c = 1; c <= screenWidth(m); ++c)
                writeCell(m, pc::Row(r), pc::Col(c), uint16_t(kBackground << 8 | '.'));
    }
    // Attributes of the cells that are no longer the background.
    std::set<uint8_t> drawnAttributes(int& cells) {
        std::set<uint8_t> seen;
        // Reset here, so the caller can use the same variable again for the check after erasing.
        cells = 0;
        for (int r = 1; r <= screenHeight(m); ++r)
            for (int c = 1; c <= screenWidth(m); ++c) {
                uint16_t cell = readCell(m, pc::Row(r), pc::Col(c));
                // Compares character and attribute together. A blank written in the background
                // attribute (0xC520) still counts as drawn, and its 0xC5 then fails the check
                // against the allowed bytes.
                if (cell == uint16_t(kBackground << 8 | '.')) continue;
                ++cells;
                seen.insert(uint8_t(cell >> 8));
            }
        return seen;
    }
};

// Values edited by the entry screen's fields. They start inside the limits given to those fields,
// such as tab = 8 within 1 to 72.
struct Uint8s {
    uint8_t tab = 8, flag = 1, mode = 2;
    uint16_t key = 0x080F;
    CountedString<12> name;
};

// Each window is built and drawn anew under both choices. The attributes found must be a subset of
// the bytes allowed for that choice, and erasing must bring back every background cell.
TEST_F(MonoTest, EveryKindOfWindowDrawsWithTheChosenByte) {
    const ColorSet set = distinctSet();
    std::string error;
    auto src =
        helpc::parse("@topic 1 Keys\n{1:Moving} with the [Index](0).\n@topic 2 More\nBack to [Keys](1).\n", error);
    // Stops before the next line dereferences a failed parse. The file has to exist before the
    // paged help entry of the table opens it.
    ASSERT_TRUE(src) << error;
    writeFile("EDIT.HLP", helpc::compile(*src));
    // Static, so the addresses given to the entry screen's fields stay valid for as long as any
    // window may hold them.
    static Uint8s record;
    record.name.assign("SWAP");

    // An ASSERT inside one of these lambdas leaves only the lambda. The loop below goes on with
    // whatever windows were recorded, and each run of a lambda makes new ones.
    const struct Kind {
        const char* name;
        std::function<void(Drawn&)> draw;
    } kinds[] = {
        {"framed window with header, shadow, bars and separator",
         [&](Drawn& d) {
             auto* w = make<CommandWindow>(m);
             ASSERT_EQ(w->create(m, Rect{5, 10, 12, 40}, set, wopt::Framed | wopt::Clear, nullptr), err::None);
             w->setHeader(hpos::TopCentre, " Title ");
             // The shadow falls outside the frame but is judged too, since the whole screen is
             // scanned: its attribute must also come from the allowed bytes.
             w->setShadow(true);
             w->setScrollBars(true, true);
             w->setVRange(0, 10);
             w->addSeparator(3);
             ASSERT_EQ(w->draw(m), err::None);
             d.windows.push_back(w);
         }},
        {"menu bar and pull-down",
         [&](Drawn& d) {
             CommandProcessor* cp = processorFor(m, config::BlockId::MenuKeys);
             auto* bar = make<MenuWindow>(m);
             auto* pull = make<MenuWindow>(m);
             ASSERT_EQ(bar->createBar(m, 2, 2, 79, set, wopt::Clear, cp), err::None);
             ASSERT_EQ(pull->createVertical(m, Rect{4, 4, 7, 20}, set, wopt::Framed | wopt::Clear, cp), err::None);
             pull->addItem("Open", 1, 1, 1);
             pull->addSeparatorRow(2);
             pull->addItem("Exit", 2, 3, 2);
             // The pull-down has its items before the bar refers to it. Both are drawn explicitly
             // below, so no key is needed to open it.
             bar->addItem("File", 1, 2, 0, pull);
             bar->addItem("Help", 1, 8, 5);
             ASSERT_EQ(bar->draw(m), err::None);
             ASSERT_EQ(pull->draw(m), err::None);
             d.windows.push_back(bar);
             d.windows.push_back(pull);
         }},
        {"pick list with protected items",
         [&](Drawn& d) {
             auto* p = make<PickList>(m);
             ASSERT_EQ(p->create(m, Rect{5, 10, 8, 33}, set, wopt::Framed | wopt::Clear,
                                 processorFor(m, config::BlockId::PickKeys), 20, 8, 0),
                       err::None);
             // Returns true for items such as 1, 4 and 7 and false for their neighbours, so both
             // kinds of item are in view at once.
             p->setItemProc([](pc::Machine&, PickList&, int i, ItemText& t) {
                 t.assign("item" + std::to_string(i));
                 return i % 3 == 1;
             });
             ASSERT_EQ(p->draw(m), err::None);
             d.windows.push_back(p);
         }},
        {"entry screen with every kind of field",
         [&](Drawn& d) {
             auto* s = make<EntryScreen>(m);
             ASSERT_EQ(s->create(m, Rect{5, 11, 11, 50}, set, wopt::Framed | wopt::Clear,
                                 processorFor(m, config::BlockId::EntryKeys), 6),
                       err::None);
             s->setHeader(hpos::TopCentre, " Options ");
             // One field of each type, one per row. Each add returns null on failure, which would
             // leave that kind of field untested.
             ASSERT_NE(s->addByte(m, 1, 2, "Tab size", 20, &record.tab, "99", 1, 72), nullptr);
             ASSERT_NE(s->addWord(m, 2, 2, "Hotkey", 20, &record.key, "cKKKK", 0, 0xFFFF), nullptr);
             ASSERT_NE(s->addString(m, 3, 2, "Name", 20, record.name, 12, 12), nullptr);
             ASSERT_NE(s->addYesNo(m, 4, 2, "Flag", 20, &record.flag), nullptr);
             ASSERT_NE(s->addChoice(m, 5, 2, "Colors", 20, &record.mode, "XXXXX", "Auto|Color|Mono"), nullptr);
             ASSERT_EQ(s->draw(m), err::None);
             d.windows.push_back(s);
         }},
        {"selector",
         [&](Drawn& d) {
             auto* s = make<Selector>(m);
             ASSERT_EQ(s->create(m, Rect{5, 10, 9, 40}, set, wopt::Framed | wopt::Clear,
                                 processorFor(m, config::BlockId::MenuKeys), 5, 6),
                       err::None);
             // Fills two columns of three rows: i = 4 goes to row 2, column 14. Cells are 10 wide
             // and start 12 apart, so they do not touch.
             for (int i = 0; i < 6; ++i) ASSERT_GE(s->addCell(1 + i % 3, 2 + (i / 3) * 12, 10, uint16_t(i)), 0);
             ASSERT_EQ(s->draw(m), err::None);
             d.windows.push_back(s);
         }},
        {"line entry",
         [&](Drawn& d) {
             auto* e = make<LineEntry>(m);
             ASSERT_EQ(e->create(m, 20, 10, 30, set, processorFor(m, config::BlockId::EntryKeys)), err::None);
             ASSERT_EQ(e->draw(m), err::None);
             d.windows.push_back(e);
         }},
        {"paged help with a cross-reference",
         [&](Drawn& d) {
             auto* h = make<PagedHelpWindow>(m);
             ASSERT_EQ(h->create(m, "EDIT.HLP", Rect{9, 10, 17, 71}, set, wopt::Framed | wopt::Clear,
                                 processorFor(m, config::BlockId::HelpKeys), hopt::TopicIndex),
                       err::None);
             // Comes before draw so that the page has its text, switched colour and reference to
             // paint.
             ASSERT_EQ(h->showTopic(m, 1), err::None);
             ASSERT_EQ(h->draw(m), err::None);
             d.windows.push_back(h);
         }},
    };

    std::set<uint8_t> monoBytes(std::begin(kMonos), std::end(kMonos));
    // The frame's mono byte is 0xFF, so its cells should carry the mapping of its colour byte.
    // 0xFF itself is not in the set and would be reported if it reached the screen.
    monoBytes.insert(monoOf(set[pair::Frame].color));
    std::set<uint8_t> colourBytes;
    for (int i = 0; i < kPairsPerSet; ++i) colourBytes.insert(set[i].color);

    for (uint8_t choice : {choice::Mono, choice::Color}) {
        // Set before the windows are created and drawn, since the attribute is chosen from the
        // pair at drawing time.
        setColorChoice(m, choice);
        const std::set<uint8_t>& allowed = choice == choice::Mono ? monoBytes : colourBytes;
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (choice == choice::Mono ? ", mono" : ", colour"));
            // A fresh background for each window keeps cells left by one kind from being counted
            // against the next.
            paintBackground();
            Drawn d;
            k.draw(d);
            int cells = 0;
            // Only a subset is asked for, because no single window needs to use every pair of the
            // set.
            for (uint8_t a : drawnAttributes(cells))
                EXPECT_TRUE(allowed.count(a)) << "attribute " << std::hex << int(a);
            // Without this a window that drew nothing would pass, as the loop above would have no
            // attributes to check.
            EXPECT_GT(cells, 20) << "the window was drawn";
            for (auto it = d.windows.rbegin(); it != d.windows.rend(); ++it) (*it)->erase(m);
            // Called for its count alone; the returned set is ignored.
            drawnAttributes(cells);
            EXPECT_EQ(cells, 0) << "erased without trace";
        }
    }
}

}  // namespace
}  // namespace toolkit::test
