// Moving, deleting, re-casing and indenting the marked block.
#include <algorithm>
#include <cstring>

#include "editor/edwin_core.h"
#include "editor/text_util.h"

namespace editor {

namespace {
constexpr const char* kNoBlock = "No block defined";
constexpr const char* kNoRoomBlock = "Insuffecient memory for block operation";
}  // namespace

// --- moving and deleting ---------------------------------------------------------------

void EdwinCore::moveBlock(pc::Machine& m) {
    if (!blockReady()) return;
    EdLine *lb = blockBegin_.line, *le = blockEnd_.line, *lc = cursorLine_;
    int cb = blockBegin_.col, ce = blockEnd_.col, x = col();
    if (lb == le) {
        if (lc == lb && x > cb && x <= ce) {  // into itself
            beep(m);
            return;
        }
        Counted<255> piece;
        piece = columns(lb->view(), cb, ce);
        Counted<255> rest = concat(columns(lb->view(), 1, cb - 1), columns(lb->view(), ce + 1, kMaxLine));
        int xc = (lc == lb && x > ce) ? x - (ce - cb + 1) : x;
        Counted<255> target;
        target = lc == lb ? rest.view() : lc->view();
        Counted<255> head = padded(target, xc - 1);
        std::string_view tail = columns(target, xc, kMaxLine);
        if (head.len + piece.len + tail.size() > kMaxLine) {
            tooLong(m);
            return;
        }
        if (!storeText(m, lc, concat(head, piece, tail))) return;
        if (lc != lb) store().setText(lb, rest);
        shiftMarkers(lb, cb, -(ce - cb + 1));
        shiftMarkers(lc, xc, int(piece.len));
        blockBegin_ = Anchor{lc, int16_t(xc)};
        blockEnd_ = Anchor{lc, int16_t(xc + int(piece.len) - 1)};
        if (workOutBlock()) options_ |= opt::BlockShown;
        reflagBlock();
        if (xc != x) setCol(xc);
        modified();
        redrawAll_ = 1;
        return;
    }
    bool inside = lc == lb ? x >= cb : lc == le ? x <= ce : false;
    for (EdLine* l = lb->next; !inside && l != le; l = l->next) inside = l == lc;
    if (inside) {
        beep(m);
        return;
    }
    Counted<255> bText, eText;
    bText = lb->view();
    eText = le->view();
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
        tooLong(m);
        return;
    }
    EdLine* nl = store().create(concat(last, tail));
    if (!nl) {
        outOfMemory(m);
        return;
    }
    // Where each marker's character goes.
    Anchor moved[kMarkers];
    int lastLen = int(last.size());
    for (int n = 0; n < kMarkers; ++n) {
        Anchor a = markers_[n];
        int p = a.col + 1;
        if (a.line == lb && p >= cb) a = Anchor{lc, int16_t(xc + p - cb - 1)};
        else if (a.line == le && p <= ce) a = Anchor{nl, int16_t(p - 1)};
        else if (a.line == le && lc == le && p - ce >= xc) a = Anchor{nl, int16_t(lastLen + p - ce - xc)};
        else if (a.line == le) a = Anchor{le, int16_t(p - ce - 1)};
        else if (a.line == lc && p >= x) a = Anchor{nl, int16_t(lastLen + p - x)};
        moved[n] = a;
    }
    if (!storeText(m, lc, concat(head, first))) {
        store().destroy(nl);
        return;
    }
    if (lb != lc) store().setText(lb, bRest);
    if (le != lc) store().setText(le, eRest);
    EdLine* after = lc;
    for (EdLine* l = lb->next; l != le;) {
        EdLine* next = l->next;
        text_->unlink(l);
        text_->insertAfter(after, l);
        after = l;
        l = next;
    }
    text_->insertAfter(after, nl);
    std::copy(moved, moved + kMarkers, markers_);
    blockBegin_ = Anchor{lc, int16_t(xc)};
    blockEnd_ = Anchor{nl, int16_t(lastLen)};
    if (lb != lc && lb->length() == 0) removeLine(lb);
    if (workOutBlock()) options_ |= opt::BlockShown;
    reflagBlock();
    cursorLine_ = lc;
    if (xc != x) setCol(xc);
    realign(text_->indexOf(lc), cursorRow_);
    modified();
}

