// Command window: creation, geometry, moving, resizing and zooming.
#include "toolkit/command_window.h"

#include <algorithm>

#include "toolkit/toolkit_data.h"

namespace toolkit {

// Frees the buffer only. Restoring the screen needs the machine, so a window that is still shown
// must go through release() before it is deleted.
CommandWindow::~CommandWindow() {
    releaseRect(beneath_);
    beneath_ = nullptr;
}

uint16_t CommandWindow::create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                               CommandProcessor* processor, uint16_t helpIndex) {
    refreshScreen(m);
    text_ = textArea;
    colors_ = colors;
    options_ = options;
    processor_ = processor;
    helpIndex_ = helpIndex;
    // The limits start as the whole screen on every create, so setLimits has to be called
    // afterwards to have an effect.
    limits_ = Rect{1, 1, screenHeight(m), screenWidth(m)};
    if (text_.height() < 1 || text_.width() < 1) return err::ScreenTooSmall;
    // Only the frame must fit; the shadow may fall off the edge. On a 25 by 80 screen a framed
    // text area can cover at most rows 2-24 and columns 2-79.
    Rect f = frameRect();
    if (f.top < 1 || f.left < 1 || f.bottom > screenHeight(m) || f.right > screenWidth(m)) return err::ScreenTooSmall;
    // Reserving the buffer now makes a memory shortage show up as a creation error. created_ is
    // set only once this has succeeded.
    if (uint16_t e = reserveSaveBuffer(m, outerRect())) return e;
    created_ = true;
    return err::None;
}

void CommandWindow::release(pc::Machine& m) {
    // Must run before the buffer is freed, since the saved screen contents are in it.
    erase(m);
    ToolkitData& d = toolkitData(m);
    // The window may be deleted right after this, so the toolkit must not keep it as the active
    // one.
    if (d.activeWindow == this) d.activeWindow = nullptr;
    releaseRect(beneath_);
    beneath_ = nullptr;
    beneathCapacity_ = 0;
    created_ = false;
}

// --- geometry ---------------------------------------------------------------------------
Rect CommandWindow::interior() const {
    return Rect{text_.top - extTop_, text_.left - extLeft_, text_.bottom + extBottom_, text_.right + extRight_};
}

Rect CommandWindow::frameRect() const {
    Rect r = interior();
    if (options_ & wopt::Framed) {
        --r.top, --r.left;
        ++r.bottom, ++r.right;
    }
    return r;
}

Rect CommandWindow::outerRect() const { return outerFor(text_); }

// Works on any text area, not just the current one, so a new place can be tested before it is
// adopted. For a framed window with a shadow and no extensions, text rows 9-17 and columns 10-71
// give rows 8-19 and columns 9-73.
Rect CommandWindow::outerFor(Rect t) const {
    int frame = (options_ & wopt::Framed) ? 1 : 0;
    Rect r{t.top - extTop_ - frame, t.left - extLeft_ - frame, t.bottom + extBottom_ + frame,
           t.right + extRight_ + frame};
    if (shadow_) ++r.bottom, ++r.right;
    return r;
}

// The buffer only grows, and it is compared by cell count, not by shape: one made for 10 by 40
// also serves 20 by 20. When allocation fails the old buffer and its contents stay in use.
uint16_t CommandWindow::reserveSaveBuffer(pc::Machine& m, Rect outer) {
    uint32_t cells = uint32_t(outer.height()) * uint32_t(outer.width());
    if (beneath_ && cells <= beneathCapacity_) return err::None;
    SavedRect* fresh = allocRect(m, outer.height(), outer.width());
    if (!fresh) return err::NoMemory;
    if (beneath_) {
        // A shown window keeps what it saved: carry it over to the larger buffer.
        fresh->top = beneath_->top, fresh->left = beneath_->left;
        fresh->bottom = beneath_->bottom, fresh->right = beneath_->right;
        if (!beneath_->empty()) {
            size_t n = size_t(beneath_->bottom - beneath_->top + 1) * size_t(beneath_->right - beneath_->left + 1) * 2;
            std::copy(beneath_->cells(), beneath_->cells() + n, fresh->cells());
        }
        releaseRect(beneath_);
    }
    beneath_ = fresh;
    beneathCapacity_ = cells;
    return err::None;
}

