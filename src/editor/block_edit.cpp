// Moving, deleting, re-casing and indenting the marked block.
#include "editor/block_edit.h"

#include <algorithm>
#include <cstring>

#include "editor/block.h"
#include "editor/text_util.h"

namespace editor {

// --- moving and deleting ---------------------------------------------------------------

void BlockEdits::moveBlock(EdwinCore& e, pc::Machine& m) {
    if (!e.blockReady()) return;
    EdLine *lb = e.blockBegin_.line, *le = e.blockEnd_.line, *lc = e.cursorLine_;
    int cb = e.blockBegin_.col, ce = e.blockEnd_.col, x = e.col();
    // A block within one line is cut out of its text and put in at the cursor. Block columns count
    // from 1 and the end column still belongs to the block, so `cb` 3 and `ce` 5 mean three
    // characters.
    if (lb == le) {
        if (lc == lb && x > cb && x <= ce) {  // into itself
            e.beep(m);
            return;
        }
        Counted<255> piece;
        piece = columns(lb->view(), cb, ce);
        Counted<255> rest = concat(columns(lb->view(), 1, cb - 1), columns(lb->view(), ce + 1, kMaxLine));
        // The target column counts in the line without the block: with `cb` 3, `ce` 5 and the
        // cursor at 8 on the same line, the piece goes in at column 5.
        int xc = (lc == lb && x > ce) ? x - (ce - cb + 1) : x;
        Counted<255> target;
        target = lc == lb ? rest.view() : lc->view();
        // A cursor beyond the end of the text is reached by filling up with spaces, and these
        // count towards the 255 limit below.
        Counted<255> head = padded(target, xc - 1);
        std::string_view tail = columns(target, xc, kMaxLine);
        if (head.len + piece.len + tail.size() > kMaxLine) {
            e.tooLong(m);
            return;
        }
        // The growing line is stored first, since that is the step that can be refused; until it
        // succeeds the old line still holds the block.
        if (!e.storeText(m, lc, concat(head, piece, tail))) return;
        if (lc != lb) e.store().setText(lb, rest);
        // The removal is applied to the markers before the insertion, because `xc` is a column of
        // the line as it stands after the removal.
        e.shiftMarkers(lb, cb, -(ce - cb + 1));
        e.shiftMarkers(lc, xc, int(piece.len));
        e.blockBegin_ = Anchor{lc, int16_t(xc)};
        e.blockEnd_ = Anchor{lc, int16_t(xc + int(piece.len) - 1)};
        if (e.workOutBlock()) e.options_ |= opt::BlockShown;
        e.reflagBlock();
        if (xc != x) e.setCol(xc);
        e.modified();
        e.redrawAll_ = 1;
        return;
    }
    // With several lines, the begin line is inside from `cb` on, the end line up to `ce`, and the
    // lines between them wholly. The cursor must be outside, as the text is split there.
    bool inside = lc == lb ? x >= cb : lc == le ? x <= ce : false;
    for (EdLine* l = lb->next; !inside && l != le; l = l->next) inside = l == lc;
    if (inside) {
        e.beep(m);
        return;
    }
    Counted<255> bText, eText;
    bText = lb->view();
    eText = le->view();
    // The cursor line is split at `xc`: its head takes `first`, the middle lines follow, and a new
    // line takes `last` and the tail. With the cursor before XY in "abXY", a block from "34" in
    // "1234" to "56" in "5678" gives "ab34" and "56XY", leaving "12" and "78".
    std::string_view first = columns(bText, cb, kMaxLine);
    std::string_view last = columns(eText, 1, ce);
    Counted<255> bRest, eRest, cNow;
    bRest = columns(bText, 1, cb - 1);
    eRest = columns(eText, ce + 1, kMaxLine);
    int xc = x;
    if (lc == lb) cNow = bRest.view();
    else if (lc == le) cNow = eRest.view(), xc = x - ce;
    else cNow = lc->view();
    Counted<255> head = padded(cNow, xc - 1);
    std::string_view tail = columns(cNow, xc, kMaxLine);
    if (head.len + first.size() > kMaxLine || last.size() + tail.size() > kMaxLine) {
        e.tooLong(m);
        return;
    }
    // The extra line is obtained before anything changes, so a shortage here leaves text, markers
    // and block as they were.
    EdLine* nl = e.store().create(concat(last, tail));
    if (!nl) {
        e.outOfMemory(m);
        return;
    }
    // Where each marker's character goes.
    Anchor moved[kMarkers];
    // Marker columns count from 0, hence `p`. With `cb` 3, `xc` 7 and a marker at `p` 5, the new
    // `col` is 8, which is column 9. The sums need the old columns, and the results wait in
    // `moved` so that a refused store leaves the markers alone. Markers on middle lines need no
    // change, as those line records move themselves.
    int lastLen = int(last.size());
    for (int n = 0; n < kMarkers; ++n) {
        Anchor a = e.markers_[n];
        int p = a.col + 1;
        if (a.line == lb && p >= cb) a = Anchor{lc, int16_t(xc + p - cb - 1)};
        else if (a.line == le && p <= ce) a = Anchor{nl, int16_t(p - 1)};
        else if (a.line == le && lc == le && p - ce >= xc) a = Anchor{nl, int16_t(lastLen + p - ce - xc)};
        else if (a.line == le) a = Anchor{le, int16_t(p - ce - 1)};
        else if (a.line == lc && p >= x) a = Anchor{nl, int16_t(lastLen + p - x)};
        moved[n] = a;
    }
    if (!e.storeText(m, lc, concat(head, first))) {
        // `nl` is not in the list yet, so destroying it is enough to undo the work.
        e.store().destroy(nl);
        return;
    }
    // When the cursor is on the begin or end line, that line's new text was already built from its
    // rest and must not be overwritten here.
    if (lb != lc) e.store().setText(lb, bRest);
    if (le != lc) e.store().setText(le, eRest);
    EdLine* after = lc;
    for (EdLine* l = lb->next; l != le;) {
        // `unlink` clears the links of `l`, so its successor is fetched first. Relinking the
        // records avoids copying text and takes no heap.
        EdLine* next = l->next;
        e.text_->unlink(l);
        e.text_->insertAfter(after, l);
        after = l;
        l = next;
    }
    e.text_->insertAfter(after, nl);
    std::copy(moved, moved + kMarkers, e.markers_);
    e.blockBegin_ = Anchor{lc, int16_t(xc)};
    e.blockEnd_ = Anchor{nl, int16_t(lastLen)};
    // An emptied begin line goes, unless it is the cursor line, which now holds the start of the
    // block. An emptied end line stays.
    if (lb != lc && lb->length() == 0) e.removeLine(lb);
    if (e.workOutBlock()) e.options_ |= opt::BlockShown;
    e.reflagBlock();
    e.cursorLine_ = lc;
    if (xc != x) e.setCol(xc);
    // Relinking may have changed the cursor line's number, so it is counted afresh while the
    // screen row is kept.
    e.realign(e.text_->indexOf(lc), e.cursorRow_);
    e.modified();
}

void BlockEdits::deleteBlock(EdwinCore& e, pc::Machine& m) {
    if (!e.blockReady()) {
        e.reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    EdLine *lb = e.blockBegin_.line, *le = e.blockEnd_.line;
    int cb = e.blockBegin_.col, ce = e.blockEnd_.col;
    if (lb == le) {
        e.storeText(m, lb, concat(columns(lb->view(), 1, cb - 1), columns(lb->view(), ce + 1, kMaxLine)));
        e.shiftMarkers(lb, cb, -(ce - cb + 1));
        if (e.cursorLine_ == lb) e.setCol(cb);
    } else {
        // Line numbers are taken while the block is still there; the new window and cursor
        // positions are worked out from them after the lines have gone.
        int32_t bNo = e.text_->indexOf(lb), eNo = bNo;
        for (EdLine* l = lb; l != le; l = l->next) ++eNo;
        int32_t curNo = e.cursorLineNo(), topNo = e.topLineNo_;
        Counted<255> bRest, eRest;
        bRest = columns(lb->view(), 1, cb - 1);
        eRest = columns(le->view(), ce + 1, kMaxLine);
        // What is left of the begin and end lines becomes one line if it fits: 200 and 55
        // characters join, 200 and 56 stay two lines.
        bool joined = bRest.len + eRest.len <= kMaxLine;
        int base = int(bRest.len) + 1;  // where the end line's rest starts after the join
        // Markers in the deleted parts of the two lines go to where the cut was, those behind the
        // block follow their character. With 4 characters left in front, `base` is 5; for `ce` 3 a
        // marker at `p` 6 gets `col` 6, the third character of the end line's rest.
        for (auto& mk : e.markers_) {
            int p = mk.col + 1;
            if (mk.line == lb && p >= cb) mk = Anchor{lb, int16_t(base - 1)};
            else if (mk.line == le && p <= ce) mk = joined ? Anchor{lb, int16_t(base - 1)} : Anchor{le, 0};
            else if (mk.line == le)
                mk = joined ? Anchor{lb, int16_t(base + p - ce - 2)} : Anchor{le, int16_t(p - ce - 1)};
        }
        // The joined text can be longer than the begin line was, so memory may be refused. The two
        // rests are then stored separately.
        if (joined && !e.store().setText(lb, concat(bRest, eRest))) joined = false;
        if (!joined) {
            e.store().setText(lb, bRest);
            e.store().setText(le, eRest);
            // The markers were placed for a joined line; those now beyond the begin line's rest
            // are pulled back to just after it.
            for (auto& mk : e.markers_)
                if (mk.line == lb && mk.col + 1 > base) mk.col = int16_t(base - 1);
        }
        // The anchors are dropped before the lines they refer to can be removed.
        e.blockBegin_ = e.blockEnd_ = Anchor{};
        for (EdLine* l = lb->next; l != le;) {
            EdLine* next = l->next;
            e.removeLine(l);
            l = next;
        }
        if (joined) e.removeLine(le);
        int32_t removed = eNo - bNo - (joined ? 0 : 1);
        // A window top above the block stays, one within it goes to the begin line, and one from
        // the end line on moves up by the lines removed: with four gone, 20 becomes 16.
        int32_t newTop = topNo < bNo ? topNo : topNo < eNo ? bNo : topNo - removed;
        int32_t newCur = curNo;
        int c = e.col();
        if (curNo >= bNo && curNo < eNo) newCur = bNo, c = cb;
        else if (curNo >= eNo) newCur = curNo - removed;
        e.realign(newCur, int(newCur - newTop));
        if (c != e.col()) e.setCol(c);
    }
    e.clearBlock(false);
    e.modified();
}

// --- case and indentation --------------------------------------------------------------

void BlockEdits::changeCase(EdwinCore& e, pc::Machine& m, uint8_t command) {
    auto conv = [command](uint8_t c) -> uint8_t {
        // Spaces and control characters pass through unchanged.
        if (c < '!') return c;
        if (command == cmd::UpperBlock) return upCase(c);
        if (command == cmd::LowerBlock) return lowCase(c);
        return upCase(c) == c ? lowCase(c) : upCase(c);
    };
    if (e.blockReady() && e.cursorLine_->inBlock()) {
        for (EdLine* l = e.blockBegin_.line; l; l = l->next) {
            // Only the first and last lines are limited by the block's columns. An end column of 0
            // leaves the last line untouched, because the loop below does not run.
            int from = l == e.blockBegin_.line ? e.blockBegin_.col : 1;
            int to = l == e.blockEnd_.line ? e.blockEnd_.col : kMaxLine;
            Counted<255> t;
            t = l->view();
            for (int c = std::max(from, 1); c <= std::min<int>(to, t.len); ++c)
                t.chars[c - 1] = char(conv(uint8_t(t.chars[c - 1])));
            // The length does not grow, so `setText` needs no further granules for the line.
            e.store().setText(l, t);
            if (l == e.blockEnd_.line) break;
        }
        e.redrawAll_ = 1;
        e.modified();
        return;
    }
    int x = e.col();
    // Past the end of the text there is no character to change.
    if (x > int(e.lineBuf_.len)) return;
    e.lineBuf_.chars[x - 1] = char(conv(uint8_t(e.lineBuf_.chars[x - 1])));
    if (e.storeLine(m)) e.modified();
}

void BlockEdits::indentBlock(EdwinCore& e, pc::Machine& m, bool indent) {
    if (!e.blockReady()) {
        e.reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    if (!e.cursorLine_->inBlock() || e.blockBegin_.line == e.blockEnd_.line) return;
    int n = e.shared_->blockIndent;
    EdLine *lb = e.blockBegin_.line, *le = e.blockEnd_.line;
    if (indent) {
        // This first pass only checks, so a line that would become too long or a lack of memory is
        // found before any line is altered.
        uint32_t growth = 0;
        for (EdLine* l = lb;; l = l->next) {
            unsigned len = l->length();
            // Empty lines get no spaces, nor does an end line with end column 0, nor a begin line
            // whose text stops before the block.
            bool grows = len > 0 && (l != le || e.blockEnd_.col > 0) && (l != lb || e.blockBegin_.col <= int(len));
            if (grows) {
                if (len + n > kMaxLine) {
                    e.tooLong(m);
                    return;
                }
                // Only new granules cost heap: a line of 6 characters indented by 2 goes from one
                // granule to two, 8 bytes more.
                growth += (granulesFor(len + n) - granulesFor(len)) * 8u;
            }
            if (l == le) break;
        }
        if (e.freeHeap() < growth + kReserve) {
            e.reportError(m, err::Memory, kNoRoomBlock);
            return;
        }
    }
    Counted<255> spaces;
    std::memset(spaces.chars, ' ', size_t(n));
    spaces.len = uint8_t(n);
    for (EdLine* l = lb;; l = l->next) {
        std::string_view t = l->view();
        if (!t.empty()) {
            // On the begin line the text in front of the block keeps its place.
            int at = l == lb ? e.blockBegin_.col : 1;  // where spaces go in or characters come out
            Counted<255> fresh;
            bool change = true;
            if (indent) {
                change = (l != le || e.blockEnd_.col > 0) && (l != lb || at <= int(t.size()));
                fresh = concat(columns(t, 1, at - 1), spaces, columns(t, at, kMaxLine));
            } else {
                fresh = concat(columns(t, 1, at - 1), columns(t, at + n, kMaxLine));
            }
            if (change) {
                // The real difference is used because a short line loses less than `n`: 3
                // characters unindented by 4 from column 1 give -3.
                int delta = int(fresh.len) - int(t.size());
                if (!e.storeText(m, l, fresh)) return;
                e.shiftMarkers(l, l == lb ? at : (indent ? 0 : 1), delta);
            }
        }
        if (l == lb && !t.empty()) {
            // A block starting in column 1 keeps that start, so the new spaces belong to it; a
            // later start moves right with its character.
            if (indent && e.blockBegin_.col > 1) e.blockBegin_.col = int16_t(e.blockBegin_.col + n);
            if (!indent) e.blockBegin_.col = int16_t(std::max(1, e.blockBegin_.col - n));
        } else if (l == le && !t.empty()) {
            // End column 0 means that nothing of this line is in the block, and indenting keeps it
            // so.
            if (indent && e.blockEnd_.col > 0) e.blockEnd_.col = int16_t(e.blockEnd_.col + n);
            if (!indent) e.blockEnd_.col = int16_t(std::max(0, e.blockEnd_.col - n));
        }
        if (l == le) break;
    }
    if (indent) e.moveRight(n);
    else
        for (int i = 0; i < n; ++i) e.cursorLeft();
    e.workOutBlock();
    e.reflagBlock();
    e.modified();
    e.redrawAll_ = 1;
}

}  // namespace editor
