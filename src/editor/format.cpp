// Word wrap at the right margin, paragraph and global reformatting, centring.
#include <algorithm>
#include <cstring>

#include "editor/edwin_core.h"
#include "editor/text_util.h"
#include "pc/machine.h"

namespace editor {

namespace {

// Where text s splits at margin m: the first part is columns 1..first, the rest starts at
// column restStart (past the spaces after the first part).
struct Split {
    int first;
    int restStart;
};

Split splitAtMargin(std::string_view s, int margin) {
    int len = int(s.size());
    if (len <= margin) return {len, len + 1};
    auto at = [&](int c) { return s[size_t(c - 1)]; };
    int e = margin;
    while (e <= len && at(e) != ' ') ++e;
    if (e > len) e = len;
    while (e >= 1 && at(e) == ' ') --e;
    if (e > margin) {  // the word under the margin runs past it
        while (e >= 1 && at(e) != ' ') --e;
        while (e >= 1 && at(e) == ' ') --e;
    }
    if (e < 1) e = margin;  // no space to break at, or only indentation: cut at the margin
    int q = e + 1;
    while (q <= len && at(q) == ' ') ++q;
    return {e, q};
}

Counted<255> indented(unsigned spaces, std::string_view s) {
    Counted<255> t;
    spaces = std::min<unsigned>(spaces, kMaxLine - unsigned(std::min<size_t>(s.size(), kMaxLine)));
    std::memset(t.chars, ' ', spaces);
    t.len = uint8_t(spaces);
    t.append(s.substr(0, kMaxLine - spaces));
    return t;
}

// Number of leading blanks trimBlanks takes off s.
int leadingBlanks(std::string_view s) {
    int n = 0;
    while (n < int(s.size()) && isBlank(s[size_t(n)])) ++n;
    return n;
}

}  // namespace

void EdwinCore::wrapLine(pc::Machine& m) {
    EdLine* l = cursorLine_;
    Counted<255> s;
    s = l->view();
    Split sp = splitAtMargin(s, rightMargin_);
    std::string_view first = s.view().substr(0, size_t(sp.first));
    std::string_view rest = columns(s, sp.restStart, kMaxLine);
    int restFrom = sp.restStart;  // old column of the rest's first character
    unsigned indent = 0;
    Counted<255> restText;
    if (testOption(opt::AutoIndent)) {
        restFrom += leadingBlanks(rest);
        rest = trimBlanks(rest);
        indent = leadingSpaces(first);
        restText = indented(indent, rest);
    } else {
        restText = rest;
    }
    EdLine* nl = newLineAfter(l, restText);
    if (!nl) {
        outOfMemory(m);
        return;
    }
    store().setText(l, first);
    int delta = int(restText.len) - int(rest.size()) - restFrom + 1;
    ColumnMap mp;
    mp.from = l;
    mp.split = sp.first;
    mp.first = l;
    mp.rest = nl;
    mp.restDelta = delta;
    mapAnchors(mp);
    int x = std::max(col() + delta, int(restText.len) - int(rest.size()) + 1);
    if (cursorRow_ >= lastRow_) {
        topLine_ = topLine_->next;
        ++topLineNo_;
    } else {
        ++cursorRow_;
    }
    cursorLine_ = nl;
    setCol(x);
    modified();
    redrawAll_ = 1;
}

// Reformats the paragraph at (or after) the cursor; false when memory ran out.
bool EdwinCore::reformatParagraph(pc::Machine& m) {
    if (!testOption(opt::WordWrap)) return true;
    auto blank = [](const EdLine* l) { return trimBlanks(l->view()).empty(); };
    EdLine* l = cursorLine_;
    int32_t no = cursorLineNo();
    while (blank(l) && l->next) l = l->next, ++no;
    if (!l->next) {
        cursorRow_ = int16_t(cursorRow_ + (no - cursorLineNo()));
        cursorLine_ = l;
        keepCursorVisible();
        return true;
    }
    options_ |= opt::Reformatting;
    unsigned indent = leadingSpaces(l->view());
    int margin = rightMargin_;
    bool ok = true;
    while (l && !blank(l)) {
        // Pull the following lines up while the line is short enough.
        while (int(l->length()) <= margin + 1 && l->next && !blank(l->next)) {
            EdLine* n = l->next;
            std::string_view nt = trimBlanks(n->view());
            std::string_view lt = l->view();
            while (!lt.empty() && isBlank(lt.back())) lt.remove_suffix(1);
            unsigned len = unsigned(lt.size());
            if (len + 1 + nt.size() > kMaxLine) break;
            Counted<255> joined;
            joined = lt;
            joined.append(" ");
            joined.append(nt);
            if (!store().setText(l, joined)) {
                ok = false;
                break;
            }
            joinAnchors(n, l, int(len) + 1 - leadingBlanks(n->view()));
            removeLine(n);
        }
        if (!ok) break;
        Counted<255> s;
        s = l->view();
        Split sp = splitAtMargin(s, margin);
        std::string_view firstRaw = s.view().substr(0, size_t(sp.first));
        std::string_view restRaw = columns(s, sp.restStart, kMaxLine);
        std::string_view first = trimBlanks(firstRaw), rest = trimBlanks(restRaw);
        Counted<255> firstText = indented(indent, first);
        // The rest is stored before the first part, so that a failure leaves the joined text
        // whole; the first part is never longer than the line, so storing it cannot fail.
        EdLine* nl = nullptr;
        EdLine* next = l->next;
        bool flowed = false;  // the rest went into the next line, whose text moved by nextShift
        int nextShift = 0;
        Counted<255> restText;
        if (!rest.empty()) {
            restText = indented(indent, rest);
            // A rest short enough to pull the next line up (as the next pass would) goes
            // straight into that line's record, instead of a line made only to be joined.
            if (next && !blank(next) && int(restText.len) <= margin + 1) {
                std::string_view nt = trimBlanks(next->view());
                if (restText.len + 1 + nt.size() <= kMaxLine) {
                    Counted<255> both = restText;
                    both.append(" ");
                    both.append(nt);
                    nextShift = int(restText.len) + 1 - leadingBlanks(next->view());
                    flowed = store().setText(next, both);
                }
            }
            if (!flowed) {
                nl = store().create(restText);
                if (!nl) {
                    ok = false;
                    break;
                }
            }
        }
        if (!store().setText(l, firstText)) {
            if (nl) store().destroy(nl);
            ok = false;
            break;
        }
        ColumnMap mp;
        mp.from = l;
        mp.first = l;
        mp.firstDelta = int(firstText.len) - int(first.size()) - leadingBlanks(firstRaw);
        if (flowed) joinAnchors(next, next, nextShift);
        if (nl) text_->insertAfter(l, nl);
        if (nl || flowed) {
            mp.split = sp.first;
            mp.rest = nl ? nl : next;
            mp.restDelta = int(restText.len) - int(rest.size()) - sp.restStart - leadingBlanks(restRaw) + 1;
        }
        mapAnchors(mp);
        l = nl ? nl : l->next;
        ++no;
    }
    if (!l) {
        l = text_->last;
        no = text_->count;
    }
    cursorRow_ = int16_t(std::min<int32_t>(no - topLineNo_, 32000));
    cursorLine_ = l;
    keepCursorVisible();
    setCol(int(l->length()) + 1);
    modified();
    if (testOption(opt::BlockValid)) clearBlock(false);
    options_ &= ~opt::Reformatting;
    redrawAll_ = 1;
    if (!ok) outOfMemory(m);
    return ok;
}

void EdwinCore::globalReformat(pc::Machine& m) {
    if (!testOption(opt::WordWrap)) return;
    int32_t backNo = cursorLineNo();
    int row = cursorRow_, cc = cursorCol_, off = hOffset_;
    // The view follows the paragraphs, drawn at most once per timer tick: between two ticks
    // nothing drawn can be seen, and drawing the window for every paragraph of a long text
    // would cost more than reformatting it.
    uint64_t drawnAtTick = m.ticksRaised() - 1;
    while (cursorLine_->next) {
        int32_t before = cursorLineNo();
        if (!reformatParagraph(m)) break;
        if (m.ticksRaised() != drawnAtTick) {
            drawnAtTick = m.ticksRaised();
            updateView(m);
        }
        if (cursorLineNo() <= before && cursorLine_->next) break;
    }
    realign(backNo, row);
    cursorCol_ = int16_t(cc);
    hOffset_ = int16_t(off);
    clearBlock(true);
}

void EdwinCore::centerLine(pc::Machine& m) {
    if (!testOption(opt::WordWrap)) return;
    std::string_view t = lineBuf_;
    int len = int(trimRight(t).size());
    if (len == 0) return;
    int a = int(leadingSpaces(t)) + 1;
    int textLen = len - a + 1;
    int x = col();
    int d;
    if (textLen < rightMargin_) {
        int target = (rightMargin_ - textLen) / 2 + 1;
        d = target - a;
    } else {
        d = -(a - 1);
    }
    if (d == 0) return;
    Counted<255> fresh;
    if (d > 0) {
        fresh = indented(unsigned(a - 1 + d), t.substr(size_t(a - 1)));
    } else {
        fresh = t.substr(size_t(-d));
    }
    if (!storeText(m, cursorLine_, fresh)) return;
    ColumnMap mp;
    mp.from = cursorLine_;
    mp.first = cursorLine_;
    mp.firstDelta = d;
    mapAnchors(mp);
    if (d > 0) moveRight(d);
    else if (x <= -d) setCol(1);
    else
        for (int i = 0; i < -d; ++i) cursorLeft();
    modified();
}

bool EdwinCore::formatCommand(pc::Machine& m, uint8_t c) {
    switch (c) {
    case cmd::Reformat: reformatParagraph(m); break;
    case cmd::GlobalReformat: globalReformat(m); break;
    case cmd::Center: centerLine(m); break;
    case cmd::Margin: {
        int32_t n = rightMargin_;
        if (ReadNumber(m, 0, "Right margin: ", n, 1, 127)) rightMargin_ = int16_t(n);
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace editor