bool CommandWindow::placeAllowed(pc::Machine& m, Rect outer) const {
    Rect f = outer;
    if (shadow_) --f.bottom, --f.right;  // limits hold the frame; the shadow is clipped
    // On each side the tighter of the limits and the screen counts, because setLimits accepts a
    // rectangle that reaches beyond the screen.
    return f.top >= std::max(limits_.top, 1) && f.left >= std::max(limits_.left, 1) &&
           f.bottom <= std::min(limits_.bottom, screenHeight(m)) && f.right <= std::min(limits_.right, screenWidth(m));
}

// Gives the window a new text area, redrawing it there when shown.
uint16_t CommandWindow::applyTextArea(pc::Machine& m, Rect text) {
    Rect outer = outerFor(text);
    // Done before anything is erased, so a memory failure leaves the window as it was, on the
    // screen and in its fields.
    if (uint16_t e = reserveSaveBuffer(m, outer)) return e;
    bool wasShown = shown_;
    // The old place has to be restored while text_ still describes it.
    if (wasShown) erase(m);
    text_ = text;
    // Lets a derived class adapt to the new size before draw() paints its contents.
    geometryChanged(m);
    if (wasShown) {
        draw(m);
        if (active(m)) select(m);
    }
    return err::None;
}

// Sets the extensions to the given values; they do not add to earlier ones. Each is clamped to its
// byte, so -3 becomes 0 and 300 becomes 255.
uint16_t CommandWindow::extendFrame(pc::Machine& m, int top, int bottom, int left, int right) {
    auto clampExt = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    uint8_t before[4] = {extTop_, extBottom_, extLeft_, extRight_};
    auto setExt = [&](uint8_t t, uint8_t b, uint8_t l, uint8_t r) {
        extTop_ = t, extBottom_ = b, extLeft_ = l, extRight_ = r;
    };
    // Puts the new values in place briefly so that frameRect() and outerRect() can compute the
    // result. The old ones come back before the checks, since a refusal must change nothing and
    // erase() must see the geometry that was drawn.
    setExt(clampExt(top), clampExt(bottom), clampExt(left), clampExt(right));
    Rect f = frameRect();
    Rect outer = outerRect();
    setExt(before[0], before[1], before[2], before[3]);
    if (f.top < 1 || f.left < 1 || f.bottom > screenHeight(m) || f.right > screenWidth(m)) return err::ScreenTooSmall;
    if (uint16_t e = reserveSaveBuffer(m, outer)) return e;
    bool wasShown = shown_;
    if (wasShown) erase(m);
    setExt(clampExt(top), clampExt(bottom), clampExt(left), clampExt(right));
    geometryChanged(m);
    if (wasShown) draw(m);
    return err::None;
}

bool CommandWindow::move(pc::Machine& m, int dRows, int dCols) {
    Rect t{text_.top + dRows, text_.left + dCols, text_.bottom + dRows, text_.right + dCols};
    if (!placeAllowed(m, outerFor(t))) return false;
    return applyTextArea(m, t) == err::None;
}

bool CommandWindow::moveTo(pc::Machine& m, int frameTop, int frameLeft) {
    Rect f = frameRect();
    // Turns an absolute frame corner into a distance: a frame at row 8 sent to row 5 moves by -3.
    return move(m, frameTop - f.top, frameLeft - f.left);
}

uint16_t CommandWindow::resize(pc::Machine& m, int dRows, int dCols) {
    if (!(options_ & wopt::Resizable)) return err::NotResizable;
    // The top left corner stays put and only the bottom and right edges move; negative amounts
    // shrink the window.
    Rect t{text_.top, text_.left, text_.bottom + dRows, text_.right + dCols};
    if (t.height() < 1 || t.width() < 1 || !placeAllowed(m, outerFor(t))) return err::ScreenTooSmall;
    uint16_t e = applyTextArea(m, t);
    // A size set by hand ends the zoomed state, so the next zoom enlarges again and remembers this
    // size as the one to return to.
    if (!e) zoomed_ = false;
    return e;
}

