// Cursor movement: none of these commands changes the text.
#include <algorithm>

#include "editor/edwin_core.h"

namespace editor {

void EdwinCore::scrollUp() {
    if (!topLine_->previous) return;
    topLine_ = topLine_->previous;
    --topLineNo_;
    cursorLine_ = cursorLine_->previous;
    redrawAll_ = 1;
}

void EdwinCore::scrollDown() {
    if (!topLine_->next) return;
    topLine_ = topLine_->next;
    ++topLineNo_;
    if (cursorLine_->next) cursorLine_ = cursorLine_->next;
    else --cursorRow_;
    redrawAll_ = 1;
}

void EdwinCore::cmdUp() {
    if (cursorRow_ == 0) {
        scrollUp();
    } else {
        cursorLine_ = cursorLine_->previous;
        --cursorRow_;
    }
}

void EdwinCore::cmdDown() {
    if (cursorRow_ >= lastRow_) {
        scrollDown();
    } else if (cursorLine_->next) {
        cursorLine_ = cursorLine_->next;
        ++cursorRow_;
    }
}

void EdwinCore::fileTop() {
    topLine_ = cursorLine_ = text_->first;
    topLineNo_ = 1;
    cursorRow_ = 0;
    cursorCol_ = 1;
    hOffset_ = 0;
    redrawAll_ = 1;
}

void EdwinCore::fileEnd() {
    int32_t n = text_->count;
    topLineNo_ = std::max<int32_t>(1, n - lastRow_);
    cursorLine_ = text_->last;
    topLine_ = cursorLine_;
    for (int32_t i = n; i > topLineNo_; --i) topLine_ = topLine_->previous;
    cursorRow_ = int16_t(n - topLineNo_);
    redrawAll_ = 1;
}

void EdwinCore::wordLeft() {
    EdLine* l = cursorLine_;
    if (col() == 1) {
        if (l->previous) {
            cmdUp();
            setCol(int(cursorLine_->length()) + 1);
        }
        return;
    }
    int len = int(l->length());
    if (col() > len + 1) {
        int c = len + 1;
        if (c < width_) {
            hOffset_ = 0;
            cursorCol_ = int16_t(c);
        } else {
            hOffset_ = int16_t(c - width_);
            cursorCol_ = width_;
        }
        redrawAll_ = 1;
    }
    int c = col();
    while (c > 1 && charKind(l->at(c - 1)) != CharKind::Word) --c;
    while (c > 1 && charKind(l->at(c - 1)) == CharKind::Word) --c;
    // Keep the view when the target column is still in it.
    if (c > hOffset_) {
        cursorCol_ = int16_t(c - hOffset_);
    } else {
        hOffset_ = int16_t(std::max(0, c - 1));
        cursorCol_ = int16_t(c - hOffset_);
        redrawAll_ = 1;
    }
}

void EdwinCore::wordRight() {
    EdLine* l = cursorLine_;
    int len = int(l->length());
    if (col() > len && l->next) {
        cmdDown();
        setCol(1);
        return;
    }
    int c = col();
    while (c <= len && !isDelimiter(l->at(c))) ++c;
    while (c <= len && isDelimiter(l->at(c))) ++c;
    moveRight(std::min(c, len + 1) - col());
}

bool EdwinCore::moveCommand(pc::Machine& m, uint8_t command) {
    switch (command) {
    case cmd::LineStart: setCol(1); break;
    case cmd::LineEnd: setCol(int(cursorLine_->length()) + 1); break;
    case cmd::Left:
        if (col() > 1 || hOffset_ > 0) {
            cursorLeft();
        } else if (testOption(opt::WrapToPrevLine)) {
            cmdUp();
            setCol(int(cursorLine_->length()) + 1);
        }
        break;
    case cmd::Right: moveRight(1); break;
    case cmd::Up: cmdUp(); break;
    case cmd::Down: cmdDown(); break;
    case cmd::ScrollUp: scrollUp(); break;
    case cmd::ScrollDown: scrollDown(); break;
    case cmd::WordLeft: wordLeft(); break;
    case cmd::WordRight: wordRight(); break;
    case cmd::PageUp:
        if (!topLine_->previous) {
            fileTop();
        } else {
            for (int i = 0; i < lastRow_ && topLine_->previous; ++i) scrollUp();
        }
        break;
    case cmd::PageDown:
        for (int i = 0; i < lastRow_; ++i) scrollDown();
        break;
    case cmd::ScreenTop:
        cursorLine_ = topLine_;
        cursorRow_ = 0;
        break;
    case cmd::ScreenBottom:
        cursorLine_ = topLine_;
        cursorRow_ = 0;
        for (int i = 0; i <= lastRow_; ++i) cmdDown();
        break;
    case cmd::FileTop: fileTop(); break;
    case cmd::FileEnd: fileEnd(); break;
    case cmd::JumpLine: {
        int32_t n = cursorLineNo();
        if (ReadNumber(m, 0, "Jump to line: ", n, 1, text_->count)) {
            int16_t cc = cursorCol_, off = hOffset_;
            placeForJump(text_->nth(n), n);
            cursorCol_ = cc;
            hOffset_ = off;
        }
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace editor
