// Cursor movement: none of these commands changes the text.
#include "editor/move.h"

#include <algorithm>

namespace editor {

// Moves the cursor and the view through the linked lines of the text, with `command` choosing the
// movement for a command code. The position is kept twice: `topLine_` with `topLineNo_` fixes the
// view, and `cursorLine_` has to stay exactly `cursorRow_` lines below it, so the pointer and the
// number of each pair change together. Single steps go through `cmdUp` and `cmdDown`, which fall
// back on the scroll methods at the edges of the view, and paging repeats those scrolls. A change
// of the view sets `redrawAll_`, while a cursor step inside it does not.
void MoveCommands::scrollUp(EdwinCore& e) {
    if (!e.topLine_->previous) return;
    e.topLine_ = e.topLine_->previous;
    --e.topLineNo_;
    // Cannot become null: the cursor line is at or below the old top line, which had a
    // predecessor.
    e.cursorLine_ = e.cursorLine_->previous;
    e.redrawAll_ = 1;
}

void MoveCommands::scrollDown(EdwinCore& e) {
    if (!e.topLine_->next) return;
    e.topLine_ = e.topLine_->next;
    ++e.topLineNo_;
    // With the cursor already on the last line, it stays on that line and its row drops by one
    // instead, because the view moved under it.
    if (e.cursorLine_->next) e.cursorLine_ = e.cursorLine_->next;
    else --e.cursorRow_;
    e.redrawAll_ = 1;
}

void MoveCommands::cmdUp(EdwinCore& e) {
    if (e.cursorRow_ == 0) {
        scrollUp(e);
    } else {
        e.cursorLine_ = e.cursorLine_->previous;
        --e.cursorRow_;
    }
}

void MoveCommands::cmdDown(EdwinCore& e) {
    if (e.cursorRow_ >= e.lastRow_) {
        scrollDown(e);
    } else if (e.cursorLine_->next) {
        e.cursorLine_ = e.cursorLine_->next;
        ++e.cursorRow_;
    }
}

void MoveCommands::fileTop(EdwinCore& e) {
    e.topLine_ = e.cursorLine_ = e.text_->first;
    e.topLineNo_ = 1;
    e.cursorRow_ = 0;
    e.cursorCol_ = 1;
    e.hOffset_ = 0;
    e.redrawAll_ = 1;
}

void MoveCommands::fileEnd(EdwinCore& e) {
    int32_t n = e.text_->count;
    e.topLineNo_ = std::max<int32_t>(1, n - e.lastRow_);
    e.cursorLine_ = e.text_->last;
    e.topLine_ = e.cursorLine_;
    for (int32_t i = n; i > e.topLineNo_; --i) e.topLine_ = e.topLine_->previous;
    e.cursorRow_ = int16_t(n - e.topLineNo_);
    e.redrawAll_ = 1;
}

void MoveCommands::wordLeft(EdwinCore& e) {
    EdLine* l = e.cursorLine_;
    if (e.col() == 1) {
        if (l->previous) {
            cmdUp(e);
            e.setCol(int(e.cursorLine_->length()) + 1);
        }
        return;
    }
    int len = int(l->length());
    // The cursor may stand beyond the end of the text, so it is first brought back to just after
    // the last character; `at` is then asked only for columns within the line.
    if (e.col() > len + 1) {
        int c = len + 1;
        if (c < e.width_) {
            e.hOffset_ = 0;
            e.cursorCol_ = int16_t(c);
        } else {
            // Scrolls just far enough to show the column at the right edge: column 100 in a width
            // of 80 gives offset 20 and cursor column 80.
            e.hOffset_ = int16_t(c - e.width_);
            e.cursorCol_ = e.width_;
        }
        e.redrawAll_ = 1;
    }
    int c = e.col();
    while (c > 1 && charKind(l->at(c - 1)) != CharKind::Word) --c;
    while (c > 1 && charKind(l->at(c - 1)) == CharKind::Word) --c;
    // Keep the view when the target column is still in it.
    if (c > e.hOffset_) {
        e.cursorCol_ = int16_t(c - e.hOffset_);
    } else {
        e.hOffset_ = int16_t(std::max(0, c - 1));
        e.cursorCol_ = int16_t(c - e.hOffset_);
        e.redrawAll_ = 1;
    }
}

void MoveCommands::wordRight(EdwinCore& e) {
    EdLine* l = e.cursorLine_;
    int len = int(l->length());
    if (e.col() > len && l->next) {
        cmdDown(e);
        e.setCol(1);
        return;
    }
    int c = e.col();
    while (c <= len && !isDelimiter(l->at(c))) ++c;
    while (c <= len && isDelimiter(l->at(c))) ++c;
    e.moveRight(std::min(c, len + 1) - e.col());
}

bool MoveCommands::command(EdwinCore& e, pc::Machine& m, uint8_t c) {
    switch (c) {
    case cmd::LineStart: e.setCol(1); break;
    case cmd::LineEnd: e.setCol(int(e.cursorLine_->length()) + 1); break;
    case cmd::Left:
        if (e.col() > 1 || e.hOffset_ > 0) {
            e.cursorLeft();
        } else if (e.testOption(opt::WrapToPrevLine)) {
            cmdUp(e);
            e.setCol(int(e.cursorLine_->length()) + 1);
        }
        break;
    case cmd::Right: e.moveRight(1); break;
    case cmd::Up: cmdUp(e); break;
    case cmd::Down: cmdDown(e); break;
    case cmd::ScrollUp: scrollUp(e); break;
    case cmd::ScrollDown: scrollDown(e); break;
    case cmd::WordLeft: wordLeft(e); break;
    case cmd::WordRight: wordRight(e); break;
    case cmd::PageUp:
        if (!e.topLine_->previous) {
            fileTop(e);
        } else {
            // Moves `lastRow_` lines, one less than the rows in view, so one old line stays
            // visible.
            for (int i = 0; i < e.lastRow_ && e.topLine_->previous; ++i) scrollUp(e);
        }
        break;
    case cmd::PageDown:
        for (int i = 0; i < e.lastRow_; ++i) scrollDown(e);
        break;
    case cmd::ScreenTop:
        e.cursorLine_ = e.topLine_;
        e.cursorRow_ = 0;
        break;
    case cmd::ScreenBottom:
        e.cursorLine_ = e.topLine_;
        e.cursorRow_ = 0;
        for (int i = 0; i <= e.lastRow_; ++i) cmdDown(e);
        break;
    case cmd::FileTop: fileTop(e); break;
    case cmd::FileEnd: fileEnd(e); break;
    case cmd::JumpLine: {
        int32_t n = e.cursorLineNo();
        if (e.ReadNumber(m, 0, "Jump to line: ", n, 1, e.text_->count)) {
            // The column and the horizontal offset are put back after the jump, so only the line
            // changes.
            int16_t cc = e.cursorCol_, off = e.hOffset_;
            e.placeForJump(e.text_->nth(n), n);
            e.cursorCol_ = cc;
            e.hOffset_ = off;
        }
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace editor
