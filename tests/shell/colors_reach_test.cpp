// Every colour MORINST offers reaches what it names: each offered pair of the colour record is
// patched to an attribute no window uses, MORVA's windows are built from the record as
// start-up builds them, and the screen element the pair's label names must show that
// attribute (the colour byte under the colour choice Color, the mono byte under Mono).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "config/blocks.h"
#include "config/color_names.h"
#include "shell_fixture.h"
#include "toolkit/colors.h"

namespace shell::test {
namespace {

constexpr uint8_t kColour = 0x5A, kMono = 0x0D;  // worn by nothing MORVA draws

// The screens the elements are looked for on, each reached from the editor.
enum class Stop {
    Editor,       // the text: a control character, a marked block, marker 0, the cursor line
    RecentFiles,  // Alt+F3
    FileMenu,     // Alt+F: the bar and the File pull-down
    OptionsMenu,  // Search, Options: the pull-down with a header
    HelpIndex,    // F1
    HelpTopic,    // the Markers topic from the index, at its end (two cross-references)
    MenuHelp,     // the Help item of the menu bar: the help window with the mouse pointer shown
    DirList,      // F5, Enter
    MenuDirList,  // File, Open: the directory list with the mouse pointer shown
    Calculator,   // F3
    Calendar,     // F4
    QuickRef,     // F9
};

// Where the patched attribute must show: on every cell of `text` (its first occurrence in the
// rows), or, with no text, on at least one cell of the rectangle.
struct Where {
    Stop stop;
    int top, left, bottom, right;
    const char* text = nullptr;
};

struct Check {
    std::vector<Where> where;  // empty: MORVA draws no such element
    const char* absent = "";   // why not
};

Where cell(Stop s, int row, int col) { return {s, row, col, row, col}; }
Where area(Stop s, int top, int left, int bottom, int right) { return {s, top, left, bottom, right}; }
Where text(Stop s, int top, int bottom, const char* t) { return {s, top, 1, bottom, 80, t}; }

// Screen places with the fixture's text (line n of the text on row n + 4), the windows at
// their start-up places on a 80 x 25 screen and the mouse pointer where the driver starts it
// (row 13, column 41).
const std::map<uint16_t, Check>& checks() {
    using S = Stop;
    static const std::map<uint16_t, Check> table = {
        // Editor Window (colour set 1)
        {0x000, {{cell(S::Editor, 6, 2)}}},
        {0x002, {{cell(S::Editor, 6, 3)}}},
        {0x004, {{cell(S::Editor, 4, 1), cell(S::Editor, 24, 1)}}},
        {0x006, {{text(S::RecentFiles, 1, 24, " FILES ")}}},
        {0x00A, {{area(S::Editor, 11, 2, 11, 79), area(S::Calendar, 13, 5, 18, 32)}}},
        {0x018, {{cell(S::Editor, 5, 80), cell(S::Editor, 24, 2)}}},
        {0x01A, {{area(S::Editor, 6, 80, 22, 80)}}},
        {0x01C, {{}, "no window on the editor colour set has hot spots (menus have them, in set 2)"}},
        {0x01E, {{area(S::Editor, 7, 2, 8, 79)}}},
        {0x020, {{text(S::Editor, 10, 10, "0")}}},
        {0x03C, {{cell(S::Editor, 13, 41)}}},
        // Menu Window (colour set 2)
        {0x03E, {{text(S::FileMenu, 2, 2, "lock")}}},
        {0x042, {{cell(S::FileMenu, 3, 3)}}},
        {0x044, {{text(S::OptionsMenu, 3, 24, " ESC Done ")}}},
        {0x046, {{}, "the pull-down windows have no shadow"}},
        {0x056, {{}, "no menu scrolls: none has scroll bars"}},
        {0x058, {{}, "no menu scrolls: none has scroll bars"}},
        {0x05A, {{cell(S::FileMenu, 2, 3)}}},
        {0x066, {{text(S::FileMenu, 2, 2, "ile"), text(S::FileMenu, 3, 12, "pen")}}},
        {0x068, {{}, "no item of MORVA's menus is ever protected"}},
        {0x06A, {{cell(S::FileMenu, 2, 9)}}},
        {0x07A, {{cell(S::FileMenu, 13, 41)}}},
        // Help Window (colour set 3)
        {0x07C, {{text(S::HelpIndex, 9, 17, "Typing and deleting")}}},
        {0x080, {{cell(S::HelpIndex, 8, 9)}}},
        {0x082, {{text(S::HelpIndex, 8, 8, " Topic Index ")}}},
        {0x084, {{area(S::HelpIndex, 9, 73, 19, 73)}}},
        {0x094, {{cell(S::HelpIndex, 9, 72)}}},
        {0x096, {{area(S::HelpIndex, 10, 72, 16, 72)}}},
        {0x098, {{text(S::HelpIndex, 9, 17, "Moving the cursor")}}},
        {0x0B4, {{text(S::HelpTopic, 9, 17, "Blocks")}}},
        {0x0B6, {{text(S::HelpTopic, 9, 17, "Moving the cursor")}}},
        {0x0B8, {{cell(S::MenuHelp, 13, 41)}}},
        // Directory Window (colour set 4)
        {0x0BA, {{text(S::DirList, 5, 22, "f1.txt")}}},
        {0x0BE, {{cell(S::DirList, 5, 10)}}},
        {0x0C0, {{text(S::DirList, 22, 22, " <ENTER> to Retrieve, <Esc> to Quit ")}}},
        {0x0C2, {{area(S::DirList, 6, 71, 23, 71)}}},
        {0x0D2, {{}, "the directory list has no scroll bars"}},
        {0x0D4, {{}, "the directory list has no scroll bars"}},
        {0x0D6, {{}, "the directory list has no hot spots"}},
        {0x0E2, {{text(S::DirList, 5, 22, "edit.hlp")}}},
        {0x0E8, {{}, "MORVA's directory list does not let entries be marked"}},
        {0x0EA, {{}, "MORVA's directory list does not let entries be marked"}},
        {0x0F6, {{cell(S::MenuDirList, 13, 41)}}},
        // The single pairs
        {0x0F8, {{text(S::Editor, 25, 25, "Line:")}}},
        {0x0FA, {{text(S::Calculator, 11, 11, "lear")}}},
        {0x0FE, {{text(S::Calculator, 11, 11, "C")}}},
        {0x0FC, {{text(S::Calculator, 8, 8, "Float")}}},
        {0x100, {{area(S::QuickRef, 7, 4, 22, 77)}}},
        {0x102, {{area(S::QuickRef, 7, 4, 22, 77)}}},
    };
    return table;
}

struct Offered {
    std::string name;
    uint16_t offset;
};
std::vector<Offered> offered() {
    std::vector<Offered> out;
    for (const config::ColorSection& s : config::colorSections())
        for (const config::ColorName& e : s.entries)
            out.push_back({std::string(s.heading) + " / " + e.label, e.offset});
    return out;
}

// One pair of the colour record patched for the test's life (the record is the program's
// initialised data, as MORINST leaves it in the file).
class PatchedPair {
public:
    PatchedPair(uint16_t offset, uint8_t colour, uint8_t mono)
        : at_(const_cast<uint8_t*>(config::block(config::BlockId::Colors).data.data()) + offset) {
        saved_[0] = at_[0], saved_[1] = at_[1];
        at_[0] = colour, at_[1] = mono;
    }
    ~PatchedPair() { at_[0] = saved_[0], at_[1] = saved_[1]; }
    PatchedPair(const PatchedPair&) = delete;
    PatchedPair& operator=(const PatchedPair&) = delete;

private:
    uint8_t* at_;
    uint8_t saved_[2];
};

TEST(ColorsReach, EveryColourMorinstOffersHasItsScreenElementOrAReasonItHasNone) {
    for (const Offered& o : offered()) {
        auto it = checks().find(o.offset);
        ASSERT_NE(it, checks().end()) << o.name << " has no check";
        EXPECT_TRUE(!it->second.where.empty() || *it->second.absent) << o.name;
    }
    EXPECT_EQ(offered().size(), 49u);
}

class ColorsReachTest : public ShellTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    ColorsReachTest() { withMouse = true; }

