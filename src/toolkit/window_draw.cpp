// Command window: drawing, erasing, the frame with its parts, and writes inside the window.
#include <algorithm>
#include <string>

#include "toolkit/command_window.h"
#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr uint8_t kArrowUp = 0x18, kArrowDown = 0x19, kArrowLeft = 0x1B, kArrowRight = 0x1A;
}  // namespace

// Returns err::None, or the error code after reporting it. The screen under the window is captured
// only while shown_ is false: a redraw of a visible window must skip that step, or the window's
// own cells would replace the saved background.
uint16_t CommandWindow::draw(pc::Machine& m) {
    PointerGuard guard(m);
    if (!shown_) {
        Rect outer = outerRect();
        // On failure nothing has been captured or painted and shown_ stays false, so a later call
        // tries the reservation again.
        if (uint16_t e = reserveSaveBuffer(m, outer)) {
            reportError(m, e);
            return e;
        }
        // Has to run before the shadow, clear and frame steps below, since they overwrite the
        // cells being saved.
        captureRect(m, beneath_, pc::Row(outer.top), pc::Col(outer.left), pc::Row(outer.bottom), pc::Col(outer.right));
        shown_ = true;
        ToolkitData& d = toolkitData(m);
        // The flag lives in the shared toolkit data, so the host is told when the first window
        // appears and not again while the flag stays set.
        if (!d.screenTaken) {
            d.screenTaken = 1;
            m.host().screenTaken(m);
        }
    }
    if (shadow_) drawShadow(m);
    if (options_ & wopt::Clear) clear(m);
    drawContents(m);
    return err::None;
}

void CommandWindow::drawContents(pc::Machine& m) { drawFrame(m); }

void CommandWindow::erase(pc::Machine& m) {
    // Without a capture there is nothing valid to put back. Clearing shown_ afterwards makes the
    // next draw capture the background afresh.
    if (!shown_) return;
    restoreRect(m, beneath_);
    shown_ = false;
}

// The shadow is an L one cell down and right of the frame. For a frame on rows 3-6 and columns
// 10-20 it covers row 7, columns 11-21, and column 21 on rows 4-6.
void CommandWindow::drawShadow(pc::Machine& m) {
    Rect f = frameRect();
    uint8_t a = attr(m, pair::Shadow);
    fillAttr(m, pc::Row(f.bottom + 1), pc::Col(f.left + 1), f.width(), a);
    for (int r = f.top + 1; r <= f.bottom; ++r) fillAttr(m, pc::Row(r), pc::Col(f.right + 1), 1, a);
}

