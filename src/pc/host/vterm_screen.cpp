#include "pc/host/vterm_screen.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "pc/host/cp437.h"
#include "pc/host/renderer.h"

namespace pc::host {

namespace {
// libvterm overflows its stack on very large writes.
constexpr size_t kChunk = 4096;

// The PC palette in PC order (6 is brown, not dark yellow).
constexpr std::array<std::array<int, 3>, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

uint8_t nearestPcColour(int r, int g, int b) {
    int best = 0, bestDist = INT_MAX;
    for (int i = 0; i < 16; ++i) {
        int dr = r - kPalette[size_t(i)][0], dg = g - kPalette[size_t(i)][1], db = b - kPalette[size_t(i)][2];
        int dist = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (dist < bestDist) bestDist = dist, best = i;
    }
    return uint8_t(best);
}

// Colours 16-255 of the xterm palette: a 6x6x6 cube, then 24 greys.
std::array<int, 3> xtermColour(uint8_t i) {
    static constexpr int kSteps[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    if (i >= 232) {
        int g = 8 + 10 * (i - 232);
        return {g, g, g};
    }
    int n = i - 16;
    return {kSteps[n / 36], kSteps[n / 6 % 6], kSteps[n % 6]};
}

// Bytes at the end of `s` that start a UTF-8 sequence not yet complete.
size_t incompleteTail(std::string_view s) {
    size_t n = s.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        auto c = uint8_t(s[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: keep looking for the lead
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

// The glyph for a cell's characters: a letter and its combining marks composed first.
uint8_t glyphOf(const uint32_t* chars) {
    uint32_t ch = chars[0];
    if (ch == 0) return ' ';
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && chars[i]; ++i) ch = composeWith(ch, chars[i]);
    return unicodeToCp437(ch);
}

// Whether the parameters of an SGR sequence leave concealment on, starting from `on`.
bool concealAfter(std::string_view params, bool on) {
    if (params.empty()) return false;  // ESC [ m resets
    std::vector<int> p;
    for (size_t at = 0; at <= params.size();) {
        size_t end = params.find(';', at);
        if (end == std::string_view::npos) end = params.size();
        std::string_view part = params.substr(at, end - at);
        // "38:5:8" is one parameter with sub-parameters: only its first number counts.
        p.push_back(part.empty() ? 0 : std::atoi(std::string(part.substr(0, part.find(':'))).c_str()));
        if (part.find(':') != std::string_view::npos) p.push_back(-1);  // nothing to skip after it
        at = end + 1;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == 0 || p[i] == 28) on = false;
        else if (p[i] == 8) on = true;
        else if ((p[i] == 38 || p[i] == 48 || p[i] == 58) && i + 1 < p.size())
            i += p[i + 1] == 5 ? 2 : p[i + 1] == 2 ? 4 : 0;  // the colour's own numbers
    }
    return on;
}
}  // namespace

void VtermScreen::Buffer::reset(int rows, int cols, Stored blank) {
    cells.assign(size_t(rows) * size_t(cols), blank);
    rowAt.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) rowAt[size_t(r)] = r;
}

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &VtermScreen::onOutput, this);
    main_.reset(rows, cols, Stored{});
    alt_.reset(rows, cols, Stored{});
    state_ = vterm_obtain_state(vt_);
    static const VTermStateCallbacks callbacks = {
        &VtermScreen::onPutGlyph,
        &VtermScreen::onMoveCursor,
        &VtermScreen::onScrollRect,
        &VtermScreen::onMoveRect,
        &VtermScreen::onErase,
        &VtermScreen::onInitPen,
        &VtermScreen::onSetPenAttr,
        &VtermScreen::onTermProp,
        nullptr,
        &VtermScreen::onResize,
        nullptr,
    };
    vterm_state_set_callbacks(state_, &callbacks, this);
    // Must precede the first input: without it the first write crashes.
    vterm_state_reset(state_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::write(std::string_view bytes) {
    std::string joined;
    if (!held_.empty()) {
        joined = held_ + std::string(bytes);
        held_.clear();
        bytes = joined;
    }
    size_t keep = incompleteTail(bytes);
    if (keep) {
        held_.assign(bytes.substr(bytes.size() - keep));
        bytes.remove_suffix(keep);
    }
    if (size_t skip = scrolledOff(bytes)) {
        // The cursor stands at the start of the bottom row, as after the skipped line feed.
        feed("\r");
        bytes.remove_prefix(skip);
    }
    // Feed up to each SGR sequence that turns concealment on or off, then switch it.
    size_t from = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (scan_ == Scan::Ground) {
            // Outside escape sequences only ESC matters: skip to the next one.
            const void* esc = std::memchr(bytes.data() + i, 0x1B, bytes.size() - i);
            if (!esc) break;
            i = size_t(static_cast<const char*>(esc) - bytes.data());
        }
        bool conceal = concealed_;
        if (!scanConceal(bytes[i], conceal)) continue;
        feed(bytes.substr(from, i + 1 - from));
        from = i + 1;
        concealed_ = conceal;
        pen_.flags = uint8_t(conceal ? pen_.flags | kConceal : pen_.flags & ~kConceal);
    }
    feed(bytes.substr(from));
}

size_t VtermScreen::scrolledOff(std::string_view b) const {
    // Only plain text from the bottom row of a screen whose line feeds scroll all of it.
    if (scan_ != Scan::Ground || topBottomMargins_ || leftRightMode_ || cursor_.row != rows_ - 1) return 0;
    // The cut: just after a CR LF followed by more line feeds than the screen has rows, so that
    // every row shown before those line feeds has scrolled away when they are done.
    size_t cut = b.size();
    for (int feeds = 0; feeds <= rows_;) {
        if (cut == 0) return 0;
        size_t lf = b.rfind('\n', cut - 1);
        if (lf == std::string_view::npos) return 0;
        cut = lf;
        ++feeds;
    }
    while (cut > 0 && !(b[cut] == '\n' && b[cut - 1] == '\r')) {
        size_t lf = b.rfind('\n', cut - 1);
        if (lf == std::string_view::npos) return 0;
        cut = lf;
    }
    if (cut == 0) return 0;
    for (size_t i = 0; i <= cut; ++i) {
        auto c = uint8_t(b[i]);
        if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\b') || c >= 0x7F) return 0;
    }
    return cut + 1;
}

void VtermScreen::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t n = std::min(bytes.size(), kChunk);
        vterm_input_write(vt_, bytes.data(), n);
        bytes.remove_prefix(n);
    }
}

