/*
 * Lays out a counted set of items in fixed-width columns of a command window and moves a cursor
 * over them by key or mouse. Item numbers are 1-based: current_ is the cursor and first_ the item
 * in the top left cell. Key commands find a selectable target through moveBy or selectableFrom and
 * pass it to moveTo, which shifts first_ if needed and redraws either two items or the whole page.
 * Choosing an item stores its number in chosen_ and ends the loop that CommandWindow::process
 * runs. The cell width, the window size and the fill order together decide the page, so first_ is
 * realigned when the geometry changes.
 */
#include "toolkit/pick_list.h"

#include <algorithm>
#include <cstring>

#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr uint8_t kArrowUp = 0x18, kArrowDown = 0x19;
}  // namespace

// The list owns marks_. Both release and setCount null the pointer after freeing the block, so it
// is not given back a second time here.
PickList::~PickList() { pc::ImageHeap::releaseTagged(marks_); }

uint16_t PickList::create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t windowOptions,
                          CommandProcessor* processor, int count, int columnWidth, uint16_t listOptions) {
    if (uint16_t e = CommandWindow::create(m, textArea, colors, windowOptions, processor)) return e;
    // At least 1, because columns() divides by the cell width and both margins may be 0.
    colWidth_ = std::max(1, columnWidth);
    listOptions_ = listOptions;
    current_ = first_ = 1;
    chosen_ = 0;
    // Comes last because setCount reads listOptions_ to decide on the bitmap and colWidth_ to
    // align first_.
    return setCount(m, count);
}

void PickList::release(pc::Machine& m) {
    CommandWindow::release(m);
    pc::ImageHeap::releaseTagged(marks_);
    marks_ = nullptr;
}

uint16_t PickList::setCount(pc::Machine& m, int count) {
    count_ = std::max(0, count);
    pc::ImageHeap::releaseTagged(marks_);
    marks_ = nullptr;
    if ((listOptions_ & popt::Marks) && count_) {
        // One bit per item, rounded up to whole bytes: 9 items need (9 + 7) / 8 = 2 bytes.
        size_t bytes = size_t(count_ + 7) / 8;
        marks_ = static_cast<uint8_t*>(imageHeap(m).allocateTagged(bytes));
        if (!marks_) return err::NoMemory;
        std::memset(marks_, 0, bytes);
    }
    // The upper bound is never below 1, so an empty list keeps current_ and first_ at 1, and clamp
    // does not get reversed bounds.
    current_ = std::clamp(current_, 1, std::max(1, count_));
    first_ = std::clamp(first_, 1, std::max(1, count_));
    first_ = align(first_);
    keepVisible();
    if (vbar().on) setVRange(1, std::max(1, count_));
    return err::None;
}

void PickList::setItemMargins(int before, int after) {
    marginBefore_ = uint8_t(std::clamp(before, 0, 20));
    marginAfter_ = uint8_t(std::clamp(after, 0, 20));
}

// A cell wider than the window still counts as one column, which keeps unit() from becoming a zero
// divisor in align(). With width 40 and cells of 14 there are 2 columns and 12 spare cells on the
// right.
int PickList::columns() const { return std::max(1, width() / cellWidth()); }

bool PickList::itemText(pc::Machine& m, int index, ItemText& text) {
    // Cleared first, so a procedure that writes nothing gives an empty text. Without a procedure,
    // items are blank but selectable.
    text.clear();
    return itemProc_ ? itemProc_(m, *this, index, text) : false;
}

void PickList::setCurrent(int index) {
    // Neither tests for protection nor redraws; process() moves the cursor off a protected item
    // when the loop starts.
    current_ = std::clamp(index, 1, std::max(1, count_));
    keepVisible();
}

// Rounds down to the start of a row or column: with 3 columns filled row by row, item 8 gives 7 /
// 3 * 3 + 1 = 7.
void PickList::setFirst(int index) { first_ = align(std::clamp(index, 1, std::max(1, count_))); }

