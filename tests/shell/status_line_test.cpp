// The status line's template and fields, the free memory figure, and the prefix indicator.
#include <gtest/gtest.h>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/status_line.h"
#include "shell_fixture.h"
#include "toolkit/colors.h"

namespace shell::test {
namespace {

// Checks the status line first as plain text built from a StatusFields value, then on the screen
// of a running editor. The text test needs no machine. The others call createWindows, queue keys
// and checks, and let popUp() play them in that order. Field columns count from 1, while positions
// within a row string count from 0.
TEST(StatusLineText, FieldsSitInTheirColumns) {
    struct Case {
        const char* what;
        StatusFields f;
        int col;
        std::string shown;
    };
    StatusFields base;
    base.name = "NONAME";
    // Copies base and changes the copy, so each case differs from the default in just the field it
    // tests.
    auto with = [&](auto change) {
        StatusFields f = base;
        change(f);
        return f;
    };
    // Free memory is aligned to the right: in "M Avail   371 " starting at column 37, the digits
    // take columns 47 to 49. A value of -1 is shown as 0 in column 49.
    const Case cases[] = {
        {"name at 2", base, 2, "NONAME "},
        {"name cut to 12", with([](StatusFields& f) { f.name = "ABCDEFGHIJKLMNOP"; }), 2, "ABCDEFGHIJKL "},
        {"line at 22", with([](StatusFields& f) { f.line = 1234; }), 16, "Line: 1234  Col: 1"},
        {"column at 33", with([](StatusFields& f) { f.column = 77; }), 28, "Col: 77"},
        {"free memory ends at 49", with([](StatusFields& f) { f.freeKb = 371; }), 37, "M Avail   371 "},
        {"one digit of free memory", with([](StatusFields& f) { f.freeKb = 5; }), 37, "M Avail     5 "},
        {"no memory shows 0", with([](StatusFields& f) { f.freeKb = -1; }), 45, "    0 "},
        {"insert", base, 51, "Insert "},
        {"overwrite", with([](StatusFields& f) { f.insert = false; }), 51, " Over  "},
        {"fixed tabs", base, 58, "Fixed "},
        {"smart tabs", with([](StatusFields& f) { f.smartTabs = true; }), 58, "Smart  "},
        {"no indent, wrap or save", base, 64, std::string(16, ' ')},
        {"indent", with([](StatusFields& f) { f.autoIndent = true; }), 64, "Indent "},
        {"wrap", with([](StatusFields& f) { f.wordWrap = true; }), 71, "Wrap "},
        {"save", with([](StatusFields& f) { f.modified = true; }), 76, "Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line = statusLineText(c.f);
        // The text stays one short of the screen's 80 columns.
        ASSERT_EQ(line.size(), 79u);
        EXPECT_EQ(line.substr(size_t(c.col - 1), c.shown.size()), c.shown) << "[" << line << "]";
    }
}

class StatusLineTest : public ShellTest {};

TEST_F(StatusLineTest, FollowsTheEditorAndTheHeap) {
    createWindows();
    uint8_t statusAttr = toolkit::attrOf(m, config::colorRecord().StatusLine);
    type("ab");
    then([&] {
        std::string row = bottom();
        EXPECT_EQ(row.substr(1, 6), "NONAME") << row;
        EXPECT_EQ(row.substr(15, 9), "Line: 1  ") << row;
        EXPECT_EQ(row.substr(27, 7), "Col: 3 ") << row;
        // The figure leaves out 2048 bytes of the free heap and drops the fraction: 100000 bytes
        // free gives 97952 / 1024, shown as 95.
        long kb = (long(heap->freeTotal()) - 2048) / 1024;
        std::string digits = std::to_string(kb);
        // The digits must end in column 49 whatever their number; three digits start at position
        // 46, and the blank after them is checked too.
        EXPECT_EQ(row.substr(49 - digits.size(), digits.size() + 1), digits + " ") << row;
        EXPECT_EQ(row.substr(50, 6), "Insert");
        EXPECT_EQ(row.substr(57, 6), "Smart ");  // the shipped configuration has smart tabs
        EXPECT_EQ(row.substr(70, 4), "Wrap");    // word wrap is on at every start
        EXPECT_EQ(row.substr(75, 4), "Save");
        for (int c : {1, 20, 49, 79}) EXPECT_EQ(attrAt(25, c), statusAttr) << "column " << c;
    });
    press(keys::Ins);
    press(keys::ctrl('O'));
    press(keys::ctrl('F'));  // fixed tabs
    press(keys::ctrl('O'));
    press(keys::ctrl('W'));  // word wrap off
    press(keys::ctrl('O'));
    press(keys::ctrl('I'));  // auto-indent toggled
    then([&] {
        std::string row = bottom();
        EXPECT_EQ(row.substr(50, 6), " Over ") << row;
        EXPECT_EQ(row.substr(57, 6), "Fixed ") << row;
        EXPECT_EQ(row.substr(70, 4), "    ") << row;
        // The starting state of auto-indent is not assumed. The row is compared with the editor's
        // own option, and the second toggle below covers the other state.
        bool indent = sh->edwin->testOption(editor::opt::AutoIndent);
        EXPECT_EQ(row.substr(63, 6), indent ? "Indent" : "      ") << row;
    });
    press(keys::ctrl('O'));
    press(keys::ctrl('I'));
    then([&] {
        bool indent = sh->edwin->testOption(editor::opt::AutoIndent);
        EXPECT_EQ(bottom().substr(63, 6), indent ? "Indent" : "      ");
    });
    press(keys::ctrl('K'));
    press(keys::ctrl('S'));  // saved: no longer modified
    then([&] { EXPECT_EQ(bottom().substr(74, 5), "     ") << bottom(); });
    // The text was just saved, so no answer to a save question is queued.
    press(keys::alt('X'));
    popUp();
}

// While a match is shown the status line names its line, also when it lies on the line the
// search started from.
TEST_F(StatusLineTest, ShowsTheLineOfTheMatchWhileItIsShown) {
    createWindows();
    type("alpha beta");
    press(keys::Enter);
    type("gamma");
    press(keys::Enter);
    type("delta beta");
    struct Case {
        const char* what;
        const char* pattern;
        const char* line;
    };
    const Case cases[] = {
        {"a match further down", "delta", "Line: 3  "},
        {"a match on the starting line, after one further down", "beta", "Line: 1  "},
    };
    for (const Case& c : cases) {
        press(keys::Home);
        press(keys::ctrl('R'));  // page up: line 1, column 1
        press(keys::F2);
        // Clears the pattern field, so that beta is not added to the delta of the round before.
        press(keys::ctrl('Y'));
        type(c.pattern);
        press(keys::Enter);
        press(keys::Enter);  // no options
        then([&] {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(bottom().substr(15, 9), c.line) << bottom();
            // Position 6 of the expected text is the line digit: '3' - '0' gives 3. The editor's
            // cursor must be on the line that the status line names.
            EXPECT_EQ(sh->edwin->cursorLineNo(), c.line[6] - '0');
        });
        press(keys::Right);  // ends the search, then moves on
    }
    press(keys::alt('X'));
    type("n");
    popUp();
}

TEST_F(StatusLineTest, PrefixShowsUntilTheSecondKey) {
    createWindows();
    uint8_t prompt = toolkit::attrOf(m, config::colorRecord().Editor[6]);
    press(keys::ctrl('K'));
    // This check runs between the two keys, while the editor waits for the second and the prefix
    // is still on screen.
    then([&] {
        EXPECT_EQ(text(25, 1, 2), "^K");
        EXPECT_EQ(attrAt(25, 1), prompt);
        EXPECT_EQ(attrAt(25, 2), prompt);
    });
    press(keys::ctrl('B'));  // mark block begin: the sequence is complete
    then([&] { EXPECT_EQ(text(25, 1, 1), " "); });
    // Marking a block start leaves the text unchanged, so Alt+X needs no answer after it.
    press(keys::alt('X'));
    popUp();
}

// Right after a load the status line tells once what the file's bytes showed of its
// encoding; the next key brings the fields back.
TEST_F(StatusLineTest, TellsOnceHowAFileIsEncoded) {
    const struct Case {
        const char* file;
        std::string bytes;
        std::string notice;  // empty: the fields at once
    } cases[] = {
        {"U.TXT", "caf\xC3\xA9\n", " U.TXT is UTF-8: shown in code page 437, saved as UTF-8"},
        {"C.TXT", "caf\x82\r\n", " C.TXT is not UTF-8: its bytes are shown and saved as they are"},
        {"E.TXT", "5\xE2\x82\xAC\n", " E.TXT is UTF-8 with characters code page 437 lacks: kept as bytes"},
        {"A.TXT", "plain\r\n", ""},
    };
    createWindows();
    uint8_t statusAttr = toolkit::attrOf(m, config::colorRecord().StatusLine);
    for (const Case& c : cases) {
        writeFile(c.file, c.bytes);
        press(pc::KeyPress{0x44, false, pc::mods::Shift});  // Shift+F10: Read new file
        press(keys::ctrl('Y'));                             // the name it offers, cleared
        type(std::string("D:\\") + c.file);
        press(keys::Enter);
        then([&] {
            std::string row = bottom();
            if (c.notice.empty()) EXPECT_EQ(row.substr(1, 5), "A.TXT") << row;
            else EXPECT_EQ(row, c.notice + std::string(80 - c.notice.size(), ' ')) << row;
            EXPECT_EQ(attrAt(25, 2), statusAttr);
        });
        press(keys::Right);
        then([&] {
            std::string row = bottom();
            EXPECT_EQ(row.substr(1, 5), std::string(c.file)) << row;
            EXPECT_EQ(row.substr(15, 9), "Line: 1  ") << row;
        });
    }
    press(keys::alt('X'));
    popUp();
}

// A paste with characters the PC could not type (the host counts them for the keyboard
// service) is told once, after its keys are in; what it typed stays.
TEST_F(StatusLineTest, APasteTellsHowManyCharactersItCouldNotType) {
    createWindows();
    const std::string three = " 3 pasted characters were not typed: not in code page 437. Press any key...";
    const std::string one = " 1 pasted character was not typed: not in code page 437. Press any key...";
    // The paste "“hi” — naive": its last key comes after the three characters refused.
    type("hi  naiv");
    m.script().call([](pc::Machine& pc) {
        for (int i = 0; i < 3; ++i) pc.refusePasted();
    });
    type("e");
    then([&] { EXPECT_EQ(bottom().substr(0, three.size()), three) << bottom(); });
    press(keys::Esc);  // the key the message waits for
    then([&] { EXPECT_EQ(bottom().substr(15, 9), "Line: 1  ") << "the status line back: " << bottom(); });
    type("!");
    then([&] {
        EXPECT_EQ(bottom().substr(15, 9), "Line: 1  ") << "told once: " << bottom();
        EXPECT_TRUE(screenHas("hi  naive!")) << dump();
    });
    // Another paste, of one such character, says so in the singular.
    m.script().call([](pc::Machine& pc) { pc.refusePasted(); });
    type("x");
    then([&] { EXPECT_EQ(bottom().substr(0, one.size()), one) << bottom(); });
    press(keys::Esc);
    press(keys::alt('X'));
    type("n");
    popUp();
}

// The encoding MORINST sets for new files reaches the editor: its first text, and each new
// file after it, is kept that way.
TEST_F(StatusLineTest, NewFilesTakeTheEncodingMorinstSet) {
    auto* record = const_cast<uint8_t*>(config::block(config::BlockId::Config).data.data());
    uint8_t* encoding = record + 0x75;
    const uint8_t saved = *encoding;
    *encoding = uint8_t(config::TextEncoding::Utf8);
    createWindows();
    *encoding = saved;
    EXPECT_TRUE(sh->edwin->textFormat().utf8);
    writeFile("c.txt", "caf\x82\r\n");
    ASSERT_TRUE(sh->edwin->load(m, "D:\\C.TXT", true));
    EXPECT_FALSE(sh->edwin->textFormat().utf8);  // a CP437 file stays CP437
    ASSERT_TRUE(sh->edwin->load(m, "D:\\NEW.TXT", false));
    EXPECT_TRUE(sh->edwin->textFormat().utf8);
}

}  // namespace
}  // namespace shell::test
