#include "pc/host/renderer.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/host/cp437.h"

namespace pc::host {

namespace {
// Packed cells reach only up to bit 17, so no real cell can equal this.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

uint32_t pack(uint8_t ch, const TermStyle& s) {
    if (ch == 0) ch = ' ';  // both show a blank
    return uint32_t(ch) | uint32_t(s.fg) << 8 | uint32_t(s.bg) << 12 | uint32_t(s.blink) << 16 |
           uint32_t(s.underline) << 17;
}

TermStyle unpackStyle(uint32_t v) {
    return TermStyle{uint8_t((v >> 8) & 15), uint8_t((v >> 12) & 15), bool(v & (1u << 16)), bool(v & (1u << 17))};
}

int digitsOf(int n) { return n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }

void appendNumber(std::string& out, int n) {
    char buf[12];
    int len = std::snprintf(buf, sizeof buf, "%d", n);
    out.append(buf, size_t(len));
}

// Glyph bytes as UTF-8, computed once.
struct GlyphTable {
    // UTF-8 needs at most four bytes; no zero ends them, so the length must go along.
    char bytes[256][4];
    uint8_t len[256];
    GlyphTable() {
        for (int b = 0; b < 256; ++b) {
            std::string s;
            appendUtf8(s, cp437ToUnicode(uint8_t(b)));
            len[b] = uint8_t(s.size());
            std::copy(s.begin(), s.end(), bytes[b]);
        }
    }
};
const GlyphTable& glyphs() {
    static const GlyphTable t;
    return t;
}
}  // namespace

TermStyle styleOf(uint8_t attr, bool mono, bool blink) {
    bool bit7 = attr & 0x80;
    TermStyle s;
    if (!mono) {
        s.fg = attr & 0x0F;
        // Attribute 0x9E gives 14 on 1, blinking, when blink is on, and a steady 14 on 9 when it
        // is off.
        s.bg = uint8_t(((attr >> 4) & 7) | (!blink && bit7 ? 8 : 0));
        s.blink = blink && bit7;
        return s;
    }
    // Monochrome adapter: only black, normal and intense green-grey exist.
    uint8_t fg = attr & 7, bg = (attr >> 4) & 7;
    bool intense = attr & 0x08;
    if (bg == 7 && fg == 0) {
        s.fg = intense ? 8 : 0;
        s.bg = 7;
    } else if (fg == 0 && bg == 0) {
        s.fg = s.bg = 0;
    } else {
        s.fg = intense ? 15 : 7;
        s.bg = 0;
        // 0x01 becomes underlined 7 on 0, and 0x09 underlined 15 on 0; the background bits are
        // dropped in this branch.
        s.underline = fg == 1;
    }
    if (bit7) {
        if (blink) s.blink = true;
        else s.bg = uint8_t(s.bg | 8);
    }
    return s;
}

void Renderer::invalidate() {
    valid_ = false;
    notice_ = false;
    curRow_ = curCol_ = -1;
    sgrKnown_ = false;
    cursorShown_ = -1;
    cursorStyle_ = -1;
}

void Renderer::render(const Frame& f, int termRows, int termCols, std::string& out) {
    bool fits = (termRows <= 0 || termRows >= f.rows) && (termCols <= 0 || termCols >= f.cols);
    if (!fits) {
        writeNotice(f, termRows, termCols, out);
        return;
    }
    if (notice_) invalidate();
    if (!valid_ || rows_ != f.rows || cols_ != f.cols) {
        clearScreen(f, termRows, termCols, out);
    } else if (2 * changedCells(f) > rows_ * cols_) {
        // Most of the screen changes: drawn afresh on a cleared screen it may cost less.
        Renderer fresh = *this;
        std::string freshOut;
        fresh.clearScreen(f, termRows, termCols, freshOut);
        fresh.paint(f, termCols, freshOut);
        fresh.placeCursor(f, freshOut);
        size_t mark = out.size();
        paint(f, termCols, out);
        placeCursor(f, out);
        if (freshOut.size() < out.size() - mark) {
            out.resize(mark);
            out += freshOut;
            *this = std::move(fresh);
        }
        return;
    }
    paint(f, termCols, out);
    placeCursor(f, out);
}

int Renderer::changedCells(const Frame& f) const {
    int n = 0;
    for (size_t i = 0; i < f.cells.size(); ++i) n += f.cells[i] != lastCells_[i] || shadow_[i] == kUnknown;
    return n;
}

void Renderer::clearScreen(const Frame& f, int termRows, int termCols, std::string& out) {
    rows_ = f.rows;
    cols_ = f.cols;
    lastMono_ = f.mono;
    lastBlink_ = f.blink;
    size_t cells = size_t(rows_) * size_t(cols_);
    // The erase fills with the current background. A terminal larger than the frame is erased
    // in its default colours, so the area beyond the PC screen is blank.
    std::optional<TermStyle> fill;
    if (termRows == f.rows && termCols == f.cols) fill = commonBlank(f);
    sgrKnown_ = false;
    if (fill) setStyle(*fill, out);
    else out += "\x1b[0m";
    out += "\x1b[H\x1b[2J";
    curRow_ = curCol_ = 0;
    valid_ = true;
    if (!fill) {
        sgr_ = TermStyle{};
        sgrKnown_ = false;
        shadow_.assign(cells, kUnknown);
        lastCells_.assign(cells, Cell{0, 0});
        return;
    }
    uint32_t blank = pack(' ', *fill);
    shadow_.assign(cells, blank);
    lastCells_.resize(cells);
    for (size_t i = 0; i < cells; ++i) {
        Cell c = f.cells[i];
        bool shown = pack(c.ch, styleOf(c.attr, f.mono, f.blink)) == blank;
        lastCells_[i] = shown ? c : Cell{c.ch, uint8_t(c.attr ^ 0xFF)};  // a cell to draw
    }
}

std::optional<TermStyle> Renderer::commonBlank(const Frame& f) {
    // Counted by packed style (fg, bg, blink, underline: 10 bits); underlined blanks are not
    // what an erase leaves.
    std::array<int, 1024> count{};
    for (const Cell& c : f.cells) {
        if (c.ch != ' ' && c.ch != 0) continue;
        TermStyle s = styleOf(c.attr, f.mono, f.blink);
        if (!s.underline) ++count[pack(' ', s) >> 8 & 1023];
    }
    auto best = std::max_element(count.begin(), count.end());
    if (*best == 0) return std::nullopt;
    return unpackStyle(uint32_t(best - count.begin()) << 8);
}

void Renderer::paint(const Frame& f, int termCols, std::string& out) {
    if (f.mono != lastMono_ || f.blink != lastBlink_) {
        // The same bytes look different now: compare resolved styles everywhere.
        std::fill(lastCells_.begin(), lastCells_.end(), Cell{0, 0});
        lastMono_ = f.mono;
        lastBlink_ = f.blink;
    }
    for (int r = 0; r < rows_; ++r) {
        const uint32_t* shadowRow = &shadow_[size_t(r) * size_t(cols_)];
        const Cell* row = &f.cells[size_t(r) * size_t(cols_)];
        Cell* last = &lastCells_[size_t(r) * size_t(cols_)];
        for (int c = 0; c < cols_; ++c) {
            if (row[c] == last[c] && shadowRow[c] != kUnknown) continue;
            last[c] = row[c];
            TermStyle s = styleOf(row[c].attr, f.mono, f.blink);
            uint32_t want = pack(row[c].ch, s);
            if (shadowRow[c] == want) continue;
            // A short gap on the same row costs less re-sent than a cursor move.
            if (curRow_ == r && curCol_ >= 0 && curCol_ < c && c - curCol_ <= 3 && sgrKnown_) {
                bool same = true;
                for (int g = curCol_; g < c && same; ++g)
                    same = shadowRow[g] != kUnknown && unpackStyle(shadowRow[g]) == sgr_;
                if (same)
                    for (int g = curCol_; g < c; ++g) putGlyph(uint8_t(shadowRow[g]), termCols, out);
            }
            if (lone(f, r, c, s)) {
                // Written in the colours at hand for now, and again in its own later: cheaper
                // than switching colours there and back.
                moveTo(r, c, out);
                putGlyph(row[c].ch, termCols, out);
                shadow_[size_t(r) * size_t(cols_) + size_t(c)] = pack(row[c].ch, sgr_);
                deferred_.push_back(r * cols_ + c);
                continue;
            }
            moveTo(r, c, out);
            setStyle(s, out);
            if (int n = blankRun(f, r, c, s); n > 0 && eraseRun(c, n, termCols, out)) {
                for (int k = c; k < c + n; ++k) {
                    last[k] = row[k];
                    shadow_[size_t(r) * size_t(cols_) + size_t(k)] = pack(row[k].ch, s);
                }
                c += n - 1;
                continue;
            }
            putGlyph(row[c].ch, termCols, out);
            shadow_[size_t(r) * size_t(cols_) + size_t(c)] = want;
            if (int n = repeat_ ? sameRun(f, r, c, want) - 1 : 0; n > 0) {
                int len = glyphs().len[uint8_t(want)];
                if (3 + digitsOf(n) < n * len) {  // CSI n b against the glyphs
                    out += "\x1b[";
                    appendNumber(out, n);
                    out += 'b';
                    advance(n, termCols);
                    for (int k = c + 1; k <= c + n; ++k) {
                        last[k] = row[k];
                        shadow_[size_t(r) * size_t(cols_) + size_t(k)] = want;
                    }
                    c += n;
                }
            }
        }
    }
    // The cells written in borrowed colours, in their own, one colour at a time.
    std::stable_sort(deferred_.begin(), deferred_.end(),
                     [&](int a, int b) { return f.cells[size_t(a)].attr < f.cells[size_t(b)].attr; });
    for (int i : deferred_) {
        int r = i / cols_, c = i % cols_;
        TermStyle s = styleOf(f.cells[size_t(i)].attr, f.mono, f.blink);
        moveTo(r, c, out);
        setStyle(s, out);
        putGlyph(f.cells[size_t(i)].ch, termCols, out);
        shadow_[size_t(i)] = pack(f.cells[size_t(i)].ch, s);
    }
    deferred_.clear();
}

bool Renderer::lone(const Frame& f, int r, int c, const TermStyle& s) const {
    // One printable cell in other colours, the next cell drawn in the colours at hand: its
    // colours can wait.
    if (!sgrKnown_ || s == sgr_ || c + 2 >= cols_) return false;
    uint8_t ch = f.at(r, c).ch;
    if (ch == ' ' || ch == 0 || glyphs().len[ch] != 1 || s.underline != sgr_.underline) return false;
    const Cell& next = f.at(r, c + 1);
    return styleOf(next.attr, f.mono, f.blink) == sgr_ && next.ch != ' ' && next.ch != 0 &&
           shadow_[size_t(r) * size_t(cols_) + size_t(c) + 1] != pack(next.ch, sgr_);
}

int Renderer::sameRun(const Frame& f, int r, int c, uint32_t want) const {
    int e = c + 1;
    while (e < cols_ && pack(f.at(r, e).ch, styleOf(f.at(r, e).attr, f.mono, f.blink)) == want) ++e;
    return e - c;
}

int Renderer::blankRun(const Frame& f, int r, int c, const TermStyle& s) const {
    // Erased cells show the background only: an underline would be lost.
    auto blank = [](uint8_t ch) { return ch == ' ' || ch == 0; };
    if (s.underline || !blank(f.at(r, c).ch)) return 0;
    int e = c + 1;
    while (e < cols_ && blank(f.at(r, e).ch) && styleOf(f.at(r, e).attr, f.mono, f.blink) == s) ++e;
    return e - c;
}

bool Renderer::eraseRun(int c, int n, int termCols, std::string& out) {
    // At the cursor, in the current colours: EL to the end of a row that ends where the
    // terminal's does, else ECH (which leaves the cursor where it is).
    int digits = n >= 100 ? 3 : n >= 10 ? 2 : 1;
    // On a terminal wider than the frame, EL would also colour the columns beyond the PC screen;
    // an unknown width is taken as equal.
    bool toEnd = c + n == cols_ && (termCols <= 0 || termCols == cols_);
    if (toEnd && n > 3) {
        out += "\x1b[K";
    } else if (2 * (3 + digits) < n) {  // the erase and a cursor move past it, against spaces
        // For n = 9 the two sequences cost 8 bytes and win; for n = 10 they cost 10, so spaces are
        // written.
        out += "\x1b[";
        appendNumber(out, n);
        out += 'X';
    } else {
        return false;
    }
    return true;
}

void Renderer::putGlyph(uint8_t ch, int termCols, std::string& out) {
    const GlyphTable& g = glyphs();
    out.append(g.bytes[ch], g.len[ch]);
    advance(1, termCols);
}

void Renderer::advance(int n, int termCols) {
    if (curCol_ < 0) return;
    curCol_ += n;
    // At the right margin the terminal holds the cursor in the last column (auto-wrap off).
    if (termCols <= 0 ? curCol_ >= cols_ : curCol_ >= termCols) curCol_ = -1;
}

void Renderer::moveTo(int row, int col, std::string& out) {
    if (curRow_ == row && curCol_ == col) return;
    if (curRow_ == row && curCol_ >= 0 && col > curCol_) {
        out += "\x1b[";
        if (col - curCol_ > 1) appendNumber(out, col - curCol_);
        out += 'C';
    } else if (curRow_ == row && col == 0) {
        out += '\r';
    } else if (curRow_ == row && col > 0) {
        out += "\x1b[";  // along the row, backwards or from an unknown column
        appendNumber(out, col + 1);
        out += 'G';
    } else if (curRow_ >= 0 && row == curRow_ + 1 && col == 0) {
        out += lineFeedReturns_ ? "\n" : "\r\n";  // the row below exists: a line feed never scrolls
    } else {
        out += "\x1b[";
        if (row > 0 || col > 0) appendNumber(out, row + 1);
        if (col > 0) {
            out += ';';
            appendNumber(out, col + 1);
        }
        out += 'H';
    }
    curRow_ = row;
    curCol_ = col;
}

void Renderer::setStyle(const TermStyle& s, std::string& out) {
    if (sgrKnown_ && s == sgr_) return;
    std::string params;
    auto add = [&](int n) {
        if (!params.empty()) params += ';';
        appendNumber(params, n);
    };
    if (!sgrKnown_) add(0);
    // 255 matches no colour, so after the reset both colours are sent, while blink and underline
    // are sent only when on.
    TermStyle from = sgrKnown_ ? sgr_ : TermStyle{255, 255, false, false};
    // Going from 7 on 0 to 15 on 1 sends 97;44, as PC blue (1) is ANSI 4.
    if (s.fg != from.fg) add((s.fg & 8 ? 90 : 30) + pcToAnsiColour(s.fg & 7));
    if (s.bg != from.bg) add((s.bg & 8 ? 100 : 40) + pcToAnsiColour(s.bg & 7));
    if (s.blink != from.blink && (sgrKnown_ || s.blink)) add(s.blink ? 5 : 25);
    if (s.underline != from.underline && (sgrKnown_ || s.underline)) add(s.underline ? 4 : 24);
    out += "\x1b[";
    out += params;
    out += 'm';
    sgr_ = s;
    sgrKnown_ = true;
}

void Renderer::placeCursor(const Frame& f, std::string& out) {
    if (f.cursorVisible && f.text) {
        moveTo(f.cursorRow, f.cursorCol, out);
        // DECSCUSR: 1 blinking block, 3 blinking underline (the PC cursor always blinks).
        int style = f.cursorShape == CursorShape::Block ? 1 : 3;
        if (cursorStyle_ != style) {
            out += "\x1b[";
            appendNumber(out, style);
            out += " q";
            cursorStyle_ = style;
        }
        if (cursorShown_ != 1) out += "\x1b[?25h";
        cursorShown_ = 1;
    } else if (cursorShown_ != 0) {
        out += "\x1b[?25l";
        cursorShown_ = 0;
    }
}

void Renderer::writeNotice(const Frame& f, int termRows, int termCols, std::string& out) {
    if (notice_ && noticeRows_ == termRows && noticeCols_ == termCols && noticeFrameRows_ == f.rows &&
        noticeFrameCols_ == f.cols)
        return;
    std::string text = "vpc: this terminal is " + std::to_string(termCols) + "x" + std::to_string(termRows) +
                       "; the PC screen needs " + std::to_string(f.cols) + "x" + std::to_string(f.rows) +
                       ". Enlarge the window to see it (the PC keeps running).";
    out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    // Word-wrap into the rows the terminal has.
    int width = std::max(termCols, 1), row = 0;
    size_t pos = 0;
    while (pos < text.size() && row < std::max(termRows, 1)) {
        size_t len = std::min(text.size() - pos, size_t(width));
        if (pos + len < text.size()) {
            size_t space = text.rfind(' ', pos + len);
            if (space != std::string::npos && space > pos) len = space - pos;
        }
        out += "\x1b[";
        appendNumber(out, row + 1);
        out += "H";
        out.append(text, pos, len);
        pos += len;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        ++row;
    }
    notice_ = true;
    valid_ = false;
    sgrKnown_ = false;
    cursorShown_ = 0;
    curRow_ = curCol_ = -1;
    noticeRows_ = termRows;
    noticeCols_ = termCols;
    noticeFrameRows_ = f.rows;
    noticeFrameCols_ = f.cols;
}

}  // namespace pc::host
