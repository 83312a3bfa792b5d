/*
 * Lets the user move a highlight over cells on a scrolling page and select one, by command or
 * mouse. create() must come first, since it takes the image heap block that addCell() fills; a
 * cell's index is its order of adding, and previous/next follow that order, not the position on
 * the page. handleCommand() and mouseCommand() turn a command into a target index, and moveTo()
 * makes it current, scrolls and redraws.
 */
#include "toolkit/selector.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/mouse.h"
#include "toolkit/string_utils.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {}  // namespace

Selector::~Selector() { pc::ImageHeap::releaseTagged(cells_); }

uint16_t Selector::create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                          CommandProcessor* processor, int pageRows, int maxCells, uint16_t helpIndex) {
    // If the page window cannot be created, its error is returned before the old cells are
    // touched.
    if (uint16_t e = PageWindow::create(m, textArea, colors, options, processor, pageRows, helpIndex)) return e;
    pc::ImageHeap::releaseTagged(cells_);
    capacity_ = std::max(1, maxCells);
    // The block is raw storage: only indexes below count_ hold a cell, because addCell() writes
    // each one whole.
    cells_ = static_cast<Cell*>(imageHeap(m).allocateTagged(sizeof(Cell) * size_t(capacity_)));
    count_ = current_ = 0;
    return cells_ ? err::None : err::NoMemory;
}

// Zeroing the capacity and count along with the pointer makes addCell() return -1 and the drawing
// and search loops find nothing until create() runs again.
void Selector::release(pc::Machine& m) {
    PageWindow::release(m);
    pc::ImageHeap::releaseTagged(cells_);
    cells_ = nullptr;
    capacity_ = count_ = current_ = 0;
}

// Columns and widths are kept in single bytes, so a column above 255 is refused, while a width of
// 300 is stored as 255.
int Selector::addCell(int row, int col, int width, uint16_t tag) {
    if (!cells_ || count_ >= capacity_ || row < 1 || row > pageRows() || col < 1 || col > 255 || width < 1) return -1;
    cells_[count_] = Cell{uint8_t(row), uint8_t(col), uint8_t(std::min(width, 255)), tag};
    return count_++;
}

void Selector::setCurrent(pc::Machine& m, int index) {
    if (index < 0 || index >= count_) return;
    moveTo(m, index);
}

// --- drawing -----------------------------------------------------------------------------
void Selector::drawCell(pc::Machine& m, int index) {
    if (index < 0 || index >= count_ || !shown()) return;
    const Cell& c = cells_[index];
    CellText t;
    AttrPair own{};
    // The procedure runs for the current cell as well, because it supplies the text; any colours
    // it sets there give way to the highlight.
    bool custom = cellProc_ && cellProc_(m, *this, index, t, own);
    uint8_t a = index == current_ ? attr(m, selector_pair::Current)
                : custom          ? attrOf(m, own)
                                  : attr(m, selector_pair::Cell);
    str::padRight(t, c.width);
    writePage(m, c.row, c.col, t.view().substr(0, c.width), a);
}

void Selector::drawPageRow(pc::Machine& m, int pageRow) {
    for (int i = 0; i < count_; ++i)
        if (cells_[i].row == pageRow) drawCell(m, i);
}

// --- moving ------------------------------------------------------------------------------
void Selector::moveTo(pc::Machine& m, int index) {
    int old = current_;
    // Set before any drawing, since drawCell() compares against current_ to choose the highlight.
    current_ = index;
    if (!shown()) {
        showRow(cells_[index].row);
        return;
    }
    // A scroll shifts the whole page, so everything is redrawn; otherwise only the cell losing the
    // highlight and the one gaining it are.
    if (showRow(cells_[index].row)) {
        drawContents(m);
        return;
    }
    drawCell(m, old);
    drawCell(m, index);
}

int Selector::firstInRow(int row) const {
    for (int i = 0; i < count_; ++i)
        if (cells_[i].row == row) return i;
    return -1;
}

int Selector::lastInRow(int row) const {
    for (int i = count_ - 1; i >= 0; --i)
        if (cells_[i].row == row) return i;
    return -1;
}

