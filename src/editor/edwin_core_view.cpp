// The view: drawing rows, updating the window, cursor placement and the mouse.
#include "editor/edwin_core.h"

#include <algorithm>
#include <cstring>

#include "editor/move.h"

namespace editor {

// The whole line is built in text columns first, each layer painting over the one before: base
// colour, block, markers, match. Then the part from hOffset_ on is copied out. A null line gives a
// blank row.
void EdwinCore::drawRow(pc::Machine& m, int row, EdLine* l) {
    uint8_t ch[kMaxLine + 1], at[kMaxLine + 1];
    bool highlight = l && l == cursorLine_ && testOption(opt::HighlightCursorLine);
    uint8_t base = attribute(m, highlight ? colours_.highlight : colours_.text);
    std::memset(ch, ' ', sizeof ch);
    std::memset(at, base, sizeof at);
    if (l) {
        std::memcpy(ch, l->chars(), l->length());
        if (l->inBlock() && testOption(opt::BlockShown) && testOption(opt::BlockValid)) {
            uint8_t blk = attribute(m, colours_.block);
            // Block columns count from 1 and both ends are included: from 5 to 8 on one line
            // colours at[4] to at[7]. A line between the two ends is coloured over its full width.
            int from = 1, to = kMaxLine;
            if (l == blockBegin_.line) {
                from = blockBegin_.col;
                if (l == blockEnd_.line) to = blockEnd_.col;
            } else if (l == blockEnd_.line) {
                to = blockEnd_.col;
            }
            for (int c = std::max(from, 1); c <= std::min(to, int(kMaxLine)); ++c) at[c - 1] = blk;
        }
        if (testOption(opt::MarkersShown)) {
            uint8_t mk = attribute(m, colours_.marker);
            for (int n = 0; n < kMarkers; ++n) {
                const Anchor& k = markers_[n];
                if (k.line != l || k.col < 1 || k.col > int(kMaxLine)) continue;
                // The digit covers the character on the screen only; the line itself is not
                // changed. Marker 3 at column 10 puts '3' in ch[9].
                ch[k.col - 1] = uint8_t('0' + n);
                at[k.col - 1] = mk;
            }
        }
        if (l == lastFound_ && testOption(opt::Searching) && testOption(opt::MatchShown)) {
            uint8_t mk = attribute(m, colours_.marker);
            // The last matched column: a match at column 5 of 3 characters ends at 7 and colours
            // at[4] to at[6].
            int end = std::min<int>(matchCol_ + searchStr_.len - 1, kMaxLine);
            for (int c = std::max<int>(matchCol_, 1); c <= end; ++c) at[c - 1] = mk;
        }
    }
    uint8_t outCh[kMaxLine + 1], outAt[kMaxLine + 1];
    uint8_t ctl = attribute(m, colours_.control);
    bool controls = testOption(opt::ShowControls);
    // width_ must not exceed kMaxLine + 1, the size of the output arrays. Positions past the
    // longest possible line come out as blanks.
    for (int i = 0; i < width_; ++i) {
        int src = hOffset_ + i;
        uint8_t c = src < int(kMaxLine) ? ch[src] : ' ';
        uint8_t a = src < int(kMaxLine) ? at[src] : base;
        if (controls && c < 32) {
            c = uint8_t(c + 64);
            a = ctl;
        }
        outCh[i] = c;
        outAt[i] = a;
    }
    putRow(m, row, outCh, outAt);
}

void EdwinCore::updateView(pc::Machine& m) {
    // The cursor's row is drawn first and on every call, so typing shows at once even when the
    // rest of a redraw is put off.
    drawRow(m, cursorRow_, cursorLine_);
    if (redrawAll_) {
        bool done = true;
        EdLine* l = topLine_;
        // Once the text runs out the walk goes on with null, which blanks the rows below the last
        // line.
        for (int r = 0; r <= lastRow_; ++r, l = l ? l->next.get() : nullptr) {
            if (r == cursorRow_) continue;
            // A waiting key breaks off the redraw. redrawAll_ then stays set, and the next call
            // starts again from the top row.
            if (keyWaiting(m)) {
                done = false;
                break;
            }
            drawRow(m, r, l);
        }
        if (done) redrawAll_ = 0;
    } else if (testOption(opt::HighlightCursorLine)) {
        // Takes the highlight off a neighbouring row that the cursor has just left.
        if (cursorRow_ > 0) drawRow(m, cursorRow_ - 1, cursorLine_->previous);
        if (cursorRow_ < lastRow_) drawRow(m, cursorRow_ + 1, cursorLine_->next);
    }
    if (text_->count != scrollBarCount_) {
        setScrollRanges(m, kMaxCursorCol - width_, text_->count);
        scrollBarCount_ = text_->count;
    }
    setScrollPositions(m, hOffset_, cursorLineNo());
    placeCursor(m, cursorRow_, cursorCol_, testOption(opt::InsertMode));
    if (postRedraw_) postRedraw_(m, *this);
}

// --- cursor placement ------------------------------------------------------------------

void EdwinCore::moveRight(int n) {
    int target = std::min(kMaxCursorCol, col() + std::max(n, 0));
    int steps = target - col();
    if (steps <= 0) return;
    // The cursor goes to the right edge first and the remaining steps scroll. With width_ 78,
    // cursorCol_ 70 and 12 steps, room is 8, so the cursor stops at 78 and hOffset_ grows by 4.
    int room = width_ - cursorCol_;
    if (steps <= room) {
        cursorCol_ = int16_t(cursorCol_ + steps);
    } else {
        cursorCol_ = width_;
        hOffset_ = int16_t(hOffset_ + steps - room);
        redrawAll_ = 1;
    }
}

// Starts again from the left margin, so the view is scrolled no further than the column needs.
// With width_ 78, column 100 gives cursorCol_ 78 and hOffset_ 22. A column below 1 ends up as 1.
void EdwinCore::setCol(int abs) {
    int16_t oldOffset = hOffset_;
    cursorCol_ = 1;
    hOffset_ = 0;
    moveRight(abs - 1);
    // moveRight() asks for a redraw only when it scrolls; this also catches a return to offset 0.
    if (hOffset_ != oldOffset) redrawAll_ = 1;
}

void EdwinCore::cursorLeft() {
    if (cursorCol_ >= 2) {
        --cursorCol_;
    } else if (hOffset_ > 0) {
        --hOffset_;
        redrawAll_ = 1;
    }
}

void EdwinCore::placeForJump(EdLine* l, int32_t lineNo) {
    topLine_ = cursorLine_ = l;
    topLineNo_ = lineNo;
    cursorRow_ = 0;
    while (cursorRow_ < viewHeight() / 2 && topLine_->previous) {
        topLine_ = topLine_->previous;
        --topLineNo_;
        ++cursorRow_;
    }
    redrawAll_ = 1;
}

void EdwinCore::gotoLine(int32_t lineNo, int column) {
    lineNo = std::clamp<int32_t>(lineNo, 1, text_->count);
    placeForJump(text_->nth(lineNo), lineNo);
    setCol(column);
}

void EdwinCore::realign(int32_t cursorNo, int row) {
    cursorNo = std::clamp<int32_t>(cursorNo, 1, text_->count);
    row = std::clamp<int>(row, 0, lastRow_);
    row = int(std::min<int32_t>(row, cursorNo - 1));
    cursorLine_ = text_->nth(cursorNo);
    topLineNo_ = cursorNo - row;
    topLine_ = cursorLine_;
    for (int i = 0; i < row; ++i) topLine_ = topLine_->previous;
    cursorRow_ = int16_t(row);
    redrawAll_ = 1;
}

void EdwinCore::keepCursorVisible() {
    if (cursorRow_ >= 0 && cursorRow_ <= lastRow_) return;
    // The cursor line is known: the top line is found from it, without counting from an end.
    int32_t no = topLineNo_ + cursorRow_;
    int row = int(std::min<int32_t>(cursorRow_ > lastRow_ ? lastRow_ : 0, no - 1));
    topLine_ = cursorLine_;
    for (int i = 0; i < row; ++i) topLine_ = topLine_->previous;
    topLineNo_ = no - row;
    cursorRow_ = int16_t(row);
    redrawAll_ = 1;
}

// --- the mouse -------------------------------------------------------------------------

void EdwinCore::mouseSelect(pc::Machine&, const MouseHit& hit) {
    int page = testOption(opt::ScrollArrowPage) ? lastRow_ : 1;
    switch (hit.kind) {
    case MouseHit::Text: {
        int row = std::clamp(hit.row, 0, int(lastRow_));
        EdLine* l = topLine_;
        int r = 0;
        // Stops at the last line, so a click below the end of the text selects that line.
        while (r < row && l->next) {
            l = l->next;
            ++r;
        }
        cursorLine_ = l;
        cursorRow_ = int16_t(r);
        cursorCol_ = int16_t(std::clamp(hit.col, 1, int(width_)));
        break;
    }
    case MouseHit::ArrowUp:
        // With the first line already on top there is nothing left to scroll, so the arrow moves
        // the cursor to the top instead.
        if (!testOption(opt::ScrollArrowPage) && !topLine_->previous && cursorRow_ > 0) {
            MoveCommands::fileTop(*this);
            break;
        }
        for (int i = 0; i < page; ++i) MoveCommands::scrollUp(*this);
        break;
    case MouseHit::ArrowDown:
        for (int i = 0; i < page; ++i) MoveCommands::scrollDown(*this);
        break;
    case MouseHit::ArrowLeft:
        if (hOffset_ > 0) --hOffset_;
        redrawAll_ = 1;
        break;
    case MouseHit::ArrowRight:
        // At this limit the right edge of the window shows column kMaxLine.
        if (hOffset_ < int(kMaxLine) - width_) ++hOffset_;
        redrawAll_ = 1;
        break;
    case MouseHit::VTrack:
        // The value is a line number. Those at either end go through the file top and end
        // commands; one between is centred, and the column is kept.
        if (hit.value < 2) {
            MoveCommands::fileTop(*this);
        } else if (hit.value >= text_->count) {
            MoveCommands::fileEnd(*this);
        } else {
            placeForJump(text_->nth(hit.value), hit.value);
        }
        break;
    case MouseHit::HTrack:
        // Only the offset changes: cursorCol_ keeps its place in the window, so the cursor's text
        // column moves along with the view.
        hOffset_ = int16_t(std::clamp<int32_t>(hit.value, 0, int(kMaxLine) - width_));
        redrawAll_ = 1;
        break;
    default: break;
    }
}

}  // namespace editor