void PickList::keepVisible() {
    // Moving up puts the current item's line first; moving down puts it last. With 3 columns, 4
    // rows, row by row, first_ 1 and current_ 14: align gives 13, less 12 - 3 is 4, so items 4 to
    // 15 show.
    if (current_ < first_) first_ = align(current_);
    else if (current_ >= first_ + visibleCount()) first_ = std::max(1, align(current_) - (visibleCount() - unit()));
}

void PickList::geometryChanged(pc::Machine&) {
    // A new size changes unit(), so the old first_ may fall inside a row or column. It is
    // realigned before the visible range is tested.
    first_ = align(first_);
    keepVisible();
}

void PickList::setMoreHeader(uint8_t position, std::string_view text, int upIndex, int downIndex) {
    // Only stored here; the arrows are worked out at each full draw. Position 0 turns the header
    // off, and a negative index leaves out that arrow.
    morePos_ = position;
    moreText_.assign(text);
    moreUp_ = int8_t(upIndex);
    moreDown_ = int8_t(downIndex);
}

bool PickList::marked(int index) const {
    // Item 10 is bit 1 of byte 1, as 9 >> 3 = 1 and 9 & 7 = 1. Without a bitmap, or out of range,
    // an item counts as unmarked.
    return marks_ && index >= 1 && index <= count_ && (marks_[(index - 1) >> 3] & (1u << ((index - 1) & 7)));
}

void PickList::setMarked(int index, bool on) {
    if (!marks_ || index < 1 || index > count_) return;
    uint8_t bit = uint8_t(1u << ((index - 1) & 7));
    marks_[(index - 1) >> 3] = uint8_t(on ? (marks_[(index - 1) >> 3] | bit) : (marks_[(index - 1) >> 3] & ~bit));
}

int PickList::markedCount() const {
    int n = 0;
    for (int i = 1; i <= count_; ++i) n += marked(i);
    return n;
}

// --- drawing ----------------------------------------------------------------------------
void PickList::cellOf(int index, int& row, int& col) const {
    // The caller must pass an index on the shown page. With 3 columns of 14 cells and 4 rows,
    // offset 5 lands at row 2, column 29 row by row, and at row 2, column 15 by column.
    int offset = index - first_;
    int r, c;
    if (listOptions_ & popt::ByColumn) r = offset % rows(), c = offset / rows();
    else r = offset / columns(), c = offset % columns();
    row = r + 1;
    col = c * cellWidth() + 1;
}

int PickList::itemAtCell(int row, int col) const {
    // Reverses cellOf. The margins belong to their item's cell, while spare cells right of the
    // last column and places past the last item give 0.
    if (row < 1 || row > rows() || col < 1) return 0;
    int c = (col - 1) / cellWidth();
    if (c >= columns()) return 0;
    int r = row - 1;
    int offset = (listOptions_ & popt::ByColumn) ? c * rows() + r : r * columns() + c;
    int index = first_ + offset;
    return index <= count_ ? index : 0;
}

void PickList::drawItem(pc::Machine& m, int index) {
    if (!shown() || index < first_ || index >= first_ + visibleCount()) return;
    int row, col;
    cellOf(index, row, col);
    row += textRowOffset();
    col += textColOffset();
    uint8_t blank = attr(m, pair::Text);
    // Places past the last item are still painted, to wipe what an earlier page or a longer list
    // left there.
    if (index > count_) {
        fill(m, row, col, cellWidth(), ' ', blank);
        return;
    }
    ItemText t;
    bool prot = itemText(m, index, t);
    bool cur = index == current_ && !prot;
    // Protection outranks a mark, and a mark keeps its own color pair under the cursor, so a
    // marked current item differs from an unmarked one.
    int p = prot            ? pair::Protected
            : marked(index) ? (cur ? pair::AlternateSelected : pair::Alternate)
                            : (cur ? pair::Selected : pair::Text);
    uint8_t a = attr(m, p);
    // The margins keep the window's text color, so the cursor bar covers just colWidth_ cells.
    // Longer texts are cut and shorter ones padded in the item's color.
    fill(m, row, col, marginBefore_, ' ', blank);
    std::string_view s = t.view().substr(0, size_t(colWidth_));
    write(m, row, col + marginBefore_, s, a);
    fill(m, row, col + marginBefore_ + int(s.size()), colWidth_ - int(s.size()), ' ', a);
    fill(m, row, col + marginBefore_ + colWidth_, marginAfter_, ' ', blank);
}

