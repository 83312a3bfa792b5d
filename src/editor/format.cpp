// Word wrap at the right margin, paragraph and global reformatting, centring.
#include "editor/format.h"

#include <algorithm>
#include <cstring>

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

void FormatCommands::wrapLine(EdwinCore& e, pc::Machine& m) {
    EdLine* l = e.cursorLine_;
    Counted<255> s;
    s = l->view();
    Split sp = splitAtMargin(s, e.rightMargin_);
    std::string_view first = s.view().substr(0, size_t(sp.first));
    std::string_view rest = columns(s, sp.restStart, kMaxLine);
    int restFrom = sp.restStart;  // old column of the rest's first character
    unsigned indent = 0;
    Counted<255> restText;
    if (e.testOption(opt::AutoIndent)) {
        restFrom += leadingBlanks(rest);
        rest = trimBlanks(rest);
        indent = leadingSpaces(first);
        restText = indented(indent, rest);
    } else {
        restText = rest;
    }
    EdLine* nl = e.newLineAfter(l, restText);
    if (!nl) {
        e.outOfMemory(m);
        return;
    }
    e.store().setText(l, first);
    int delta = int(restText.len) - int(rest.size()) - restFrom + 1;
    ColumnMap mp;
    mp.from = l;
    mp.split = sp.first;
    mp.first = l;
    mp.rest = nl;
    mp.restDelta = delta;
    e.mapAnchors(mp);
    int x = std::max(e.col() + delta, int(restText.len) - int(rest.size()) + 1);
    if (e.cursorRow_ >= e.lastRow_) {
        e.topLine_ = e.topLine_->next;
        ++e.topLineNo_;
    } else {
        ++e.cursorRow_;
    }
    e.cursorLine_ = nl;
    e.setCol(x);
    e.modified();
    e.redrawAll_ = 1;
}

bool FormatCommands::reformatParagraph(EdwinCore& e, pc::Machine& m) {
    if (!e.testOption(opt::WordWrap)) return true;
    auto blank = [](const EdLine* l) { return trimBlanks(l->view()).empty(); };
    EdLine* l = e.cursorLine_;
    int32_t no = e.cursorLineNo();
    while (blank(l) && l->next) l = l->next, ++no;
    if (!l->next) {
        e.cursorRow_ = int16_t(e.cursorRow_ + (no - e.cursorLineNo()));
        e.cursorLine_ = l;
        e.keepCursorVisible();
        return true;
    }
    e.options_ |= opt::Reformatting;
    unsigned indent = leadingSpaces(l->view());
    int margin = e.rightMargin_;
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
            if (!e.store().setText(l, joined)) {
                ok = false;
                break;
            }
            e.joinAnchors(n, l, int(len) + 1 - leadingBlanks(n->view()));
            e.removeLine(n);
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
                    flowed = e.store().setText(next, both);
                }
            }
            if (!flowed) {
                nl = e.store().create(restText);
                if (!nl) {
                    ok = false;
                    break;
                }
            }
        }
        if (!e.store().setText(l, firstText)) {
            if (nl) e.store().destroy(nl);
            ok = false;
            break;
        }
        ColumnMap mp;
        mp.from = l;
        mp.first = l;
        mp.firstDelta = int(firstText.len) - int(first.size()) - leadingBlanks(firstRaw);
        if (flowed) e.joinAnchors(next, next, nextShift);
        if (nl) e.text_->insertAfter(l, nl);
        if (nl || flowed) {
            mp.split = sp.first;
            mp.rest = nl ? nl : next;
            mp.restDelta = int(restText.len) - int(rest.size()) - sp.restStart - leadingBlanks(restRaw) + 1;
        }
        e.mapAnchors(mp);
        l = nl ? nl : l->next;
        ++no;
    }
    if (!l) {
        l = e.text_->last;
        no = e.text_->count;
    }
    e.cursorRow_ = int16_t(std::min<int32_t>(no - e.topLineNo_, 32000));
    e.cursorLine_ = l;
    e.keepCursorVisible();
    e.setCol(int(l->length()) + 1);
    e.modified();
    if (e.testOption(opt::BlockValid)) e.clearBlock(false);
    e.options_ &= ~opt::Reformatting;
    e.redrawAll_ = 1;
    if (!ok) e.outOfMemory(m);
    return ok;
}

void FormatCommands::globalReformat(EdwinCore& e, pc::Machine& m) {
    if (!e.testOption(opt::WordWrap)) return;
    int32_t backNo = e.cursorLineNo();
    int row = e.cursorRow_, cc = e.cursorCol_, off = e.hOffset_;
    // The view follows the paragraphs, drawn at most once per timer tick: between two ticks
    // nothing drawn can be seen, and drawing the window for every paragraph of a long text
    // would cost more than reformatting it.
    uint64_t drawnAtTick = m.ticksRaised() - 1;
    while (e.cursorLine_->next) {
        int32_t before = e.cursorLineNo();
        if (!reformatParagraph(e, m)) break;
        if (m.ticksRaised() != drawnAtTick) {
            drawnAtTick = m.ticksRaised();
            e.updateView(m);
        }
        if (e.cursorLineNo() <= before && e.cursorLine_->next) break;
    }
    e.realign(backNo, row);
    e.cursorCol_ = int16_t(cc);
    e.hOffset_ = int16_t(off);
    e.clearBlock(true);
}

void FormatCommands::centerLine(EdwinCore& e, pc::Machine& m) {
    if (!e.testOption(opt::WordWrap)) return;
    std::string_view t = e.lineBuf_;
    int len = int(trimRight(t).size());
    if (len == 0) return;
    int a = int(leadingSpaces(t)) + 1;
    int textLen = len - a + 1;
    int x = e.col();
    int d;
    if (textLen < e.rightMargin_) {
        int target = (e.rightMargin_ - textLen) / 2 + 1;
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
    if (!e.storeText(m, e.cursorLine_, fresh)) return;
    ColumnMap mp;
    mp.from = e.cursorLine_;
    mp.first = e.cursorLine_;
    mp.firstDelta = d;
    e.mapAnchors(mp);
    if (d > 0) e.moveRight(d);
    else if (x <= -d) e.setCol(1);
    else
        for (int i = 0; i < -d; ++i) e.cursorLeft();
    e.modified();
}

bool FormatCommands::command(EdwinCore& e, pc::Machine& m, uint8_t c) {
    switch (c) {
    case cmd::Reformat: reformatParagraph(e, m); break;
    case cmd::GlobalReformat: globalReformat(e, m); break;
    case cmd::Center: centerLine(e, m); break;
    case cmd::Margin: {
        int32_t n = e.rightMargin_;
        if (e.ReadNumber(m, 0, "Right margin: ", n, 1, 127)) e.rightMargin_ = int16_t(n);
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace editor
