// Typing, line splits, tabs, deleting and joining, and the mode commands.
#include "editor/edit.h"

#include <algorithm>
#include <cstring>

#include "editor/format.h"
#include "editor/move.h"
#include "editor/text_util.h"

namespace editor {

// Works on lineBuf_, the copy of the cursor line, and hands it to storeLine; when that fails, the
// anchors, the cursor and the modified state stay as they were.
void EditCommands::typeChar(EdwinCore& e, pc::Machine& m, uint8_t ch) {
    int x = e.col();
    if (x > kMaxCursorCol) return;
    int len = e.lineBuf_.len;
    bool inserted = false;
    // Beyond the end of the line the gap is filled with spaces first: with 3 characters and the
    // cursor in column 6, two spaces go in and the character becomes the sixth.
    if (x > len) {
        while (e.lineBuf_.len < x - 1) e.lineBuf_.chars[e.lineBuf_.len++] = ' ';
        e.lineBuf_.chars[e.lineBuf_.len++] = char(ch);
    } else if (e.testOption(opt::InsertMode)) {
        if (len >= int(kMaxLine)) {
            e.tooLong(m);
            return;
        }
        // Characters x to len move one place right: with len 5 and x 3, three bytes go from index
        // 2 to index 3.
        std::memmove(e.lineBuf_.chars + x, e.lineBuf_.chars + x - 1, size_t(len) - size_t(x) + 1);
        e.lineBuf_.chars[x - 1] = char(ch);
        ++e.lineBuf_.len;
        inserted = true;
    } else {
        e.lineBuf_.chars[x - 1] = char(ch);
    }
    if (!e.storeLine(m)) return;
    // Overwriting or appending moves no existing text, so just an insertion shifts the anchors,
    // and not before the new text is stored.
    if (inserted) e.shiftAnchors(e.cursorLine_, x, 1);
    e.moveRight(1);
    e.modified();
    // A pasted character is the copied text itself: no wrap is added to it.
    if (e.testOption(opt::WordWrap) && ch != ' ' && e.col() > e.rightMargin_ + 1 && !e.keyPasted(m))
        FormatCommands::wrapLine(e, m);
    e.warnIfLow(m);
}

// Enter and Insert line in insert mode: the text from column x on goes to a new line.
void EditCommands::splitLine(EdwinCore& e, pc::Machine& m, bool moveCursor) {
    EdLine* l = e.cursorLine_;
    std::string_view text = e.lineBuf_;
    int len = int(text.size());
    // Without moveCursor the split point lies just past the text, so the tail is empty and an
    // empty line follows while the cursor stays where it is.
    int x = moveCursor ? e.col() : len + 1;
    std::string_view head = text.substr(0, size_t(std::min(x - 1, len)));
    std::string_view tail = x <= len ? text.substr(size_t(x - 1)) : std::string_view();
    // A pasted line end brings its next line's own indent: none is added.
    unsigned d = e.testOption(opt::AutoIndent) && !e.keyPasted(m) ? leadingSpaces(head) : 0;
    // Indent and tail together must fit in 255 characters: a tail of 250 leaves room for 5 spaces
    // even when the head is indented by 8.
    d = std::min<unsigned>(d, kMaxLine - unsigned(tail.size()));
    Counted<255> fresh;
    // With no tail the new line is stored empty; the indent then shows just in the cursor's
    // column, d + 1.
    if (!tail.empty()) {
        while (fresh.len < d) fresh.chars[fresh.len++] = ' ';
        fresh.append(tail);
    }
    // The new line is made before the old one is cut, so running out of memory here loses no text.
    EdLine* nl = e.newLineAfter(l, fresh);
    if (!nl) {
        e.outOfMemory(m);
        return;
    }
    e.store().setText(l, head);  // shorter: always fits
    e.splitAnchors(l, x, nl, int(d));
    if (moveCursor) {
        // cursorRow_ must keep matching the cursor line's distance from topLine_: on the last row
        // the window scrolls by one line, elsewhere the row goes down.
        if (e.cursorRow_ >= e.lastRow_) {
            e.topLine_ = e.topLine_->next;
            ++e.topLineNo_;
        } else {
            ++e.cursorRow_;
        }
        e.cursorLine_ = nl;
        e.setCol(1);
        e.moveRight(int(d));
    }
    e.modified();
    e.redrawAll_ = 1;
    e.warnIfLow(m);
}

// Works out n, the columns to advance, then opens a gap of n spaces. Past the end of the line
// nothing is stored and the cursor just moves.
void EditCommands::insertTab(EdwinCore& e, pc::Machine& m) {
    int x = e.col();
    int n = 0;
    if (e.testOption(opt::SmartTabs)) {
        EdLine* above = e.cursorLine_->previous;
        if (!above) return;
        // The line above guides the tab if it reaches column x; otherwise the line below is tried.
        EdLine* ref = int(above->length()) >= x ? above : e.cursorLine_->next;
        if (!ref || int(ref->length()) < x) return;
        // Skips the rest of the word at x, then the spaces after it. With "ab  cd" as guide and x
        // at 1, t stops at 3, then at 5, so n is 4.
        int t = x, rlen = int(ref->length());
        while (t <= rlen && ref->at(t) != ' ') ++t;
        while (t <= rlen && ref->at(t) == ' ') ++t;
        n = t - x;
    } else {
        int size = e.shared_->fixedTabSize;
        if (size <= 0) return;
        // Leads to the next column that is a multiple of size: with size 8, column 1 gives 7 and
        // lands on 8, while column 8 gives 8 and lands on 16.
        n = size - x % size;
    }
    if (n <= 0) return;
    int len = e.lineBuf_.len;
    if (x <= len) {
        if (len + n > int(kMaxLine)) {
            e.tooLong(m);
            return;
        }
        std::memmove(e.lineBuf_.chars + x - 1 + n, e.lineBuf_.chars + x - 1, size_t(len) - size_t(x) + 1);
        std::memset(e.lineBuf_.chars + x - 1, ' ', size_t(n));
        e.lineBuf_.len = uint8_t(len + n);
        if (!e.storeLine(m)) return;
        e.shiftAnchors(e.cursorLine_, x, n);
        e.modified();
    }
    e.moveRight(n);
    e.warnIfLow(m);
}

bool EditCommands::joinNext(EdwinCore& e, pc::Machine& m, EdLine* l) {
    EdLine* n = l->next;
    if (!n) return false;
    unsigned len = l->length();
    if (len + n->length() > kMaxLine) {
        e.tooLong(m);
        return false;
    }
    // The joined text is built in a separate buffer, and both lines stay as they are if storing it
    // fails.
    Counted<255> joined;
    joined = l->view();
    joined.append(n->view());
    if (!e.storeText(m, l, joined)) return false;
    // Must come before removeLine, which drops markers still on n and moves block ends off it.
    // Here they go to l, behind its old len characters.
    e.joinAnchors(n, l, int(len));
    e.removeLine(n);
    e.modified();
    e.redrawAll_ = 1;
    return true;
}

void EditCommands::deletePrev(EdwinCore& e, pc::Machine& m) {
    int x = e.col();
    if (x >= 2) {
        int len = e.lineBuf_.len;
        // At x = len + 1 the last character goes. Further right there is no character to remove
        // and the cursor just steps left.
        if (x <= len + 1) {
            std::memmove(e.lineBuf_.chars + x - 2, e.lineBuf_.chars + x - 1, size_t(len) - size_t(x) + 1);
            --e.lineBuf_.len;
            if (!e.storeLine(m)) return;
            e.shiftAnchors(e.cursorLine_, x - 1, -1);
            e.modified();
        }
        e.cursorLeft();
        return;
    }
    EdLine* prev = e.cursorLine_->previous;
    if (!prev) return;
    // Tested before the cursor moves, so a join that would be too long leaves it in column 1 of
    // its own line.
    if (prev->length() + e.cursorLine_->length() > kMaxLine) {
        e.tooLong(m);
        return;
    }
    // The cursor leaves its line first, because joinNext removes that line; it ends in the column
    // where the two texts meet.
    MoveCommands::cmdUp(e);
    e.setCol(int(prev->length()) + 1);
    joinNext(e, m, prev);
}

void EditCommands::deleteChar(EdwinCore& e, pc::Machine& m) {
    int x = e.col();
    int len = e.lineBuf_.len;
    if (x <= len) {
        std::memmove(e.lineBuf_.chars + x - 1, e.lineBuf_.chars + x, size_t(len - x));
        --e.lineBuf_.len;
        if (!e.storeLine(m)) return;
        e.shiftAnchors(e.cursorLine_, x, -1);
        e.modified();
    } else if (e.testOption(opt::DeleteJoins)) {
        joinNext(e, m, e.cursorLine_);
    }
}

// Removes the rest of a run of one character kind and the spaces after it; on a space, just the
// spaces. For "foo  bar" with x at 1, end goes to 4, then 6, so 5 characters go and "bar" remains.
void EditCommands::deleteWord(EdwinCore& e, pc::Machine& m) {
    int x = e.col();
    int len = e.lineBuf_.len;
    if (x > len) {
        if (e.cursorLine_->next) joinNext(e, m, e.cursorLine_);
        return;
    }
    auto at = [&](int c) { return uint8_t(e.lineBuf_.chars[c - 1]); };
    int end = x;
    if (at(x) != ' ') {
        CharKind kind = charKind(at(x));
        while (end <= len && charKind(at(end)) == kind) ++end;
    }
    while (end <= len && at(end) == ' ') ++end;
    int n = end - x;
    std::memmove(e.lineBuf_.chars + x - 1, e.lineBuf_.chars + end - 1, size_t(len) - size_t(end) + 1);
    e.lineBuf_.len = uint8_t(len - n);
    if (!e.storeLine(m)) return;
    e.shiftAnchors(e.cursorLine_, x, -n);
    e.modified();
}

void EditCommands::deleteLine(EdwinCore& e, pc::Machine& m) {
    EdLine* l = e.cursorLine_;
    if (l->next) {
        e.removeLine(l);  // the next line takes the cursor's row
    } else {
        // The last line is emptied instead of removed, so the text keeps at least one line. Its
        // anchors beyond column 1 are drawn back to it.
        int len = int(l->length());
        e.storeText(m, l, "");
        e.shiftAnchors(l, 1, -len);
    }
    e.setCol(1);
    e.modified();
    e.redrawAll_ = 1;
}

// The result tells whether the code is an editing command, not whether the text changed: a refused
// edit still gives true.
bool EditCommands::command(EdwinCore& e, pc::Machine& m, uint8_t c, uint8_t ch) {
    switch (c) {
    case cmd::Char: typeChar(e, m, ch); break;
    case cmd::Select:
    case cmd::InsertLine:
        if (e.testOption(opt::InsertMode)) {
            splitLine(e, m, c == cmd::Select);
        } else {
            MoveCommands::cmdDown(e);
            e.setCol(1);
        }
        break;
    case cmd::Tab: insertTab(e, m); break;
    case cmd::DelPrev: deletePrev(e, m); break;
    case cmd::DelChar: deleteChar(e, m); break;
    case cmd::DelEol: {
        int x = e.col(), len = e.lineBuf_.len;
        if (x <= len) {
            e.lineBuf_.len = uint8_t(x - 1);
            if (e.storeLine(m)) {
                // With x at 3 and 10 characters, 2 remain and the shift is -8; anchors inside the
                // removed part stop at x.
                e.shiftAnchors(e.cursorLine_, x, -(len - x + 1));
                e.modified();
            }
        }
        break;
    }
    case cmd::DelLine: deleteLine(e, m); break;
    case cmd::DelWord: deleteWord(e, m); break;
    case cmd::ToggleInsert: e.options_ ^= opt::InsertMode; break;
    case cmd::ToggleIndent: e.options_ ^= opt::AutoIndent; break;
    case cmd::ToggleWrap: e.options_ ^= opt::WordWrap; break;
    case cmd::ToggleTabs: e.options_ ^= opt::SmartTabs; break;
    case cmd::TabSize: {
        int32_t n = e.tabSize_;
        if (e.ReadNumber(m, 0, "Tab size: ", n, 1, 10)) e.tabSize_ = int16_t(n);
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace editor
