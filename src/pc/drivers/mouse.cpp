/*
 * Turns host mouse events into the position, button counts, motion counters and handler calls that
 * a DOS mouse driver offers, and draws a text pointer straight into video memory. hostEvent()
 * updates the state and then calls the program's handler. Code that moves or changes the pointer
 * erases it first and draws it again afterwards, so that the saved cell goes back where it came
 * from. Most of the state sits in st_, which can be saved and restored as one block, while the
 * drawn cell, hide region and page choice are kept outside it.
 */
#include "pc/drivers/mouse.h"

#include <algorithm>
#include <cstring>

#include "pc/bios/bios_data.h"

namespace pc::drivers {

namespace {
bool textMode(uint8_t mode) { return mode <= 3 || mode == 7; }

int graphicsHeight(uint8_t mode) {
    if (mode == 0x0F || mode == 0x10) return 350;
    if (mode == 0x11 || mode == 0x12) return 480;
    return 200;
}

// Button 0 uses bits 1 and 2, button 1 bits 3 and 4, button 2 bits 5 and 6; bit 0 is left free.
uint16_t pressBit(unsigned button) { return uint16_t(1u << (1 + 2 * button)); }
uint16_t releaseBit(unsigned button) { return uint16_t(1u << (2 + 2 * button)); }
}  // namespace

// A size of 0 stays 0 and turns saveState() and restoreState() off. Any other size is raised to
// hold at least a MouseState.
Mouse::Mouse(Machine& m, unsigned stateSize)
    : m_(m), stateSize_(uint16_t(stateSize == 0 ? 0 : std::max<unsigned>(stateSize, sizeof(MouseState)))) {
    defaults();
}

// Worked out afresh from the BIOS data at each call, so a change of video mode takes effect
// without the mouse being told.
Mouse::Geometry Mouse::geometry() const {
    const BiosData& d = bda(m_);
    Geometry g;
    g.text = textMode(d.videoMode);
    g.columns = std::max<int>(d.columns, 1);
    g.rows = d.rowsMinus1 + 1;
    if (g.text) {
        // 40 columns of 16 and 80 columns of 8 both make a width of 640.
        g.cellW = g.columns <= 40 ? 16 : 8;
        g.width = g.columns * g.cellW;
        g.height = g.rows * g.cellH;
        // A negative page_ follows the page the BIOS shows. Otherwise page 1 with a page size of
        // 1000h starts at B9000h in the colour modes.
        uint32_t offset = page_ < 0 ? d.pageOffset : uint32_t(page_) * d.pageSize;
        g.cellsLinear = (d.videoMode == 7 ? 0xB0000u : 0xB8000u) + offset;
    } else {
        g.cellW = g.cellH = 1;
        g.width = 640;
        g.height = graphicsHeight(d.videoMode);
    }
    return g;
}

void Mouse::defaults() {
    const Geometry g = geometry();
    uint8_t buttons = st_.buttons;  // the hardware keeps what is held
    st_ = MouseState{};
    st_.magic = kMagic;
    st_.buttons = buttons;
    // The pointer starts hidden, and one show() brings the count to 0.
    st_.hideCount = -1;
    st_.screenMask = 0xFFFF;
    st_.cursorMask = 0x7700;
    st_.minX = 0;
    st_.maxX = uint16_t(g.width - 1);
    st_.minY = 0;
    st_.maxY = uint16_t(g.height - 1);
    st_.mickeysX = 8;
    st_.mickeysY = 16;
    st_.threshold = 64;
    st_.speedX = st_.speedY = 50;
    st_.lineStart = 6;
    st_.lineEnd = 7;
    // The integer division rounds the centre down to a cell boundary.
    st_.x = uint16_t(g.width / 2 / g.cellW * g.cellW);
    st_.y = uint16_t(g.height / 2 / g.cellH * g.cellH);
}

int Mouse::clampX(int x) const { return std::clamp(x, int(st_.minX), int(st_.maxX)); }
int Mouse::clampY(int y) const { return std::clamp(y, int(st_.minY), int(st_.maxY)); }

void Mouse::place(int x, int y) {
    const Geometry g = geometry();
    erasePointer();
    // Clamped first, then rounded down to a cell: with 8-wide cells x = 325 becomes 320.
    st_.x = uint16_t(clampX(x) / g.cellW * g.cellW);
    st_.y = uint16_t(clampY(y) / g.cellH * g.cellH);
    drawPointer();
}

// ---------------------------------------------------------------------------------------
// The software text pointer replaces the cell word under it by (cell AND screen mask) XOR
// cursor mask. Erasing puts the saved word back unless the program has written the cell
// meanwhile, in which case the program's bytes stay.
void Mouse::erasePointer() {
    if (!drawn_) return;
    drawn_ = false;
    // Splits the linear address into segment and offset: B8142h becomes B814:0002.
    Far at(uint16_t(drawnAt_ & 0xF), uint16_t(drawnAt_ >> 4));
    if (m_.mem().read16(at) == shownCell_) m_.mem().write16(at, savedCell_);
}

bool Mouse::insideHideRegion() const {
    const Region& r = hideRegion_;
    return r.on && st_.x >= r.x1 && st_.x <= r.x2 && st_.y >= r.y1 && st_.y <= r.y2;
}

void Mouse::drawPointer() {
    // The region works once: it is switched off and hide() lowers the count to -1, so leaving the
    // area alone does not bring the pointer back.
    if (st_.hideCount == 0 && insideHideRegion()) {  // as a hide call: a show brings it back
        hideRegion_.on = false;
        hide();
    }
    // Drawing over a pointer already shown would save the pointer itself as the program's cell,
    // hence the test of drawn_.
    if (drawn_ || st_.hideCount != 0 || st_.hardwareCursor || !enabled_) return;
    const Geometry g = geometry();
    if (!g.text) return;
    int col = st_.x / g.cellW, row = st_.y / g.cellH;
    // The position can lie off the screen after a change to a smaller text mode.
    if (col >= g.columns || row >= g.rows) return;
    // Two bytes a cell: column 10, row 2 of 80 columns is cell 170, at B8000h + 154h.
    drawnAt_ = g.cellsLinear + uint32_t(row * g.columns + col) * 2;
    Far at(uint16_t(drawnAt_ & 0xF), uint16_t(drawnAt_ >> 4));
    savedCell_ = m_.mem().read16(at);
    // With the default masks FFFFh and 7700h, 0741h becomes 7041h: the character stays and its
    // colours swap.
    shownCell_ = uint16_t((savedCell_ & st_.screenMask) ^ st_.cursorMask);
    m_.mem().write16(at, shownCell_);
    drawn_ = true;
}

// ---------------------------------------------------------------------------------------
void Mouse::hostEvent(const MouseEvent& e) {
    if (!enabled_) return;
    const Geometry g = geometry();
    int hx = e.col.value * (g.text ? g.cellW : 8);
    int hy = e.row.value * 8;
    // The first event after a reset measures its motion from the pointer's own position, as there
    // is no earlier host position.
    if (!hostSeen_) {
        hostX_ = st_.x;
        hostY_ = st_.y;
        hostSeen_ = true;
    }
    int dx = hx - hostX_, dy = hy - hostY_;
    hostX_ = hx;
    hostY_ = hy;
    uint16_t events = 0;
    // Motion is handled before the buttons, so a press in the same event is recorded at the new
    // position.
    if (dx || dy) {
        events |= mouseEvent::Moved;
        // The ratio is mickeys per 8 units: 16 units at a ratio of 8 add 16, at a ratio of 16 they
        // add 32.
        st_.motionX = int16_t(st_.motionX + dx * st_.mickeysX / 8);
        st_.motionY = int16_t(st_.motionY + dy * st_.mickeysY / 8);
        place(hx, hy);
    }
    uint8_t now = uint8_t(e.buttons & 7);
    for (unsigned b = 0; b < kButtons; ++b) {
        bool was = st_.buttons & (1u << b), is = now & (1u << b);
        if (is && !was) {
            events |= pressBit(b);
            ++st_.presses[b];
            st_.pressX[b] = st_.x;
            st_.pressY[b] = st_.y;
        } else if (was && !is) {
            events |= releaseBit(b);
            ++st_.releases[b];
            st_.releaseX[b] = st_.x;
            st_.releaseY[b] = st_.y;
        }
    }
    // Stored before the handler runs, because callHandler() passes the buttons from st_.
    st_.buttons = now;
    if (events & st_.eventMask) callHandler(uint16_t(events & st_.eventMask));
}

void Mouse::callHandler(uint16_t events) {
    // An event that arrives while the handler runs still updates the state but does not call it
    // again. Busy clears the flag also when the call unwinds.
    if (inHandler_ || st_.handler.isNull()) return;
    struct Busy {
        bool& b;
        explicit Busy(bool& f) : b(f) { b = true; }
        ~Busy() { b = false; }
    } busy(inHandler_);
    Regs r;
    r.a = events;
    r.b = st_.buttons;
    r.c = st_.x;
    r.d = st_.y;
    r.si = uint16_t(st_.motionX);
    r.di = uint16_t(st_.motionY);
    m_.callFar(st_.handler, r);
}

// ---------------------------------------------------------------------------------------
void Mouse::reset() {
    erasePointer();
    hideRegion_ = Region{};
    page_ = -1;
    defaults();
    hostSeen_ = false;
}

void Mouse::show() {
    hideRegion_.on = false;
    // The count stops at 0, so two hides need two shows but extra shows are not saved up.
    if (st_.hideCount < 0) ++st_.hideCount;
    drawPointer();
}

void Mouse::hideInside(int x1, int y1, int x2, int y2) {
    hideRegion_ = Region{true, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    drawPointer();
}

void Mouse::setDoubleSpeed(uint16_t threshold) { st_.threshold = threshold ? threshold : 64; }

void Mouse::setPage(uint16_t page) {
    erasePointer();
    page_ = std::min<int>(page, 7);
    drawPointer();
}

uint16_t Mouse::page() const { return uint16_t(page_ < 0 ? bda(m_).activePage : page_); }

void Mouse::setEnabled(bool on) {
    if (!on) erasePointer();
    // Must be set before drawPointer(), which does nothing while disabled.
    enabled_ = on;
    if (on) drawPointer();
}

void Mouse::hide() {
    erasePointer();
    // The lower limit keeps the count from wrapping round to a positive value.
    if (st_.hideCount > INT16_MIN) --st_.hideCount;
}

void Mouse::setPosition(int x, int y) { place(x, y); }

void Mouse::setRangeX(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    st_.minX = uint16_t(std::max(lo, 0));
    st_.maxX = uint16_t(std::max(hi, 0));
    // Placing the pointer where it already is pulls it into the new range.
    place(st_.x, st_.y);
}

void Mouse::setRangeY(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    st_.minY = uint16_t(std::max(lo, 0));
    st_.maxY = uint16_t(std::max(hi, 0));
    place(st_.x, st_.y);
}

// a and b are the cursor's first and last line for the hardware cursor, the screen and cursor
// masks for the software one.
void Mouse::setTextPointer(bool hardware, uint16_t a, uint16_t b) {
    erasePointer();
    st_.hardwareCursor = hardware ? 1 : 0;
    if (hardware) {
        st_.lineStart = a;
        st_.lineEnd = b;
    } else {
        st_.screenMask = a;
        st_.cursorMask = b;
    }
    drawPointer();
}

void Mouse::setHandler(uint16_t mask, Far routine) {
    st_.eventMask = mask;
    st_.handler = routine;
}

void Mouse::setMickeyRatio(uint16_t x, uint16_t y) {
    // A zero leaves the present ratio alone.
    if (x) st_.mickeysX = x;
    if (y) st_.mickeysY = y;
}

void Mouse::setSensitivity(uint16_t x, uint16_t y, uint16_t threshold) {
    st_.speedX = std::min<uint16_t>(x, 100);
    st_.speedY = std::min<uint16_t>(y, 100);
    st_.threshold = threshold;
}

Mouse::ButtonReport Mouse::takePresses(unsigned b) {
    if (b >= kButtons) return {};
    // Reading clears the count but not the position, so a second call returns 0 presses at the
    // same place.
    ButtonReport r{st_.presses[b], st_.pressX[b], st_.pressY[b]};
    st_.presses[b] = 0;
    return r;
}

Mouse::ButtonReport Mouse::takeReleases(unsigned b) {
    if (b >= kButtons) return {};
    ButtonReport r{st_.releases[b], st_.releaseX[b], st_.releaseY[b]};
    st_.releases[b] = 0;
    return r;
}

void Mouse::takeMotion(int16_t& x, int16_t& y) {
    x = st_.motionX;
    y = st_.motionY;
    st_.motionX = st_.motionY = 0;
}

// ---------------------------------------------------------------------------------------
void Mouse::saveState(Far buffer, uint16_t size) {
    if (stateSize_ == 0 || size < stateSize_) return;  // never past the caller's buffer
    uint32_t at = buffer.linear();
    m_.mem().copyIn(at, &st_, sizeof st_);
    // Zeroes the rest of the announced size. The constructor ensures stateSize_ is not below
    // sizeof st_ here, so the difference cannot be negative.
    m_.mem().fill(at + sizeof st_, 0, stateSize_ - sizeof st_);
}

void Mouse::restoreState(Far buffer, uint16_t size) {
    if (stateSize_ == 0 || size < stateSize_) return;
    MouseState s;
    m_.mem().copyOut(buffer.linear(), &s, sizeof s);
    if (s.magic != kMagic) return;  // not a saved state: keep the current one
    erasePointer();
    s.buttons = st_.buttons;  // the buttons held now are the hardware's
    // std::clamp needs its lower limit not above the upper one, and the buffer may hold anything.
    if (s.minX > s.maxX) std::swap(s.minX, s.maxX);
    if (s.minY > s.maxY) std::swap(s.minY, s.maxY);
    if (!s.mickeysX) s.mickeysX = 8;
    if (!s.mickeysY) s.mickeysY = 16;
    // A positive count would keep the pointer hidden: drawPointer() wants exactly 0 and show()
    // raises only negative counts.
    if (s.hideCount > 0) s.hideCount = 0;
    st_ = s;
    drawPointer();
}

}  // namespace pc::drivers
