// Help window: splitting an expanded topic into pages, drawing a page and its frame.
#include <algorithm>
#include <cstdlib>

#include "toolkit/paged_help.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr int kUnrecorded = -2;  // a cross-reference after the 50th: shown, never selected

// Attribute switch b against the active ones: the innermost equal to it ends, any other
// starts (at most 4 deep).
void toggle(uint8_t (&sw)[4], uint8_t& depth, uint8_t b) {
    // Only the innermost switch can end: 1, 2, 1 leaves three active, while 1, 2, 2 leaves just
    // the first. A fifth level is ignored.
    if (depth && sw[depth - 1] == b) --depth;
    else if (depth < 4) sw[depth++] = b;
}

int switchPair(uint8_t sw) { return sw == 1 ? help_pair::Switch1 : sw == 2 ? help_pair::Switch2 : help_pair::Switch3; }
}  // namespace

// Walks the whole text once and records where each page starts, with the switches and reference
// active there, so that drawPage can start at any page without reading the earlier ones.
void PagedHelpWindow::paginate() {
    pageCount_ = 1;
    // Page 1 exists even when the text is empty.
    pages_[0] = Page{0, {}, 0, -1};
    refCount_ = 0;
    uint8_t sw[4] = {};
    uint8_t depth = 0;
    int ref = -1;
    int row = 1, col = 1;
    // A new page from `start`, unless the text ends there; false once the last page is full.
    auto newPage = [&](uint16_t start) {
        row = 1, col = 1;
        // A break at the very end of the text adds no blank page. The result is still true, as
        // nothing has overflowed.
        if (start >= textLen_ || text_[start] == help::code::End) return true;
        if (pageCount_ == help::kMaxPages) return false;
        Page& p = pages_[pageCount_++];
        p.start = start;
        std::copy(std::begin(sw), std::end(sw), p.switches);
        p.depth = depth;
        p.ref = int8_t(ref >= 0 ? ref : -1);
        return true;
    };
    for (uint16_t pos = 0; pos < textLen_; ++pos) {
        uint8_t b = text_[pos];
        switch (b) {
        case help::code::End: return;
        case help::code::Attr1:
        case help::code::Attr2:
        case help::code::Attr3: toggle(sw, depth, b); break;
        case help::code::RefStart:
            // The target number is cut off by the end of the text, so the pages found so far are
            // kept and the walk ends.
            if (pos + 2 >= textLen_) return;
            if (refCount_ < help::kMaxRefs) {
                // The length starts at 0 and grows with the characters that follow. The text
                // position is that of the first byte after the target, by which drawPage finds the
                // reference again.
                refs_[refCount_] = Ref{uint8_t(pageCount_),         uint8_t(row),
                                       uint8_t(std::min(col, 255)), 0,
                                       uint16_t(pos + 3),           uint16_t(text_[pos + 1] | text_[pos + 2] << 8)};
                ref = refCount_++;
            } else {
                ref = kUnrecorded;
            }
            pos = uint16_t(pos + 2);
            break;
        case help::code::RefEnd: ref = -1; break;
        case help::code::PageBreak:
            if (!newPage(uint16_t(pos + 1))) return;
            break;
        case help::code::EndOfLine:
            ++row, col = 1;
            // With a height of 10, the tenth line end makes row 11 and starts a new page.
            if (row > height() && !newPage(uint16_t(pos + 1))) return;
            break;
        default:
            // Only characters on the row and page where the reference began are counted, so a
            // reference running over a line end can be hit only on its first row.
            if (ref >= 0 && refs_[ref].page == pageCount_ && refs_[ref].row == row && refs_[ref].length < 255)
                ++refs_[ref].length;
            ++col;
            break;
        }
    }
}

