/*
 * Shows a window-high slice of a taller page by converting page rows to window rows through one
 * shared number, the page row at the top. Drawing blanks each visible row, lays its listed texts
 * over it, then lets the derived window draw. Scrolling methods only move the top row and leave
 * redrawing to the caller, while scroll-bar clicks redraw here. Texts are added after create,
 * which sets the page height their rows are checked against.
 */
#include "toolkit/page_window.h"

#include <algorithm>

#include "toolkit/toolkit_data.h"

namespace toolkit {

PageWindow::~PageWindow() { texts_.releaseAll(); }

uint16_t PageWindow::create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                            CommandProcessor* processor, int pageRows, uint16_t helpIndex) {
    if (uint16_t e = CommandWindow::create(m, textArea, colors, options, processor, helpIndex)) return e;
    // At most 255 rows, because PageText keeps its row in one byte.
    pageRows_ = std::clamp(pageRows, height(), 255);
    top_ = 1;
    setVRange(1, pageRows_);
    return err::None;
}

void PageWindow::release(pc::Machine& m) {
    CommandWindow::release(m);
    texts_.releaseAll();
}

PageText* PageWindow::addText(pc::Machine& m, int row, int col, std::string_view text, int pairIndex) {
    if (row < 1 || row > pageRows_ || col < 1 || col > 255) return nullptr;
    PageText* t = make<PageText>(m);
    if (!t) return nullptr;
    t->row = uint8_t(row);
    t->col = uint8_t(col);
    t->pairIndex = uint8_t(std::clamp(pairIndex, 0, kPairsPerSet - 1));
    t->text.assign(text);
    texts_.append(t);
    return t;
}

PageText* PageWindow::addSeparatorLine(pc::Machine& m, int row, uint8_t ch) {
    PageText* t = addText(m, row, 1, {}, pair::Frame);
    if (t) t->fillChar = ch;
    return t;
}

bool PageWindow::showRow(int pageRow) {
    pageRow = std::clamp(pageRow, 1, pageRows_);
    int old = top_;
    // Moves the view by the least that shows the row: with height 10 and top 1, row 15 gives top
    // 6, so rows 6 to 15 show.
    if (pageRow < top_) top_ = pageRow;
    else if (pageRow > top_ + height() - 1) top_ = pageRow - height() + 1;
    return top_ != old;
}

// The last page row stops at the window's bottom: 30 page rows at height 10 give a top of at most
// 21.
void PageWindow::setTopRow(int pageRow) { top_ = std::clamp(pageRow, 1, std::max(1, pageRows_ - height() + 1)); }

int PageWindow::visibleRow(int pageRow) const {
    int r = pageRow - top_ + 1;
    return r >= 1 && r <= height() ? r : 0;
}

// A taller window lowers the highest valid top row, so the old one is clamped again.
void PageWindow::geometryChanged(pc::Machine&) { setTopRow(top_); }

void PageWindow::writePage(pc::Machine& m, int pageRow, int pageCol, std::string_view s, uint8_t a) {
    int r = visibleRow(pageRow);
    if (!r || pageCol > width()) return;
    if (pageCol < 1) {
        // Column -1 gives cut 2, dropping the two characters left of column 1.
        size_t cut = size_t(1 - pageCol);
        s = cut < s.size() ? s.substr(cut) : std::string_view();
        pageCol = 1;
    }
    s = s.substr(0, size_t(width()) - size_t(pageCol) + 1);
    write(m, r + textRowOffset(), pageCol + textColOffset(), s, a);
}

void PageWindow::drawRow(pc::Machine& m, int pageRow) {
    int r = visibleRow(pageRow);
    if (!r || !shown()) return;
    PointerGuard guard(m);
    fill(m, r + textRowOffset(), 1 + textColOffset(), width(), ' ', attr(m, pair::Text));
    for (PageText* t = texts_.first(); t; t = texts_.next(t)) {
        if (t->row != pageRow) continue;
        if (t->fillChar) fill(m, r + textRowOffset(), 1 + textColOffset(), width(), t->fillChar, attr(m, t->pairIndex));
        else writePage(m, pageRow, t->col, t->text.view(), attr(m, t->pairIndex));
    }
    drawPageRow(m, pageRow);
}

void PageWindow::drawContents(pc::Machine& m) {
    for (int r = top_; r < top_ + height(); ++r) drawRow(m, r);
    if (vbar().on) {
        // Set on each draw, so the bar follows moves made through showRow or setTopRow.
        setVRange(1, pageRows_);
        vbar().pos = int16_t(top_);
    }
    CommandWindow::drawContents(m);
}

bool PageWindow::onClick(pc::Machine& m, const Click& k, uint8_t c) {
    int before = top_;
    switch (k.area) {
    case ClickArea::VArrowUp: setTopRow(top_ - 1); break;
    case ClickArea::VArrowDown: setTopRow(top_ + 1); break;
    // Puts the clicked value near mid-window: 20 at height 10 gives top 15.
    case ClickArea::VTrack: setTopRow(k.value - height() / 2); break;
    default: return CommandWindow::onClick(m, k, c);
    }
    if (top_ != before && shown()) drawContents(m);
    return true;
}

}  // namespace toolkit
