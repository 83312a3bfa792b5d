/*
 * Runs escape sequences through VtermScreen and checks the resulting cells. One test sends the
 * same writes to a plain libvterm screen, wrapped in Reference, then compares the cursor and the
 * 12 by 30 cells. Reference translates libvterm's colours and attributes into PC attribute bytes
 * so that both sides can be compared as Cell values. The concealed-text test has no reference
 * screen: it states the expected characters of row 0 in its table, and one attribute at the end.
 */
#include <gtest/gtest.h>

#include <vterm.h>

#include "pc/host/renderer.h"
#include "pc/host/vterm_screen.h"

namespace pc::host {
namespace {

// Makes a byte stream readable in failure messages: ESC becomes \e and other control bytes take
// caret form, so 0x0D + 0x40 gives ^M. The uint8_t cast keeps bytes from 0x80 up out of the
// control branch where char is signed.
std::string show(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == '\x1b') r += "\\e";
        else if (uint8_t(c) < 0x20) r += "^" + std::string(1, char(c + 0x40));
        else r += c;
    }
    return r;
}

// libvterm's own screen layer, as a reference for what the cells must hold.
class Reference {
public:
    // The alternate screen has to be enabled here, or the ?1049h cases would have no second buffer
    // to switch to. The hard reset then brings the screen to a defined blank state before the
    // first write.
    Reference(int rows, int cols) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen layer and the state as well: both belong to the VTerm, so screen_ must not
    // be freed separately or used after this.
    ~Reference() { vterm_free(vt_); }
    int cursorRow() const { return cursor().row; }
    int cursorCol() const { return cursor().col; }
    VTermPos cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    // Feeds libvterm in pieces of at most 4096 bytes: 5000 bytes go in as 4096 and 904. A sequence
    // cut by a piece boundary still works, because the parser keeps its state between calls.
    void write(std::string_view s) {
        for (size_t at = 0; at < s.size(); at += 4096)
            vterm_input_write(vt_, s.data() + at, std::min<size_t>(4096, s.size() - at));
        vterm_screen_flush_damage(screen_);
    }
    // Glyph (ASCII only in these streams) and attribute as the PC holds them (blink on).
    Cell cell(int r, int c) const {
        VTermScreenCell vc;
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &vc);
        // Default colours become light grey (7) on black (0). Otherwise bit 3 is kept and the low
        // three bits are reordered, as ANSI and the PC swap red and blue: ANSI 4 (blue) is PC 1.
        // This reads the palette index, so the test streams must stay with indexed colours.
        auto colour = [](VTermColor col, bool fg) -> uint8_t {
            if (fg && VTERM_COLOR_IS_DEFAULT_FG(&col)) return 7;
            if (!fg && VTERM_COLOR_IS_DEFAULT_BG(&col)) return 0;
            uint8_t i = col.indexed.idx;
            return uint8_t((i & 8) | pcToAnsiColour(i & 7));
        };
        uint8_t fg = colour(vc.fg, true), bg = colour(vc.bg, false);
        // Bold is applied before the swap, so in reversed text the bright bit moves to the
        // background, where the mask with 7 drops it. Bold reverse on default colours goes from 15
        // on 0 to 0 on 15 and ends as 0x70, or 0xF0 with blink.
        if (vc.attrs.bold) fg |= 8;
        if (vc.attrs.reverse) std::swap(fg, bg);
        uint8_t attr = uint8_t(fg | (bg & 7) << 4 | (vc.attrs.blink ? 0x80 : 0));
        uint32_t ch = vc.chars[0];
        // libvterm reports 0 for an erased cell and all ones for the second half of a wide
        // character; both count as a space here.
        return Cell{uint8_t(ch == 0 || ch == 0xFFFFFFFFu ? ' ' : ch), attr};
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
    int rows_, cols_;
};