void PagedHelpWindow::drawPage(pc::Machine& m) {
    if (pageCount_ < 1 || !shown()) return;
    PointerGuard guard(m);
    const Page& p = pages_[page_ - 1];
    // Pages count from 1, so pages_[page_] is the page after this one, and its start ends the
    // current text.
    const uint16_t end = page_ < pageCount_ ? pages_[page_].start : textLen_;
    uint8_t sw[4];
    // Drawing changes the switches, so it works on a copy and the stored page can be drawn again.
    std::copy(std::begin(p.switches), std::end(p.switches), sw);
    uint8_t depth = p.depth;
    int ref = p.ref;
    int row = 1, col = 1;
    const uint8_t normal = attr(m, help_pair::Normal);
    // Blanks from col to the right edge: width 40 and col 11 give 30 cells, and a full row gives
    // none.
    auto rowEnd = [&] { fill(m, row + textRowOffset(), col + textColOffset(), width() - col + 1, ' ', normal); };
    bool stop = false;
    for (uint16_t pos = p.start; pos < end && row <= height() && !stop; ++pos) {
        uint8_t b = text_[pos];
        if (b == help::code::End || b == help::code::PageBreak) break;
        switch (b) {
        case help::code::Attr1:
        case help::code::Attr2:
        case help::code::Attr3: toggle(sw, depth, b); break;
        case help::code::RefStart:
            if (pos + 2 >= textLen_) {
                // The break below leaves only the switch, so the flag is needed to end the loop as
                // well.
                stop = true;
                break;
            }
            pos = uint16_t(pos + 2);
            ref = kUnrecorded;
            // pos is now on the target's last byte, one before the recorded text position. A
            // reference that was not recorded finds no match and stays kUnrecorded.
            for (int i = 0; i < refCount_; ++i)
                if (refs_[i].textPos == pos + 1) ref = i;
            break;
        case help::code::RefEnd: ref = -1; break;
        case help::code::EndOfLine:
            rowEnd();
            ++row, col = 1;
            break;
        default: {
            if (col > width()) break;  // lines are cut at the right edge
            // Being outside a reference is tested first, so that it is not taken for the selected
            // one when selected_ is -1. Inside a reference the attribute switches have no effect.
            int pr = ref == -1          ? (depth ? switchPair(sw[depth - 1]) : help_pair::Normal)
                     : ref == selected_ ? help_pair::SelectedReference
                                        : help_pair::Reference;
            char ch = char(b);
            write(m, row + textRowOffset(), col + textColOffset(), std::string_view(&ch, 1), attr(m, pr));
            ++col;
            break;
        }
        }
    }
    // The last line may lack a line end, so its rest is blanked here and the rows below after it.
    // Otherwise text of the page shown before would remain.
    if (row <= height()) rowEnd();
    for (int r = row + 1; r <= height(); ++r) fill(m, r + textRowOffset(), 1 + textColOffset(), width(), ' ', normal);
}

void PagedHelpWindow::updateFrame(pc::Machine& m) {
    if (name_.empty()) {
        setHeader(hpos::TopCentre, {});
    } else {
        CountedString<kNameShown + 2> h(" ");
        h.append(name_.view());
        h.append(" ");
        setHeader(hpos::TopCentre, h.view());
    }
    bool earlier = page_ > 1, later = page_ < pageCount_;
    if (!earlier && !later) {
        setHeader(hpos::BottomLeftInset, {});
    } else {
        CountedString<20> more(" PgUp/PgDn for more ");
        // Counted from 0, PgUp is at 1 to 4, the slash at 5 and PgDn at 6 to 9. The first of
        // several pages blanks 1 to 5, which leaves "PgDn for more" in its usual place.
        if (!earlier)
            for (int i = 1; i <= 4; ++i) more[size_t(i)] = ' ';
        if (!later)
            for (int i = 6; i <= 9; ++i) more[size_t(i)] = ' ';
        if (!(earlier && later)) more[5] = ' ';
        setHeader(hpos::BottomLeftInset, more.view());
    }
    // The scroll bar counts pages, not rows, and its range never falls below one page.
    setVRange(1, std::max(1, pageCount_));
    vbar().pos = int16_t(page_);
    (void)m;
}

void PagedHelpWindow::drawContents(pc::Machine& m) {
    // While the topic index is shown, the page and its frame are left undrawn, but the base class
    // still draws its part.
    if (!indexShown_) {
        updateFrame(m);
        drawPage(m);
    }
    CommandWindow::drawContents(m);
}

int PagedHelpWindow::refAt(int row, int col) const {
    for (int i = 0; i < refCount_; ++i) {
        const Ref& r = refs_[i];
        // A reference at column 5 with length 3 is hit at columns 5 to 7. One without text on its
        // row still takes one cell.
        if (r.page == page_ && r.row == row && col >= r.col && col < r.col + std::max<int>(r.length, 1)) return i;
    }
    return -1;
}

int PagedHelpWindow::nearestRef(int direction) const {
    // With nothing selected, the search starts just outside the page, at row 0 going down or below
    // the last row going up.
    int fromRow = direction > 0 ? 0 : height() + 1, fromCol = 1;
    if (selected_ >= 0) fromRow = refs_[selected_].row, fromCol = refs_[selected_].col;
    // The nearest row beyond the selected one that holds references, then the nearest column.
    int best = -1;
    for (int i = 0; i < refCount_; ++i) {
        const Ref& r = refs_[i];
        // Multiplying by direction lets one test serve both ways. References on the starting row
        // are passed over too.
        if (r.page != page_ || (r.row - fromRow) * direction <= 0) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const Ref& b = refs_[best];
        // Going down from row 3, column 20, references at (5, 2), (5, 18) and (9, 20) give (5,
        // 18). On equal distance the one found first stays, and -1 means none lies that way.
        if ((r.row - b.row) * direction < 0 ||
            (r.row == b.row && std::abs(r.col - fromCol) < std::abs(b.col - fromCol)))
            best = i;
    }
    return best;
}

}  // namespace toolkit