// With the current cell in row 5 and rows = 3, `want` is 8: cells in rows 6, 9 and 12 lead to row
// 9, while cells in rows 6 and 7 only lead to row 7. With no cell in that direction it returns
// `from`.
int Selector::vertical(int from, int rows) const {
    const Cell& here = cells_[from];
    int dir = rows > 0 ? 1 : -1;
    int want = here.row + rows;
    // The nearest row with cells at or beyond `want`; else the farthest one that way.
    int best = -1, fallback = -1;
    for (int i = 0; i < count_; ++i) {
        int r = cells_[i].row;
        // Multiplying by dir turns upward distances positive, so the same tests serve both
        // directions; the cell's own row and rows behind it are skipped.
        if ((r - here.row) * dir <= 0) continue;
        if ((r - want) * dir >= 0 && (best < 0 || (r - cells_[best].row) * dir < 0)) best = i;
        if (fallback < 0 || (r - cells_[fallback].row) * dir > 0) fallback = i;
    }
    if (best < 0) best = fallback;
    if (best < 0) return from;
    int row = cells_[best].row;
    // best is the first cell added in its row, and only a strictly smaller column distance
    // replaces it, so ties go to the earlier cell.
    int pick = best;
    for (int i = 0; i < count_; ++i)
        if (cells_[i].row == row && std::abs(cells_[i].col - here.col) < std::abs(cells_[pick].col - here.col))
            pick = i;
    return pick;
}

int Selector::cellAt(int pageRow, int col) const {
    for (int i = 0; i < count_; ++i)
        if (cells_[i].row == pageRow && col >= cells_[i].col && col < cells_[i].col + cells_[i].width) return i;
    return -1;
}

// --- processing --------------------------------------------------------------------------
uint8_t Selector::process(pc::Machine& m) {
    if (count_ == 0) {
        reportError(m, err::NoSelectableItem);
        takeError();
        setLastCommand(cmd::Error);
        return cmd::Error;
    }
    // The highlight must be on an existing cell, because handleCommand() indexes cells_ with
    // current_ unchecked.
    current_ = std::clamp(current_, 0, count_ - 1);
    showRow(cells_[current_].row);
    return PageWindow::process(m);
}

bool Selector::handleCommand(pc::Machine& m, uint8_t c) {
    if (count_ == 0) return CommandWindow::handleCommand(m, c);
    const Cell& here = cells_[current_];
    int to = -1;
    switch (c) {
    case cmd::Left:
    // Adding count_ first keeps the remainder from going negative: from cell 0 of 5, (0 + 5 - 1) %
    // 5 gives 4.
    case cmd::PrevField: to = (current_ + count_ - 1) % count_; break;
    case cmd::Right:
    case cmd::NextField: to = (current_ + 1) % count_; break;
    case cmd::Up: to = vertical(current_, -1); break;
    case cmd::Down: to = vertical(current_, 1); break;
    case cmd::PageUp: to = vertical(current_, -height()); break;
    case cmd::PageDown: to = vertical(current_, height()); break;
    case cmd::LineStart: to = firstInRow(here.row); break;
    case cmd::LineEnd: to = lastInRow(here.row); break;
    case cmd::FileTop:
    case cmd::FirstField: to = 0; break;
    case cmd::FileEnd:
    case cmd::LastField: to = count_ - 1; break;
    case cmd::Select: return true;
    default: return PageWindow::handleCommand(m, c);
    }
    if (to >= 0 && to != current_) moveTo(m, to);
    return false;
}

bool Selector::mouseCommand(pc::Machine& m, uint8_t c) {
    Click k = evaluateClick(m, lastMouseRow(m), lastMouseCol(m));
    if (k.area != ClickArea::Text) return PageWindow::mouseCommand(m, c);
    int index = cellAt(pageRowAt(k.row), k.col);
    if (index < 0) return false;
    // A click on another cell only moves the highlight there; selecting takes a MouseSelect on the
    // cell that is already current.
    if (index == current_ && c == cmd::MouseSelect) {
        setLastCommand(cmd::Select);
        return true;
    }
    moveTo(m, index);
    return false;
}

}  // namespace toolkit