// Paints in layers, later ones over earlier ones: border, separators, scroll bars, then headers.
// An unframed window gets its separators only, because the bars and headers sit on the border
// cells.
void CommandWindow::drawFrame(pc::Machine& m) {
    PointerGuard guard(m);
    Rect f = frameRect(), in = interior();
    uint8_t fa = attr(m, pair::Frame);
    bool framed = options_ & wopt::Framed;
    if (framed) {
        fillRow(m, pc::Row(f.top), pc::Col(f.left), 1, frame_.topLeft, fa);
        fillRow(m, pc::Row(f.top), pc::Col(in.left), in.width(), frame_.top, fa);
        fillRow(m, pc::Row(f.top), pc::Col(f.right), 1, frame_.topRight, fa);
        for (int r = in.top; r <= in.bottom; ++r) {
            fillRow(m, pc::Row(r), pc::Col(f.left), 1, frame_.left, fa);
            fillRow(m, pc::Row(r), pc::Col(f.right), 1, frame_.right, fa);
        }
        fillRow(m, pc::Row(f.bottom), pc::Col(f.left), 1, frame_.bottomLeft, fa);
        fillRow(m, pc::Row(f.bottom), pc::Col(in.left), in.width(), frame_.bottom, fa);
        fillRow(m, pc::Row(f.bottom), pc::Col(f.right), 1, frame_.bottomRight, fa);
    }
    for (const Separator& s : separators_) {
        // Row 0 marks an unused separator. One below the last interior row is skipped, which
        // matters after the window has become smaller.
        if (!s.row || s.row > in.height()) continue;
        int r = in.top + s.row - 1;
        fillRow(m, pc::Row(r), pc::Col(in.left), in.width(), s.line, fa);
        // The join characters replace border cells painted above, so the border has to come first.
        if (framed) {
            fillRow(m, pc::Row(r), pc::Col(f.left), 1, s.joinLeft, fa);
            fillRow(m, pc::Row(r), pc::Col(f.right), 1, s.joinRight, fa);
        }
    }
    if (!framed) return;
    drawScrollBars(m);
    uint8_t ha = attr(m, pair::Header);
    // Headers may use the cells between the two corners. Longer text is cut to that length, so the
    // corners survive.
    int room = f.width() - 2;
    for (const Header& h : headers_) {
        if (!h.position || room <= 0) continue;
        std::string_view t = h.text.view().substr(0, size_t(room));
        int len = int(t.size());
        // Depends on the numeric order of the hpos values: those up to TopCentre go on the top
        // border, higher ones on the bottom.
        int row = h.position <= hpos::TopCentre ? f.top : f.bottom;
        int col = f.left + 1;
        switch (h.position) {
        case hpos::TopRight:
        // The text ends just before the corner: with right = 19 and 4 characters it starts at 15
        // and fills 15-18.
        case hpos::BottomRight: col = f.right - len; break;
        case hpos::TopCentre:
        // An odd remainder leaves the extra cell on the right: width 20 and 5 characters give an
        // offset of 7, with 8 cells after the text.
        case hpos::BottomCentre: col = f.left + (f.width() - len) / 2; break;
        // Starts one cell further in than a plain left header, but moves back when the text is so
        // long that it would reach the right corner.
        case hpos::BottomLeftInset: col = std::min(f.left + 2, f.right - len); break;
        default: break;
        }
        writeString(m, pc::Row(row), pc::Col(col), t, ha);
    }
}

// Maps the position to a track cell counted from 0, rounded to the nearest. With range 0-100 and 9
// cells, position 30 gives (30 * 8 + 50) / 100 = 2; the two ends of the range land exactly on
// cells 0 and 8.
int CommandWindow::sliderCell(const ScrollBar& b, int length) const {
    // A range of one value would divide by zero below, and a track of one cell has no choice to
    // make.
    if (length <= 1 || b.high <= b.low) return 0;
    int pos = std::clamp<int>(b.pos, b.low, b.high);
    return int((long(pos - b.low) * (length - 1) + (b.high - b.low) / 2) / (b.high - b.low));
}

// The reverse of sliderCell, used for clicks on the track. With range 0-100 and 9 cells, cell 3
// gives (300 + 4) / 8 = 38, and sliderCell puts 38 back in cell 3, so the slider appears where the
// click was.
int CommandWindow::scrollValueAt(const ScrollBar& b, int cell, int length) const {
    if (length <= 1 || b.high <= b.low) return b.low;
    cell = std::clamp(cell, 0, length - 1);
    return b.low + int((long(cell) * (b.high - b.low) + (length - 1) / 2) / (length - 1));
}

