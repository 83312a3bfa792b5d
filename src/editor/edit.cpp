// Typing, line splits, tabs, deleting and joining, and the mode commands.
#include <algorithm>
#include <cstring>

#include "editor/edwin_core.h"
#include "editor/text_util.h"

namespace editor {

void EdwinCore::typeChar(pc::Machine& m, uint8_t ch) {
    int x = col();
    if (x > kMaxCursorCol) return;
    int len = lineBuf_.len;
    bool inserted = false;
    if (x > len) {
        while (lineBuf_.len < x - 1) lineBuf_.chars[lineBuf_.len++] = ' ';
        lineBuf_.chars[lineBuf_.len++] = char(ch);
    } else if (testOption(opt::InsertMode)) {
        if (len >= int(kMaxLine)) {
            tooLong(m);
            return;
        }
        std::memmove(lineBuf_.chars + x, lineBuf_.chars + x - 1, size_t(len - x + 1));
        lineBuf_.chars[x - 1] = char(ch);
        ++lineBuf_.len;
        inserted = true;
    } else {
        lineBuf_.chars[x - 1] = char(ch);
    }
    if (!storeLine(m)) return;
    if (inserted) shiftAnchors(cursorLine_, x, 1);
    moveRight(1);
    modified();
    if (testOption(opt::WordWrap) && ch != ' ' && col() > rightMargin_ + 1) wrapLine(m);
    warnIfLow(m);
}

// Enter and Insert line in insert mode: the text from column x on goes to a new line.
void EdwinCore::splitLine(pc::Machine& m, bool moveCursor) {
    EdLine* l = cursorLine_;
    std::string_view text = lineBuf_;
    int len = int(text.size());
    int x = moveCursor ? col() : len + 1;
    std::string_view head = text.substr(0, size_t(std::min(x - 1, len)));
    std::string_view tail = x <= len ? text.substr(size_t(x - 1)) : std::string_view();
    unsigned d = testOption(opt::AutoIndent) ? leadingSpaces(head) : 0;
    d = std::min<unsigned>(d, kMaxLine - unsigned(tail.size()));
    Counted<255> fresh;
    if (!tail.empty()) {
        while (fresh.len < d) fresh.chars[fresh.len++] = ' ';
        fresh.append(tail);
    }
    EdLine* nl = newLineAfter(l, fresh);
    if (!nl) {
        outOfMemory(m);
        return;
    }
    store().setText(l, head);  // shorter: always fits
    splitAnchors(l, x, nl, int(d));
    if (moveCursor) {
        if (cursorRow_ >= lastRow_) {
            topLine_ = topLine_->next;
            ++topLineNo_;
        } else {
            ++cursorRow_;
        }
        cursorLine_ = nl;
        setCol(1);
        moveRight(int(d));
    }
    modified();
    redrawAll_ = 1;
    warnIfLow(m);
}

void EdwinCore::insertTab(pc::Machine& m) {
    int x = col();
    int n = 0;
    if (testOption(opt::SmartTabs)) {
        EdLine* above = cursorLine_->previous;
        if (!above) return;
        EdLine* ref = int(above->length()) >= x ? above : cursorLine_->next;
        if (!ref || int(ref->length()) < x) return;
        int t = x, rlen = int(ref->length());
        while (t <= rlen && ref->at(t) != ' ') ++t;
        while (t <= rlen && ref->at(t) == ' ') ++t;
        n = t - x;
    } else {
        int size = shared_->fixedTabSize;
        if (size <= 0) return;
        n = size - x % size;
    }
    if (n <= 0) return;
    int len = lineBuf_.len;
    if (x <= len) {
        if (len + n > int(kMaxLine)) {
            tooLong(m);
            return;
        }
        std::memmove(lineBuf_.chars + x - 1 + n, lineBuf_.chars + x - 1, size_t(len - x + 1));
        std::memset(lineBuf_.chars + x - 1, ' ', size_t(n));
        lineBuf_.len = uint8_t(len + n);
        if (!storeLine(m)) return;
        shiftAnchors(cursorLine_, x, n);
        modified();
    }
    moveRight(n);
    warnIfLow(m);
}

bool EdwinCore::joinNext(pc::Machine& m, EdLine* l) {
    EdLine* n = l->next;
    if (!n) return false;
    unsigned len = l->length();
    if (len + n->length() > kMaxLine) {
        tooLong(m);
        return false;
    }
    Counted<255> joined;
    joined = l->view();
    joined.append(n->view());
    if (!storeText(m, l, joined)) return false;
    joinAnchors(n, l, int(len));
    removeLine(n);
    modified();
    redrawAll_ = 1;
    return true;
}

void EdwinCore::deletePrev(pc::Machine& m) {
    int x = col();
    if (x >= 2) {
        int len = lineBuf_.len;
        if (x <= len + 1) {
            std::memmove(lineBuf_.chars + x - 2, lineBuf_.chars + x - 1, size_t(len - x + 1));
            --lineBuf_.len;
            if (!storeLine(m)) return;
            shiftAnchors(cursorLine_, x - 1, -1);
            modified();
        }
        cursorLeft();
        return;
    }
    EdLine* prev = cursorLine_->previous;
    if (!prev) return;
    if (prev->length() + cursorLine_->length() > kMaxLine) {
        tooLong(m);
        return;
    }
    cmdUp();
    setCol(int(prev->length()) + 1);
    joinNext(m, prev);
}

void EdwinCore::deleteChar(pc::Machine& m) {
    int x = col();
    int len = lineBuf_.len;
    if (x <= len) {
        std::memmove(lineBuf_.chars + x - 1, lineBuf_.chars + x, size_t(len - x));
        --lineBuf_.len;
        if (!storeLine(m)) return;
        shiftAnchors(cursorLine_, x, -1);
        modified();
    } else if (testOption(opt::DeleteJoins)) {
        joinNext(m, cursorLine_);
    }
}

void EdwinCore::deleteWord(pc::Machine& m) {
    int x = col();
    int len = lineBuf_.len;
    if (x > len) {
        if (cursorLine_->next) joinNext(m, cursorLine_);
        return;
    }
    auto at = [&](int c) { return uint8_t(lineBuf_.chars[c - 1]); };
    int end = x;
    if (at(x) != ' ') {
        CharKind kind = charKind(at(x));
        while (end <= len && charKind(at(end)) == kind) ++end;
    }
    while (end <= len && at(end) == ' ') ++end;
    int n = end - x;
    std::memmove(lineBuf_.chars + x - 1, lineBuf_.chars + end - 1, size_t(len - end + 1));
    lineBuf_.len = uint8_t(len - n);
    if (!storeLine(m)) return;
    shiftAnchors(cursorLine_, x, -n);
    modified();
}

void EdwinCore::deleteLine(pc::Machine& m) {
    EdLine* l = cursorLine_;
    if (l->next) {
        removeLine(l);  // the next line takes the cursor's row
    } else {
        int len = int(l->length());
        storeText(m, l, "");
        shiftAnchors(l, 1, -len);
    }
    setCol(1);
    modified();
    redrawAll_ = 1;
}

bool EdwinCore::editCommand(pc::Machine& m, uint8_t command, uint8_t ch) {
    switch (command) {
    case cmd::Char: typeChar(m, ch); break;
    case cmd::Select:
    case cmd::InsertLine:
        if (testOption(opt::InsertMode)) {
            splitLine(m, command == cmd::Select);
        } else {
            cmdDown();
            setCol(1);
        }
        break;
    case cmd::Tab: insertTab(m); break;
    case cmd::DelPrev: deletePrev(m); break;
    case cmd::DelChar: deleteChar(m); break;
    case cmd::DelEol: {
        int x = col(), len = lineBuf_.len;
        if (x <= len) {
            lineBuf_.len = uint8_t(x - 1);
            if (storeLine(m)) {
                shiftAnchors(cursorLine_, x, -(len - x + 1));
                modified();
            }
        }
        break;
    }
    case cmd::DelLine: deleteLine(m); break;
    case cmd::DelWord: deleteWord(m); break;
    case cmd::ToggleInsert: options_ ^= opt::InsertMode; break;
    case cmd::ToggleIndent: options_ ^= opt::AutoIndent; break;
    case cmd::ToggleWrap: options_ ^= opt::WordWrap; break;
    case cmd::ToggleTabs: options_ ^= opt::SmartTabs; break;
    case cmd::TabSize: {
        int32_t n = tabSize_;
        if (ReadNumber(m, 0, "Tab size: ", n, 1, 10)) tabSize_ = int16_t(n);
        break;
    }
    default: return false;
    }
    return true;
}

}  // namespace editor