void EdwinCore::deleteBlock(pc::Machine& m) {
    if (!blockReady()) {
        reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    EdLine *lb = blockBegin_.line, *le = blockEnd_.line;
    int cb = blockBegin_.col, ce = blockEnd_.col;
    if (lb == le) {
        storeText(m, lb, concat(columns(lb->view(), 1, cb - 1), columns(lb->view(), ce + 1, kMaxLine)));
        shiftMarkers(lb, cb, -(ce - cb + 1));
        if (cursorLine_ == lb) setCol(cb);
    } else {
        int32_t bNo = text_->indexOf(lb), eNo = bNo;
        for (EdLine* l = lb; l != le; l = l->next) ++eNo;
        int32_t curNo = cursorLineNo(), topNo = topLineNo_;
        Counted<255> bRest, eRest;
        bRest = columns(lb->view(), 1, cb - 1);
        eRest = columns(le->view(), ce + 1, kMaxLine);
        bool joined = bRest.len + eRest.len <= kMaxLine;
        int base = int(bRest.len) + 1;  // where the end line's rest starts after the join
        for (auto& mk : markers_) {
            int p = mk.col + 1;
            if (mk.line == lb && p >= cb) mk = Anchor{lb, int16_t(base - 1)};
            else if (mk.line == le && p <= ce) mk = joined ? Anchor{lb, int16_t(base - 1)} : Anchor{le, 0};
            else if (mk.line == le)
                mk = joined ? Anchor{lb, int16_t(base + p - ce - 2)} : Anchor{le, int16_t(p - ce - 1)};
        }
        if (joined && !store().setText(lb, concat(bRest, eRest))) joined = false;
        if (!joined) {
            store().setText(lb, bRest);
            store().setText(le, eRest);
            for (auto& mk : markers_)
                if (mk.line == lb && mk.col + 1 > base) mk.col = int16_t(base - 1);
        }
        blockBegin_ = blockEnd_ = Anchor{};
        for (EdLine* l = lb->next; l != le;) {
            EdLine* next = l->next;
            removeLine(l);
            l = next;
        }
        if (joined) removeLine(le);
        int32_t removed = eNo - bNo - (joined ? 0 : 1);
        int32_t newTop = topNo < bNo ? topNo : topNo < eNo ? bNo : topNo - removed;
        int32_t newCur = curNo;
        int c = col();
        if (curNo >= bNo && curNo < eNo) newCur = bNo, c = cb;
        else if (curNo >= eNo) newCur = curNo - removed;
        realign(newCur, int(newCur - newTop));
        if (c != col()) setCol(c);
    }
    clearBlock(false);
    modified();
}

// --- case and indentation --------------------------------------------------------------

void EdwinCore::changeCase(pc::Machine& m, uint8_t command) {
    auto conv = [command](uint8_t c) -> uint8_t {
        if (c < '!') return c;
        if (command == cmd::UpperBlock) return upCase(c);
        if (command == cmd::LowerBlock) return lowCase(c);
        return upCase(c) == c ? lowCase(c) : upCase(c);
    };
    if (blockReady() && cursorLine_->inBlock()) {
        for (EdLine* l = blockBegin_.line; l; l = l->next) {
            int from = l == blockBegin_.line ? blockBegin_.col : 1;
            int to = l == blockEnd_.line ? blockEnd_.col : kMaxLine;
            Counted<255> t;
            t = l->view();
            for (int c = std::max(from, 1); c <= std::min<int>(to, t.len); ++c)
                t.chars[c - 1] = char(conv(uint8_t(t.chars[c - 1])));
            store().setText(l, t);
            if (l == blockEnd_.line) break;
        }
        redrawAll_ = 1;
        modified();
        return;
    }
    int x = col();
    if (x > int(lineBuf_.len)) return;
    lineBuf_.chars[x - 1] = char(conv(uint8_t(lineBuf_.chars[x - 1])));
    if (storeLine(m)) modified();
}

void EdwinCore::indentBlock(pc::Machine& m, bool indent) {
    if (!blockReady()) {
        reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    if (!cursorLine_->inBlock() || blockBegin_.line == blockEnd_.line) return;
    int n = shared_->blockIndent;
    EdLine *lb = blockBegin_.line, *le = blockEnd_.line;
    if (indent) {
        uint32_t growth = 0;
        for (EdLine* l = lb;; l = l->next) {
            unsigned len = l->length();
            bool grows = len > 0 && (l != le || blockEnd_.col > 0) && (l != lb || blockBegin_.col <= int(len));
            if (grows) {
                if (len + n > kMaxLine) {
                    tooLong(m);
                    return;
                }
                growth += (granulesFor(len + n) - granulesFor(len)) * 8u;
            }
            if (l == le) break;
        }
        if (freeHeap() < growth + kReserve) {
            reportError(m, err::Memory, kNoRoomBlock);
            return;
        }
    }
    Counted<255> spaces;
    std::memset(spaces.chars, ' ', size_t(n));
    spaces.len = uint8_t(n);
    for (EdLine* l = lb;; l = l->next) {
        std::string_view t = l->view();
        if (!t.empty()) {
            int at = l == lb ? blockBegin_.col : 1;  // where spaces go in or characters come out
            Counted<255> fresh;
            bool change = true;
            if (indent) {
                change = (l != le || blockEnd_.col > 0) && (l != lb || at <= int(t.size()));
                fresh = concat(columns(t, 1, at - 1), spaces, columns(t, at, kMaxLine));
            } else {
                fresh = concat(columns(t, 1, at - 1), columns(t, at + n, kMaxLine));
            }
            if (change) {
                int delta = int(fresh.len) - int(t.size());
                if (!storeText(m, l, fresh)) return;
                shiftMarkers(l, l == lb ? at : (indent ? 0 : 1), delta);
            }
        }
        if (l == lb && !t.empty()) {
            if (indent && blockBegin_.col > 1) blockBegin_.col = int16_t(blockBegin_.col + n);
            if (!indent) blockBegin_.col = int16_t(std::max(1, blockBegin_.col - n));
        } else if (l == le && !t.empty()) {
            if (indent && blockEnd_.col > 0) blockEnd_.col = int16_t(blockEnd_.col + n);
            if (!indent) blockEnd_.col = int16_t(std::max(0, blockEnd_.col - n));
        }
        if (l == le) break;
    }
    if (indent) moveRight(n);
    else
        for (int i = 0; i < n; ++i) cursorLeft();
    workOutBlock();
    reflagBlock();
    modified();
    redrawAll_ = 1;
}

}  // namespace editor