// Everything the cells go through on the way from a program's output: scrolling (whole
// screen, inside margins, backwards), erasing in colour, inserting and deleting characters
// and lines, wrapping, tabs, the alternate screen. The cells must hold what libvterm's own
// screen would.
TEST(VtermScreen, CellsMatchTheReferenceScreen) {
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + "\r\n";
    // Four rows with different letters and backgrounds, so a row or column that moves wrongly
    // shows up. It ends with the colours reset and the cursor at the start of the fifth row.
    const char* fill =
        "\x1b[H\x1b[41mAAAAAAAAAAAAAAAAAAAA\r\n\x1b[42mBBBBBBBBBBBBBBBBBBBB\r\n"
        "\x1b[43mCCCCCCCCCCCCCCCCCCCC\r\n\x1b[44mDDDDDDDDDDDDDDDDDDDD\r\n\x1b[0m";
    // Numbered lines, padded up to width with letters that depend on the column: after "wrapping
    // 0" (10 characters) the padding starts at 'k'. A width of 70 takes three rows of a 30-column
    // screen.
    auto many = [](const std::string& word, int n, size_t width = 0) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            std::string line = word + std::to_string(i);
            while (line.size() < width) line += char('a' + line.size() % 26);
            s += line + "\r\n";
        }
        return s;
    };
    // bytes sets up margins, colours and cursor; the runs in more arrive as separate writes on top
    // of that state. In the full reset case the literal is split after \x1b, because the c that
    // follows is a hex digit and would be read as part of the escape.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> more = {};  // later writes
    } cases[] = {
        // Long runs of lines from the bottom row, where lines scrolled off are not fed.
        {"many lines in one write", lines, {many("next ", 300), many("last ", 13)}},
        {"lines that wrap", lines, {many("wrapping ", 200, 70), "tail"}},
        {"lines in colour around plain ones", lines, {"\x1b[44m" + many("blue ", 40) + "\x1b[0m" + many("plain ", 40)}},
        {"lines with the cursor not at a line start", lines + "partial", {"\x1b[5G" + many("x", 40)}},
        {"lines below a scroll region", std::string(fill) + "\x1b[3;8r\x1b[12;1H", {many("below ", 80)}},
        {"lines inside a scroll region", std::string(fill) + "\x1b[3;8r\x1b[8;1H", {many("inside ", 80)}},
        {"lines after the region is reset", std::string(fill) + "\x1b[3;8r\x1b[r\x1b[12;1H", {many("again ", 80)}},
        {"lines with left and right margins", std::string(fill) + "\x1b[?69h\x1b[5;20s\x1b[12;1H", {many("lr ", 80)}},
        {"lines after a full reset",
         std::string(fill) + "\x1b[3;8r\x1b"
                             "c\x1b[12;1H",
         {many("reset ", 80)}},
        {"line feeds without carriage returns",
         lines,
         {"\x1b[12;5H" + std::string(40, '\n') + "ab\ncd\r\n" + many("z", 20)}},
        {"scrolling the whole screen", lines},
        {"erase in colour", std::string(fill) + "\x1b[2;5H\x1b[45m\x1b[K\x1b[3;3H\x1b[1K\x1b[4;10H\x1b[5X\x1b[J"},
        {"scroll region", std::string(fill) + "\x1b[2;4r\x1b[4;1H\x1b[46m\nxx\nyy\x1b[r\x1b[Hz"},
        {"reverse index at the top margin", std::string(fill) + "\x1b[2;5r\x1b[2;1H\x1bM\x1bM\x1b[r"},
        {"scroll up and down", std::string(fill) + "\x1b[44m\x1b[2S\x1b[1T"},
        {"insert and delete characters", std::string(fill) + "\x1b[1;5H\x1b[3@\x1b[2;5H\x1b[4P\x1b[3;19H\x1b[5@"},
        {"insert and delete lines", std::string(fill) + "\x1b[2;1H\x1b[2L\x1b[5;1H\x1b[1M\x1b[42m\x1b[1;1H\x1b[3M"},
        {"wrap and tabs", "\x1b[H" + std::string(50, 'w') + "\tq\ta\tb\r\n\x1b[1;7m\tbold\x1b[5m reverse blink"},
        {"alternate screen and back", std::string(fill) + "\x1b[?1049h\x1b[44mALT\x1b[2J\x1b[3;3Hx\x1b[?1049l"},
        {"inside the alternate screen", std::string(fill) + "\x1b[?1049h\x1b[2;3Hin\x1b[45m\x1b[K" + lines},
        {"delete characters inside side margins", std::string(fill) + "\x1b[?69h\x1b[3;10s\x1b[1;4H\x1b[2P\x1b[?69l"},
        {"screen alignment test", "\x1b#8\x1b[3;3H\x1b[2K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + show(c.bytes.substr(0, 160)));
        VtermScreen got(12, 30);
        Reference want(12, 30);
        got.write(c.bytes);
        want.write(c.bytes);
        for (const auto& w : c.more) {
            got.write(w);
            want.write(w);
        }
        EXPECT_EQ(got.cursorRow(), want.cursorRow());
        EXPECT_EQ(got.cursorCol(), want.cursorCol());
        // A wrong cell ends the whole test through ASSERT, so later cases do not run; the cursor
        // checks above use EXPECT and let the cells be compared too.
        for (int r = 0; r < 12; ++r)
            for (int col = 0; col < 30; ++col)
                ASSERT_EQ(got.cell(r, col, true), want.cell(r, col)) << "cell " << r << "," << col;
    }
}