bool VtermScreen::scanConceal(char ch, bool& conceal) {
    auto c = uint8_t(ch);
    if (c == 0x18 || c == 0x1A) {  // CAN, SUB: the sequence is abandoned
        scan_ = Scan::Ground;
        return false;
    }
    switch (scan_) {
    case Scan::Ground:
        if (c == 0x1B) scan_ = Scan::Esc;
        return false;
    case Scan::Esc:
        if (c == 'c') topBottomMargins_ = leftRightMode_ = false;  // full reset
        if (c == '[') {
            scan_ = Scan::Csi;
            csi_.clear();
        } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
            scan_ = Scan::String;
        } else if (c != 0x1B) {
            scan_ = Scan::Ground;
        }
        return false;
    case Scan::String:  // up to BEL or ESC (which starts ST)
        if (c == 0x07) scan_ = Scan::Ground;
        else if (c == 0x1B) scan_ = Scan::Esc;
        return false;
    case Scan::Csi:
        if (c == 0x1B) {
            scan_ = Scan::Esc;
            return false;
        }
        if (c < 0x20) return false;  // controls inside a sequence are carried out, not part of it
        if (c < 0x40) {
            if (csi_.size() < 256) csi_ += char(c);
            return false;
        }
        scan_ = Scan::Ground;
        if (c == 'r' && csi_.find_first_not_of("0123456789;") == std::string::npos)
            topBottomMargins_ = !csi_.empty() && csi_ != ";";  // set, or back to the whole screen
        if ((c == 'h' || c == 'l') && csi_ == "?69") leftRightMode_ = c == 'h';
        if (c != 'm' || csi_.find_first_of("<=>? !\"#$%&'()*+,-./") != std::string::npos) return false;
        bool after = concealAfter(csi_, conceal);
        if (after == conceal) return false;
        conceal = after;
        return true;
    }
    return false;
}