    // The text of the file the editor opens: a control character on line 2, eighty more lines.
    void writeText() {
        std::string t =
            "hello\r\nb\x01"
            "c\r\n";
        for (int i = 0; i < 80; ++i) t += "line " + std::to_string(i) + "\r\n";
        writeFile("noname", t);
        for (int i = 0; i < 12; ++i) writeFile("f" + std::to_string(i) + ".txt", "x");
    }
    // Block over lines 3 and 4, marker 0 on line 6 ("line 3", shown over its "3"), the cursor
    // on line 7.
    void markUp() {
        press(keys::Down, 2);
        press(keys::F7);
        press(keys::Down, 2);
        press(keys::F8);
        press(keys::Down);
        press(keys::End);
        press(keys::ctrl('K'));
        type("0");
        press(keys::Down);
        press(keys::Home);
    }
    // Goes to `stop`, runs `check` there and comes back to the editor.
    void visit(Stop stop, std::function<void()> check) {
        switch (stop) {
        case Stop::Editor: then(check); break;
        case Stop::RecentFiles:
            press(keys::AltF3);
            then(check);
            press(keys::Esc);
            break;
        case Stop::FileMenu:
            press(keys::alt('F'));
            then(check);
            press(keys::Esc, 2);
            break;
        case Stop::OptionsMenu:
            press(keys::alt('S'));
            type("o");
            then(check);
            press(keys::Esc, 3);
            break;
        case Stop::HelpIndex:
            press(keys::F1);
            then(check);
            press(keys::Esc);
            break;
        case Stop::HelpTopic:
            press(keys::F1);
            press(keys::Down);
            press(keys::Right);
            press(keys::Enter);
            press(keys::PgDn);
            then(check);
            press(keys::Esc, 2);
            break;
        case Stop::MenuHelp:
            press(keys::alt('F'));
            press(keys::Left);
            press(keys::Enter);
            then(check);
            press(keys::Esc, 3);
            break;
        case Stop::DirList:
            press(keys::F5);
            press(keys::Enter);
            then(check);
            press(keys::Esc);
            break;
        case Stop::MenuDirList:
            press(keys::alt('F'));
            type("o");
            then(check);
            press(keys::Esc, 3);
            break;
        case Stop::Calculator:
            press(keys::F3);
            then(check);
            press(keys::Esc);
            break;
        case Stop::Calendar:
            press(keys::F4);
            then(check);
            press(keys::Esc);
            break;
        case Stop::QuickRef:
            press(keys::F9);
            then(check);
            press(keys::Esc);
            break;
        }
    }
    // Whether `w` shows attribute `a`; `why` says where it looked.
    bool shows(const Where& w, uint8_t a, std::string& why) {
        if (!w.text) {
            for (int r = w.top; r <= w.bottom; ++r)
                for (int c = w.left; c <= w.right; ++c)
                    if (attrAt(r, c) == a) return true;
            why = "rows " + std::to_string(w.top) + "-" + std::to_string(w.bottom) + ", columns " +
                  std::to_string(w.left) + "-" + std::to_string(w.right);
            return false;
        }
        for (int r = w.top; r <= w.bottom; ++r) {
            size_t at = text(r).find(w.text);
            if (at == std::string::npos) continue;
            for (size_t i = 0; w.text[i]; ++i)
                if (attrAt(r, int(at + i + 1)) != a) {
                    why = "'" + std::string(w.text) + "' on row " + std::to_string(r);
                    return false;
                }
            return true;
        }
        why = "'" + std::string(w.text) + "' not on rows " + std::to_string(w.top) + "-" + std::to_string(w.bottom);
        return false;
    }
};

TEST_P(ColorsReachTest, ThePatchedPairShowsOnTheElementItNames) {
    const auto [index, mono] = GetParam();
    const Offered o = offered()[size_t(index)];
    const Check& c = checks().at(o.offset);
    SCOPED_TRACE(o.name + (mono ? " (mono byte)" : " (colour byte)"));
    PatchedPair patch(o.offset, kColour, kMono);
    writeText();
    createWindows();
    toolkit::setColorChoice(m, mono ? toolkit::choice::Mono : toolkit::choice::Color);
    const uint8_t want = mono ? kMono : kColour;
    markUp();
    for (const Where& w : c.where) {
        visit(w.stop, [&, w] {
            std::string why;
            EXPECT_TRUE(shows(w, want, why)) << "not shown: " << why << "\n" << dump();
        });
    }
    press(keys::AltX);
    popUp();
}

// The offered pairs that name an element MORVA draws.
std::vector<int> drawn() {
    std::vector<int> out;
    const std::vector<Offered> all = offered();
    for (size_t i = 0; i < all.size(); ++i)
        if (!checks().at(all[i].offset).where.empty()) out.push_back(int(i));
    return out;
}

INSTANTIATE_TEST_SUITE_P(Offered, ColorsReachTest, ::testing::Combine(::testing::ValuesIn(drawn()), ::testing::Bool()),
                         [](const auto& info) {
                             std::string n = offered()[size_t(std::get<0>(info.param))].name;
                             std::string out;
                             for (char ch : n)
                                 if (std::isalnum(uint8_t(ch))) out += ch;
                             return out + (std::get<1>(info.param) ? "Mono" : "Colour");
                         });

}  // namespace
}  // namespace shell::test