uint16_t CommandWindow::zoom(pc::Machine& m) {
    if (!(options_ & wopt::Resizable)) return err::NotResizable;
    if (zoomed_) {
        // unzoomed_ holds the place as well as the size, so the window goes back to where it was
        // zoomed from, even if it was moved in between.
        uint16_t e = applyTextArea(m, unzoomed_);
        if (!e) zoomed_ = false;
        return e;
    }
    // The largest text area whose frame fills the limits (on the screen).
    Rect lim{std::max(limits_.top, 1), std::max(limits_.left, 1), std::min(limits_.bottom, screenHeight(m)),
             std::min(limits_.right, screenWidth(m))};
    // Measures how far the frame lies outside the text on each side, leaving out the shadow. With
    // a frame and no extensions each pad is 1, so limits of 25 by 80 give a text area of rows 2-24
    // and columns 2-79.
    Rect probe = outerFor(text_);
    int padTop = text_.top - probe.top, padLeft = text_.left - probe.left;
    int padBottom = probe.bottom - text_.bottom - (shadow_ ? 1 : 0);
    int padRight = probe.right - text_.right - (shadow_ ? 1 : 0);
    Rect t{lim.top + padTop, lim.left + padLeft, lim.bottom - padBottom, lim.right - padRight};
    if (t.height() < 1 || t.width() < 1) return err::ScreenTooSmall;
    // Taken before applyTextArea overwrites text_, and stored as the return place only if the zoom
    // succeeds.
    Rect before = text_;
    uint16_t e = applyTextArea(m, t);
    if (!e) {
        unzoomed_ = before;
        zoomed_ = true;
    }
    return e;
}

void CommandWindow::setLimits(Rect limits) { limits_ = limits; }

void CommandWindow::setShadow(bool on) { shadow_ = on; }

// --- colours, frame parts ---------------------------------------------------------------
uint8_t CommandWindow::attr(pc::Machine& m, int pairIndex) const {
    // An index outside the set falls back to the text pair, which keeps the array access in range.
    if (pairIndex < 0 || pairIndex >= kPairsPerSet) pairIndex = pair::Text;
    return attrOf(m, colors_.pair[pairIndex]);
}

// Position 0 marks a free slot. One pass looks for a header at this position and remembers the
// first free slot in case there is none.
bool CommandWindow::setHeader(uint8_t position, std::string_view text) {
    Header* free = nullptr;
    for (Header& h : headers_) {
        if (h.position == position) {
            if (text.empty()) h.position = 0;
            else h.text.assign(text);
            return true;
        }
        if (!h.position && !free) free = &h;
    }
    // Removing a header that is not there counts as success; false means that all slots are taken.
    if (text.empty()) return true;
    if (!free) return false;
    free->position = position;
    free->text.assign(text);
    return true;
}

std::string_view CommandWindow::header(uint8_t position) const {
    for (const Header& h : headers_)
        if (h.position == position) return h.text.view();
    return {};
}

void CommandWindow::clearHeaders() {
    for (Header& h : headers_) h.position = 0;
}

bool CommandWindow::addSeparator(int interiorRow, uint8_t line, uint8_t joinLeft, uint8_t joinRight) {
    // The row is stored in one byte, and 0 there marks an unused slot.
    if (interiorRow < 1 || interiorRow > 255) return false;
    Separator* free = nullptr;
    for (Separator& s : separators_) {
        if (s.row == interiorRow) {
            s.line = line, s.joinLeft = joinLeft, s.joinRight = joinRight;
            return true;
        }
        if (!s.row && !free) free = &s;
    }
    if (!free) return false;
    *free = Separator{uint8_t(interiorRow), line, joinLeft, joinRight};
    return true;
}

void CommandWindow::clearSeparators() {
    for (Separator& s : separators_) s.row = 0;
}

// --- exit commands ----------------------------------------------------------------------
void CommandWindow::addExitCommand(uint8_t c) { exitSet_[c >> 3] = uint8_t(exitSet_[c >> 3] | (1u << (c & 7))); }
// The set holds one bit per command: the upper five bits of the number pick the byte and the lower
// three the bit. Command 134 is bit 6 of byte 16, and the 32 bytes cover every uint8_t value, so
// no range check is needed.
void CommandWindow::removeExitCommand(uint8_t c) { exitSet_[c >> 3] = uint8_t(exitSet_[c >> 3] & ~(1u << (c & 7))); }
bool CommandWindow::isExitCommand(uint8_t c) const { return exitSet_[c >> 3] & (1u << (c & 7)); }
void CommandWindow::clearExitCommands() { std::fill(std::begin(exitSet_), std::end(exitSet_), uint8_t(0)); }

}  // namespace toolkit