// The bars lie on the right and bottom border but run only along text_, which can be smaller than
// the interior. evaluateClick repeats this geometry, so a change here needs the same change there.
void CommandWindow::drawScrollBars(pc::Machine& m) {
    if (!(options_ & wopt::Framed)) return;
    PointerGuard guard(m);
    Rect f = frameRect();
    uint8_t ba = attr(m, pair::ScrollBar), sa = attr(m, pair::Slider);
    // Two cells are needed for the arrows. At exactly two the track is empty and no slider is
    // drawn.
    if (vbar_.on && text_.height() >= 2) {
        int track = text_.height() - 2;
        fillRow(m, pc::Row(text_.top), pc::Col(f.right), 1, kArrowUp, ba);
        fillRow(m, pc::Row(text_.bottom), pc::Col(f.right), 1, kArrowDown, ba);
        for (int i = 0; i < track; ++i) fillRow(m, pc::Row(text_.top + 1 + i), pc::Col(f.right), 1, vbar_.track, ba);
        if (track > 0)
            fillRow(m, pc::Row(text_.top + 1 + sliderCell(vbar_, track)), pc::Col(f.right), 1, vbar_.slider, sa);
    }
    if (hbar_.on && text_.width() >= 2) {
        int track = text_.width() - 2;
        fillRow(m, pc::Row(f.bottom), pc::Col(text_.left), 1, kArrowLeft, ba);
        fillRow(m, pc::Row(f.bottom), pc::Col(text_.right), 1, kArrowRight, ba);
        fillRow(m, pc::Row(f.bottom), pc::Col(text_.left + 1), track, hbar_.track, ba);
        if (track > 0)
            fillRow(m, pc::Row(f.bottom), pc::Col(text_.left + 1 + sliderCell(hbar_, track)), 1, hbar_.slider, sa);
    }
}

// Only stores the settings; the screen changes at the next drawFrame or drawScrollBars.
void CommandWindow::setScrollBars(bool vertical, bool horizontal, uint8_t track, uint8_t slider) {
    vbar_.on = vertical;
    hbar_.on = horizontal;
    vbar_.track = hbar_.track = track;
    vbar_.slider = hbar_.slider = slider;
}

// A high below low is raised to low, so std::clamp gets valid bounds: (5, 3) becomes the range
// 5-5. The position is pulled in last, against the new limits, and nothing is redrawn.
void CommandWindow::setVRange(int low, int high) {
    vbar_.low = int16_t(low);
    vbar_.high = int16_t(std::max(low, high));
    vbar_.pos = int16_t(std::clamp<int>(vbar_.pos, vbar_.low, vbar_.high));
}

void CommandWindow::setHRange(int low, int high) {
    hbar_.low = int16_t(low);
    hbar_.high = int16_t(std::max(low, high));
    hbar_.pos = int16_t(std::clamp<int>(hbar_.pos, hbar_.low, hbar_.high));
}

void CommandWindow::setVPos(pc::Machine& m, int pos) {
    // Clamping comes before the narrowing to 16 bits, so a request of 70000 becomes the upper
    // limit instead of wrapping round.
    vbar_.pos = int16_t(std::clamp(pos, int(vbar_.low), int(vbar_.high)));
    if (shown_ && vbar_.on) drawScrollBars(m);
}

void CommandWindow::setHPos(pc::Machine& m, int pos) {
    hbar_.pos = int16_t(std::clamp(pos, int(hbar_.low), int(hbar_.high)));
    if (shown_ && hbar_.on) drawScrollBars(m);
}

// --- writes inside the window ------------------------------------------------------------
void CommandWindow::write(pc::Machine& m, int row, int col, std::string_view s, uint8_t a) {
    Rect in = interior();
    if (row < 1 || row > in.height() || col > in.width()) return;
    if (col < 1) {
        size_t skip = size_t(1 - col);
        if (skip >= s.size()) return;
        s.remove_prefix(skip);
        col = 1;
    }
    s = s.substr(0, size_t(in.width()) - size_t(col) + 1);
    writeString(m, pc::Row(screenRow(row)), pc::Col(screenCol(col)), s, a);
}

void CommandWindow::writePair(pc::Machine& m, int row, int col, std::string_view s, int pairIndex) {
    write(m, row, col, s, attr(m, pairIndex));
}

void CommandWindow::writeAttrs(pc::Machine& m, int row, int col, std::string_view s, std::span<const uint8_t> attrs) {
    Rect in = interior();
    if (row < 1 || row > in.height() || col > in.width() || col < 1) return;
    s = s.substr(0, size_t(in.width()) - size_t(col) + 1);
    writeAttrString(m, pc::Row(screenRow(row)), pc::Col(screenCol(col)), s, attrs);
}