void PickList::updateMore(pc::Machine&) {
    if (!morePos_) return;
    // Works on a copy, so moreText_ keeps its original characters and an arrow vanishes once
    // nothing lies beyond. With 20 items and 12 shown from item 1, 13 <= 20 gives the down arrow.
    CountedString<CommandWindow::kHeaderLen> t = moreText_;
    if (moreUp_ >= 0 && moreUp_ < int(t.size()) && first_ > 1) t[size_t(moreUp_)] = char(kArrowUp);
    if (moreDown_ >= 0 && moreDown_ < int(t.size()) && first_ + visibleCount() <= count_)
        t[size_t(moreDown_)] = char(kArrowDown);
    setHeader(morePos_, t.view());
}

void PickList::drawContents(pc::Machine& m) {
    for (int r = 1; r <= rows(); ++r) {
        // Cells right of the last column stay blank.
        int used = columns() * cellWidth();
        fill(m, r + textRowOffset(), used + 1 + textColOffset(), width() - used, ' ', attr(m, pair::Text));
    }
    for (int i = first_; i < first_ + visibleCount(); ++i) drawItem(m, i);
    updateMore(m);
    if (vbar().on) {
        setVRange(1, std::max(1, count_));
        // The bar tracks the cursor, not the first item shown.
        vbar().pos = int16_t(current_);
    }
    CommandWindow::drawContents(m);
}

// --- moving -----------------------------------------------------------------------------
int PickList::selectableFrom(pc::Machine& m, int index, int step) {
    // Tests index itself before stepping, and returns 0 when it runs off either end. The step must
    // not be 0, or a protected item would hold the loop forever.
    ItemText t;
    for (; index >= 1 && index <= count_; index += step)
        if (!itemText(m, index, t)) return index;
    return 0;
}

void PickList::moveTo(pc::Machine& m, int index) {
    if (index < 1 || index > count_ || index == current_) return;
    int old = current_, oldFirst = first_;
    current_ = index;
    keepVisible();
    if (!shown()) return;
    // When the page shifts, its cells hold other items, so everything is redrawn; otherwise two
    // items are enough. current_ is already changed, so the old item comes out without the cursor
    // color.
    if (first_ != oldFirst) {
        drawContents(m);
        return;
    }
    drawItem(m, old);
    drawItem(m, current_);
    if (vbar().on) setVPos(m, current_);
}

bool PickList::moveBy(pc::Machine& m, int step, bool clamp) {
    if (!count_ || !step) return false;
    int target = current_ + step;
    int dir = step > 0 ? 1 : -1;
    int found = 0;
    if (target >= 1 && target <= count_) {
        // A long step repeats itself to stay in its row or column: with 3 columns, Down from 5
        // tries 8, then 11, then 14. Single steps and clamped moves try each neighbor instead.
        found = selectableFrom(m, target, std::abs(step) == 1 || clamp ? dir : step);
        // Everything from the landing place to the end was protected, so a page move settles for
        // the nearest selectable item on the way back.
        if (!found && clamp) found = selectableFrom(m, target, -dir);
    } else if (clamp) {
        // Paging past an end stops at the outermost selectable item: from 15 of 20, a step of 12
        // aims at 27 and starts looking at 20.
        found = selectableFrom(m, dir > 0 ? count_ : 1, -dir);
    } else if ((listOptions_ & popt::Wrap) && std::abs(step) == 1) {
        // Only single steps wrap. In a one-column list that includes Up and Down, whose step is
        // then 1.
        found = selectableFrom(m, dir > 0 ? 1 : count_, dir);
    }
    if (!found) return false;
    moveTo(m, found);
    return true;
}

// --- processing -------------------------------------------------------------------------
uint8_t PickList::process(pc::Machine& m) {
    // Reset so that a run ended by another command does not report an earlier choice.
    chosen_ = 0;
    ItemText t;
    if (count_ && itemText(m, current_, t)) {
        // Looks forward first, then back. If every item is protected the cursor stays, and Select
        // refuses it.
        int to = selectableFrom(m, current_, 1);
        if (!to) to = selectableFrom(m, current_, -1);
        if (to) setCurrent(to);
    }
    return CommandWindow::process(m);
}