void VtermScreen::resize(int rows, int cols) {
    if (rows == rows_ && cols == cols_) return;
    // The cells that still fit stay where they are.
    for (Buffer* b : {&main_, &alt_}) {
        Buffer old = *b;
        b->reset(rows, cols, Stored{});
        for (int r = 0; r < std::min(rows, rows_); ++r)
            for (int c = 0; c < std::min(cols, cols_); ++c)
                b->cells[size_t(r) * size_t(cols) + size_t(c)] =
                    old.cells[size_t(old.rowAt[size_t(r)]) * size_t(cols_) + size_t(c)];
    }
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    dirty_ = true;
}

uint8_t VtermScreen::pcColour(VTermColor c, bool foreground) const {
    if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&c)) return 7;
    if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        uint8_t i = c.indexed.idx;
        if (i < 16) return uint8_t((i & 8) | pcToAnsiColour(i & 7));
        // Programs pick colours 16-255 from the xterm palette (libvterm's own cube differs).
        auto rgb = xtermColour(i);
        return nearestPcColour(rgb[0], rgb[1], rgb[2]);
    }
    vterm_state_convert_color_to_rgb(state_, &c);
    return nearestPcColour(c.rgb.red, c.rgb.green, c.rgb.blue);
}

Cell VtermScreen::cell(int row, int col, bool blink) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return Cell{};
    const Stored& s = rowCells(row)[col];
    uint8_t fg = s.fg, bg = s.bg;
    if (s.flags & kBold) fg |= 8;  // bold shows as the bright colour
    if (s.flags & kReverse) std::swap(fg, bg);
    uint8_t attr = uint8_t(fg | (bg & 7) << 4);
    if (blink ? bool(s.flags & kBlink) : bool(bg & 8)) attr |= 0x80;
    return Cell{(s.flags & kConceal) ? uint8_t(' ') : s.glyph, attr};
}

VtermScreen::Stored VtermScreen::blank() const {
    // An erased cell takes the pen's colours only, as terminals erase.
    return Stored{' ', pen_.fg, pen_.bg, 0};
}

void VtermScreen::eraseRect(VTermRect rect) {
    Stored b = blank();
    for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, rows_); ++r) {
        Stored* row = rowCells(r);
        std::fill(row + std::max(rect.start_col, 0), row + std::min(rect.end_col, cols_), b);
    }
    dirty_ = true;
}

void VtermScreen::key(VTermKey k, VTermModifier mods) { vterm_keyboard_key(vt_, k, mods); }
void VtermScreen::unichar(uint32_t c, VTermModifier mods) { vterm_keyboard_unichar(vt_, c, mods); }

void VtermScreen::startPaste() { vterm_keyboard_start_paste(vt_); }
void VtermScreen::endPaste() { vterm_keyboard_end_paste(vt_); }

std::string VtermScreen::takeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

// --- libvterm's state layer -----------------------------------------------------------

int VtermScreen::onPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    if (pos.row < 0 || pos.row >= s->rows_ || pos.col < 0 || pos.col >= s->cols_) return 1;
    Stored* row = s->rowCells(pos.row);
    Stored cell = s->pen_;
    cell.glyph = glyphOf(info->chars);
    row[pos.col] = cell;
    // The right half of a wide character shows blank in the same colours.
    for (int i = 1; i < info->width && pos.col + i < s->cols_; ++i) {
        Stored half = s->pen_;
        half.glyph = ' ';
        row[pos.col + i] = half;
    }
    s->dirty_ = true;
    return 1;
}

int VtermScreen::onMoveCursor(VTermPos pos, VTermPos, int visible, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    s->cursor_ = pos;
    s->cursorVisible_ = visible;
    s->dirty_ = true;
    return 1;
}