void CommandWindow::writeToggled(pc::Machine& m, int row, int col, std::string_view s, uint8_t attrA, uint8_t attrB) {
    Rect in = interior();
    if (row < 1 || row > in.height() || col < 1 || col > in.width()) return;
    // Cut to the cells left in the row, counting only characters that take a cell.
    int room = in.width() - col + 1;
    size_t end = 0;
    for (int cells = 0; end < s.size(); ++end) {
        if (s[end] == '\x01') continue;
        // Stops before the first character that has no cell. With room for 2, "A", 0x01, "B", "C"
        // is cut after "B", and the 0x01 is kept without using up room.
        if (cells++ == room) break;
    }
    toolkit::writeToggled(m, pc::Row(screenRow(row)), pc::Col(screenCol(col)), s.substr(0, end), attrA, attrB);
}

void CommandWindow::fill(pc::Machine& m, int row, int col, int count, uint8_t ch, uint8_t a) {
    Rect in = interior();
    if (row < 1 || row > in.height()) return;
    // The run may stick out on either side: column -1 with count 5 covers -1 to 3 and fills
    // columns 1-3. A count of zero or less leaves last before first and draws nothing.
    int first = std::max(col, 1), last = std::min(col + count - 1, in.width());
    if (first > last) return;
    fillRow(m, pc::Row(screenRow(row)), pc::Col(screenCol(first)), last - first + 1, ch, a);
}

void CommandWindow::clearRow(pc::Machine& m, int row, uint8_t a) { fill(m, row, 1, interior().width(), ' ', a); }

void CommandWindow::clear(pc::Machine& m) {
    Rect in = interior();
    fillRect(m, pc::Row(in.top), pc::Col(in.left), pc::Row(in.bottom), pc::Col(in.right), ' ', attr(m, pair::Text));
}

// Zero for top or bottom means that edge of the text area; other values are window rows. The range
// is then limited to the interior, and an empty one does nothing.
void CommandWindow::scroll(pc::Machine& m, bool up, int top, int bottom) {
    Rect in = interior();
    int t = top ? screenRow(top) : text_.top;
    int b = bottom ? screenRow(bottom) : text_.bottom;
    t = std::max(t, in.top), b = std::min(b, in.bottom);
    if (t > b) return;
    scrollRect(m, pc::Row(t), pc::Col(text_.left), pc::Row(b), pc::Col(text_.right), up, attr(m, pair::Text));
}

void CommandWindow::setCursor(pc::Machine& m, int row, int col) {
    // The position is stored even when the window is not active or hides its cursor, so that
    // select can restore it later.
    curRow_ = row;
    curCol_ = col;
    if (active(m) && !(options_ & wopt::HideCursor))
        toolkit::setCursor(m, pc::Row(screenRow(row)), pc::Col(screenCol(col)));
}

void CommandWindow::setCursorShape(pc::Machine& m, CursorShape s) {
    cursorShape_ = uint8_t(s);
    if (active(m) && !(options_ & wopt::HideCursor)) toolkit::setCursorShape(m, s);
}

bool CommandWindow::active(pc::Machine& m) const { return toolkitData(m).activeWindow == this; }

// Makes this the active window and brings the shared screen state, mouse pointer and cursor, into
// line with it. A window that hides its cursor keeps its stored shape and position untouched.
void CommandWindow::select(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    d.activeWindow = this;
    if (mouseInUse(m)) setMousePointer(m, d.pointerChar, attr(m, pair::Mouse));
    if (options_ & wopt::HideCursor) {
        toolkit::setCursorShape(m, CursorShape::Hidden);
    } else {
        toolkit::setCursorShape(m, CursorShape(cursorShape_));
        toolkit::setCursor(m, pc::Row(screenRow(curRow_)), pc::Col(screenCol(curCol_)));
    }
}

}  // namespace toolkit