bool PickList::handleCommand(pc::Machine& m, uint8_t c) {
    bool byColumn = listOptions_ & popt::ByColumn;
    switch (c) {
    // The step follows the fill order: row by row, Down adds a whole row of items; by column, it
    // adds 1 and Right adds a column. Returning false keeps the loop running.
    case cmd::Up: moveBy(m, byColumn ? -1 : -columns()); return false;
    case cmd::Down: moveBy(m, byColumn ? 1 : columns()); return false;
    case cmd::Left: moveBy(m, byColumn ? -rows() : -1); return false;
    case cmd::Right: moveBy(m, byColumn ? rows() : 1); return false;
    case cmd::PageUp: moveBy(m, -visibleCount(), true); return false;
    case cmd::PageDown: moveBy(m, visibleCount(), true); return false;
    case cmd::LineStart:
        if (int i = selectableFrom(m, 1, 1)) moveTo(m, i);
        return false;
    case cmd::LineEnd:
        if (int i = selectableFrom(m, count_, -1)) moveTo(m, i);
        return false;
    case cmd::Select: {
        ItemText t;
        if (!count_ || itemText(m, current_, t)) return false;
        chosen_ = current_;
        return true;
    }
    case kToggleMark:
    case kUnmark:
        if (!(listOptions_ & popt::Marks)) return false;
        // Redrawn before the cursor moves on, so the new mark shows even at the last item, where
        // moveBy may stay put. Toggling advances, so repeated presses mark a run; unmarking does
        // not.
        setMarked(current_, c == kToggleMark ? !marked(current_) : false);
        drawItem(m, current_);
        if (c == kToggleMark) moveBy(m, 1);
        return false;
    case kMarkAll:
        if (!(listOptions_ & popt::Marks)) return false;
        {
            // Marks every selectable item unless all of them are marked already.
            ItemText t;
            bool on = false;
            for (int i = 1; i <= count_ && !on; ++i) on = !itemText(m, i, t) && !marked(i);
            // Visits every item, so protected ones always end up unmarked.
            for (int i = 1; i <= count_; ++i) setMarked(i, on && !itemText(m, i, t));
            if (shown()) drawContents(m);
        }
        return false;
    default: return CommandWindow::handleCommand(m, c);
    }
}

bool PickList::mouseCommand(pc::Machine& m, uint8_t c) {
    Click k = evaluateClick(m, lastMouseRow(m), lastMouseCol(m));
    if (k.area != ClickArea::Text) return CommandWindow::mouseCommand(m, c);
    int index = itemAtCell(k.row, k.col);
    ItemText t;
    if (!index || itemText(m, index, t)) return false;
    // Must be read before moveTo, which makes the clicked item current and would turn every first
    // click into a choice.
    bool again = index == current_;
    moveTo(m, index);
    if (c == cmd::MouseSelect && (again || (listOptions_ & popt::ClickChooses))) {
        chosen_ = index;
        // Recorded as Select, so a choice by mouse looks the same as one made with Enter.
        setLastCommand(cmd::Select);
        return true;
    }
    return false;
}

bool PickList::onClick(pc::Machine& m, const Click& k, uint8_t c) {
    switch (k.area) {
    // The arrows move the cursor by one row, or one column when filling by column; the page
    // follows only when the cursor leaves it.
    case ClickArea::VArrowUp: moveBy(m, -unit()); return true;
    case ClickArea::VArrowDown: moveBy(m, unit()); return true;
    case ClickArea::VTrack:
        // The track value is an item number, matching the range given to setVRange. The search
        // runs forward only, so the cursor stays if all items from there on are protected.
        if (int i = selectableFrom(m, std::clamp(k.value, 1, std::max(1, count_)), 1)) moveTo(m, i);
        return true;
    default: return CommandWindow::onClick(m, k, c);
    }
}

}  // namespace toolkit