int VtermScreen::onScrollRect(VTermRect rect, int downward, int rightward, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    rect.start_row = std::max(rect.start_row, 0);
    rect.end_row = std::min(rect.end_row, s->rows_);
    int height = rect.end_row - rect.start_row;
    if (height <= 0) return 1;
    if (rightward == 0 && rect.start_col == 0 && rect.end_col >= s->cols_) {
        // Whole rows: rotate their indices, then blank the rows that came in.
        int n = std::min(std::abs(downward), height);
        auto first = s->buf_->rowAt.begin() + rect.start_row, last = s->buf_->rowAt.begin() + rect.end_row;
        if (downward > 0) std::rotate(first, first + n, last);
        else std::rotate(first, last - n, last);
        VTermRect gone = rect;
        if (downward > 0) gone.start_row = rect.end_row - n;
        else gone.end_row = rect.start_row + n;
        s->eraseRect(gone);
        return 1;
    }
    // Part of the width (insert and delete characters, side margins): move cells.
    int width = rect.end_col - rect.start_col;
    if (std::abs(downward) >= height || std::abs(rightward) >= width) {
        s->eraseRect(rect);
        return 1;
    }
    VTermRect src = rect, dest = rect;
    if (downward > 0) src.start_row += downward, dest.end_row -= downward;
    else dest.start_row -= downward, src.end_row += downward;
    if (rightward > 0) src.start_col += rightward, dest.end_col -= rightward;
    else dest.start_col -= rightward, src.end_col += rightward;
    onMoveRect(dest, src, self);
    VTermRect gone = rect;
    if (downward > 0) gone.start_row = rect.end_row - downward;
    else if (downward < 0) gone.end_row = rect.start_row - downward;
    if (downward) s->eraseRect(gone);
    gone = rect;
    if (rightward > 0) gone.start_col = rect.end_col - rightward;
    else if (rightward < 0) gone.end_col = rect.start_col - rightward;
    if (rightward) s->eraseRect(gone);
    return 1;
}

int VtermScreen::onMoveRect(VTermRect dest, VTermRect src, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    int height = dest.end_row - dest.start_row, width = dest.end_col - dest.start_col;
    if (height <= 0 || width <= 0) return 1;
    // Copy rows in the order that does not overwrite rows still to be copied.
    std::vector<Stored> tmp(static_cast<size_t>(width));
    auto copyRow = [&](int i) {
        const Stored* from = s->rowCells(src.start_row + i) + src.start_col;
        std::copy(from, from + width, tmp.begin());
        std::copy(tmp.begin(), tmp.end(), s->rowCells(dest.start_row + i) + dest.start_col);
    };
    if (dest.start_row <= src.start_row)
        for (int i = 0; i < height; ++i) copyRow(i);
    else
        for (int i = height - 1; i >= 0; --i) copyRow(i);
    s->dirty_ = true;
    return 1;
}

int VtermScreen::onErase(VTermRect rect, int, void* self) {
    static_cast<VtermScreen*>(self)->eraseRect(rect);
    return 1;
}

int VtermScreen::onInitPen(void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    s->pen_ = Stored{' ', 7, 0, uint8_t(s->concealed_ ? kConceal : 0)};
    return 1;
}

int VtermScreen::onSetPenAttr(VTermAttr attr, VTermValue* val, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    auto flag = [&](uint8_t bit, bool on) { s->pen_.flags = uint8_t(on ? s->pen_.flags | bit : s->pen_.flags & ~bit); };
    switch (attr) {
    case VTERM_ATTR_BOLD: flag(kBold, val->boolean); break;
    case VTERM_ATTR_BLINK: flag(kBlink, val->boolean); break;
    case VTERM_ATTR_REVERSE: flag(kReverse, val->boolean); break;
    case VTERM_ATTR_FOREGROUND: s->pen_.fg = s->pcColour(val->color, true); break;
    case VTERM_ATTR_BACKGROUND: s->pen_.bg = s->pcColour(val->color, false); break;
    default: break;
    }
    return 1;
}

int VtermScreen::onTermProp(VTermProp prop, VTermValue* val, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: s->cursorVisible_ = val->boolean; break;
    case VTERM_PROP_CURSORSHAPE: s->cursorBlock_ = val->number == VTERM_PROP_CURSORSHAPE_BLOCK; break;
    case VTERM_PROP_ALTSCREEN:
        s->buf_ = val->boolean ? &s->alt_ : &s->main_;
        if (val->boolean) s->alt_.reset(s->rows_, s->cols_, Stored{});
        break;
    default: return 1;
    }
    s->dirty_ = true;
    return 1;
}

int VtermScreen::onResize(int, int, VTermPos*, void*) { return 1; }  // resize() did it

void VtermScreen::onOutput(const char* s, size_t len, void* self) {
    static_cast<VtermScreen*>(self)->output_.append(s, len);
}

}  // namespace pc::host