// Concealed text (SGR 8) shows blank in its colours until SGR 28 or a reset; a colour number
// 8 inside 38;5 or 48;5 conceals nothing; sequences split across writes count the same.
TEST(VtermScreen, ConcealedTextIsHidden) {
    // The strings in writes go to one screen in order, which lets a case cut a sequence in the
    // middle, as with "\x1b[" and then "8m".
    struct Case {
        std::vector<std::string> writes;
        const char* shown;  // row 0
    } cases[] = {
        {{"a\x1b[8mbc\x1b[28md"}, "a  d"},
        {{"a\x1b[1;8;31mbc\x1b[0md"}, "a  d"},
        {{"a\x1b[8mb\x1b[mc"}, "a c"},
        {{"a\x1b[38;5;8mb\x1b[48;5;8mc"}, "abc"},
        {{"a\x1b[38:5:8mb"}, "ab"},
        {{"a\x1b[", "8mb\x1b[2", "8mc"}, "a c"},
        {{"a\x1b]0;[8m title\x07"
          "b\x1b]0;t\x1b\\c"},
         "abc"},                       // strings are not sequences
        {{"a\x1b]0;\x1b[8mb"}, "a "},  // ESC ends a string, as the parser takes it
        {{"\x1b[8mhidden\r\n"}, "      "},
    };
    for (const auto& c : cases) {
        std::string all;
        for (const auto& w : c.writes) all += w;
        SCOPED_TRACE(show(all));
        VtermScreen s(5, 20);
        for (const auto& w : c.writes) s.write(w);
        std::string row;
        // Compares just as many columns as shown has, so trailing spaces in the table matter: "a "
        // checks that the b after it is hidden.
        for (int col = 0; col < int(std::string(c.shown).size()); ++col) row += char(s.cell(0, col, true).ch);
        EXPECT_EQ(row, c.shown);
    }
    VtermScreen s(5, 20);
    s.write("\x1b[8;44mx");
    // 0x17 is background 1, the PC's number for the blue of SGR 44, with the default foreground 7.
    // The letter is replaced by a space and the attribute stays.
    EXPECT_EQ(s.cell(0, 0, true), (Cell{' ', 0x17})) << "hidden text keeps its colours";
}

}  // namespace
}  // namespace pc::host
