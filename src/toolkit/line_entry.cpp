/*
 * Edits a line of text, or a single character, in a field on the screen. The read functions at the
 * end build a temporary field window, run an edit on it and free it. editBuffer works on a copy in
 * work_, passes commands to apply until one ends the entry, and writes the text back unless it was
 * cancelled or failed. The cursor pos_ and the scroll position offset_ are shared by all steps;
 * placeCursor adjusts offset_ and so has to run before the field is drawn.
 */
#include "toolkit/line_entry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pc/bytes.h"
#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
// The cast matters where char is signed: a character above 127 would reach isalnum as a negative
// number, which it does not accept.
bool isWordChar(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }
}  // namespace

uint16_t LineEntry::create(pc::Machine& m, int row, int col, int width, const ColorSet& colors,
                           CommandProcessor* processor, uint16_t entryOptions) {
    entryOptions_ = entryOptions;
    // A width below 1 is raised to 1, so the right column is not left of the left one.
    return CommandWindow::create(m, Rect{row, col, row, col + std::max(width, 1) - 1}, colors, 0, processor);
}

void LineEntry::drawContents(pc::Machine& m) {
    int w = width();
    uint8_t a = attr(m, charField_ ? pair::EntryCursor : fresh_ ? pair::EntryFresh : pair::EntryField);
    std::string_view t = work_.view();
    // An offset at or past the end gives an empty view, as substr would throw beyond it. With 14
    // characters, offset 5 and width 10, nine are shown and the fill below blanks the tenth cell,
    // which also wipes characters just deleted.
    std::string_view shown = offset_ < int(t.size()) ? t.substr(size_t(offset_), size_t(w)) : std::string_view();
    write(m, 1, 1, shown, a);
    fill(m, 1, int(shown.size()) + 1, w - int(shown.size()), ' ', a);
    CommandWindow::drawContents(m);
}

void LineEntry::placeCursor(pc::Machine& m) {
    int w = width();
    // A text at its maximum length that fills the field exactly stays in view, the cursor
    // after it resting on its last character: nothing more can be typed there, and scrolling
    // would hide the text (a one-character field would show nothing at all).
    if (pos_ > 0 && pos_ == maxLen_ && pos_ == int(work_.size()) && pos_ == w) {
        offset_ = 0;
        setCursor(m, 1, pos_);
        return;
    }
    // Keep the cursor inside the field; the cell after the last character counts.
    if (pos_ < offset_) offset_ = pos_;
    // With width 10 and the cursor at 14, offset_ becomes 5 and the cursor lands in column 10, the
    // last cell.
    if (pos_ >= offset_ + w) offset_ = pos_ - w + 1;
    setCursor(m, 1, pos_ - offset_ + 1);
}

void LineEntry::setFresh(pc::Machine& m, bool on) {
    if (fresh_ == on) return;
    fresh_ = on;
    drawContents(m);
}

void LineEntry::insertChar(pc::Machine& m, char c) {
    if (entryOptions_ & eopt::Upper) c = char(std::toupper(uint8_t(c)));
    // The first character typed into a fresh field replaces the whole text.
    if (fresh_) {
        work_.clear();
        pos_ = offset_ = 0;
        fresh_ = false;
    }
    std::string s = work_.str();
    // At the end of the text, overwrite mode has nothing to replace and appends like insert mode.
    // Only adding is limited by maxLen_; overwriting inside a full text still works.
    if (insert_ || pos_ >= int(s.size())) {
        if (int(s.size()) >= maxLen_) {
            beep(m);
            return;
        }
        s.insert(size_t(pos_), 1, c);
    } else {
        s[size_t(pos_)] = c;
    }
    work_.assign(s);
    ++pos_;
    modified_ = true;
}

// Commands work on the copy s, which goes back into work_ only if edited is still true at the end.
// Cases that return early skip that and also leave fresh_ alone, so asking for help or toggling
// insert mode does not stop the next character from replacing the text.
void LineEntry::apply(pc::Machine& m, uint8_t c) {
    std::string s = work_.str();
    int n = int(s.size());
    bool edited = true;
    switch (c) {
    case cmd::Char:
    case cmd::Increment:
    case cmd::Decrement:
        if (lastChar()) insertChar(m, char(lastChar()));
        return;
    case cmd::InsertControl: {
        // The next key goes in literally, control characters included.
        Command next = processor() ? processor()->getCommand(m, this) : Command{};
        if (next.ch) insertChar(m, char(next.ch));
        return;
    }
    case cmd::Left:
        pos_ = std::max(0, pos_ - 1);
        edited = false;
        break;
    case cmd::Right:
        pos_ = std::min(n, pos_ + 1);
        edited = false;
        break;
    case cmd::LineStart:
        pos_ = 0;
        edited = false;
        break;
    case cmd::LineEnd:
        pos_ = n;
        edited = false;
        break;
    // Passes the separators before the cursor, then the word before them: in "one two" the cursor
    // goes from 7 to 4 and then to 0.
    case cmd::WordLeft:
        while (pos_ > 0 && !isWordChar(s[size_t(pos_ - 1)])) --pos_;
        while (pos_ > 0 && isWordChar(s[size_t(pos_ - 1)])) --pos_;
        edited = false;
        break;
    // Passes the rest of the word, then the separators, to reach the next word: in "one two" from
    // 0 to 4.
    case cmd::WordRight:
        while (pos_ < n && isWordChar(s[size_t(pos_)])) ++pos_;
        while (pos_ < n && !isWordChar(s[size_t(pos_)])) ++pos_;
        edited = false;
        break;
    case cmd::DelPrev:
        if (pos_ > 0) s.erase(size_t(--pos_), 1);
        break;
    case cmd::DelChar:
        if (pos_ < n) s.erase(size_t(pos_), 1);
        break;
    // pos_ may equal the length, where erase is still valid and removes nothing; pos_ is kept
    // within 0 to n throughout.
    case cmd::DelEol: s.erase(size_t(pos_)); break;
    case cmd::DelBol:
        s.erase(0, size_t(pos_));
        pos_ = 0;
        break;
    case cmd::DelLine:
        s.clear();
        pos_ = 0;
        break;
    // Removes the word from the cursor on together with the blanks after it, so "one two" at 0
    // leaves "two". On a blank only blanks go, and on another separator that one character.
    case cmd::DelWord: {
        int end = pos_;
        while (end < n && isWordChar(s[size_t(end)])) ++end;
        while (end < n && s[size_t(end)] == ' ') ++end;
        if (end == pos_ && end < n) ++end;
        s.erase(size_t(pos_), size_t(end - pos_));
        break;
    }
    case cmd::ToggleInsert:
        insert_ = !insert_;
        setCursorShape(m, insert_ ? CursorShape::Normal : CursorShape::Block);
        return;
    case cmd::Restore:
        s = initial_.str();
        pos_ = (entryOptions_ & eopt::StartAtEnd) ? int(s.size()) : 0;
        break;
    default: handleCommand(m, c); return;
    }
    if (edited) {
        work_.assign(s);
        modified_ = true;
    }
    // Once the cursor has moved or the text was edited, typing adds to the text instead of
    // replacing it.
    fresh_ = false;
}

uint8_t LineEntry::editBuffer(pc::Machine& m, char* chars, uint8_t& len, int maxLen) {
    charField_ = false;
    // Text beyond the limit is cut off when it is loaded. As work_ then stays within 255
    // characters, its length fits the one-byte len on the way back.
    maxLen_ = std::clamp(maxLen, 0, kMaxLen);
    work_.assign(std::string_view(chars, std::min<int>(len, maxLen_)));
    initial_ = work_;
    pos_ = (entryOptions_ & eopt::StartAtEnd) ? int(work_.size()) : 0;
    offset_ = 0;
    insert_ = !(entryOptions_ & eopt::Overwrite);
    // An empty field has nothing to replace and starts as a normal one.
    fresh_ = (entryOptions_ & eopt::ReplaceOnType) && !work_.empty();
    modified_ = false;
    setCursorShape(m, insert_ ? CursorShape::Normal : CursorShape::Block);
    // Sets the scroll position before the first draw, so a long text with the cursor at its end
    // appears scrolled to it.
    placeCursor(m);
    draw(m);
    select(m);
    uint8_t c;
    for (;;) {
        placeCursor(m);
        c = readCommand(m);
        if (c == cmd::Select || c == cmd::Done || endsProcess(c)) break;
        if ((c == cmd::Up || c == cmd::Down) && (entryOptions_ & eopt::EndOnUpDown)) break;
        if (c == cmd::MouseSelect) {
            Click k = evaluateClick(m, lastMouseRow(m), lastMouseCol(m));
            if (k.area == ClickArea::Text) {
                // Column 1 is the first character shown: with offset 5, a click in column 3 puts
                // the cursor at 7. Clicks beyond the text go to its end.
                pos_ = std::min(int(work_.size()), offset_ + k.col - 1);
                fresh_ = false;
            } else if (entryOptions_ & eopt::EndOnClickOutside) {
                break;
            }
            drawContents(m);
            continue;
        }
        apply(m, c);
        placeCursor(m);
        drawContents(m);
    }
    // After Esc or an error the caller's characters and length are left as they were.
    if (c != cmd::Quit && c != cmd::Error) {
        std::string s = work_.str();
        if (entryOptions_ & eopt::Trim) {
            size_t b = s.find_first_not_of(' ');
            size_t e = s.find_last_not_of(' ');
            // A text of blanks only becomes empty; without this case the substr would start at
            // npos.
            s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        }
        pc::copyBytes(chars, s.data(), s.size());
        len = uint8_t(s.size());
    }
    setLastCommand(c);
    return c;
}

uint8_t LineEntry::editChar(pc::Machine& m, char& ch, std::string_view allowed) {
    charField_ = true;
    work_.assign(std::string_view(&ch, 1));
    pos_ = offset_ = 0;
    draw(m);
    select(m);
    setCursor(m, 1, 1);
    uint8_t c;
    for (;;) {
        c = readCommand(m);
        // Enter keeps ch as it was passed in.
        if (c == cmd::Select || endsProcess(c)) break;
        if (c == cmd::Char || c == cmd::Increment || c == cmd::Decrement) {
            // The typed character is raised to upper case before the search, so letters in allowed
            // have to be upper case to be found.
            char typed = char(std::toupper(lastChar()));
            if (typed && allowed.find(typed) != std::string_view::npos) {
                ch = typed;
                work_.assign(std::string_view(&ch, 1));
                drawContents(m);
                // A typed choice is reported as Select, so callers see the same result as for
                // Enter.
                c = cmd::Select;
                break;
            }
            reportError(m, err::NotAChoice);
            continue;
        }
        handleCommand(m, c);
    }
    charField_ = false;
    setLastCommand(c);
    return c;
}

namespace {
// Writes the prompt and runs fn on a field window right after it.
template <class Fn>
uint8_t withField(pc::Machine& m, int row, int col, std::string_view prompt, int width, const ColorSet& colors,
                  CommandProcessor* processor, uint16_t options, uint16_t helpIndex, Fn fn) {
    writeString(m, pc::Row(row), pc::Col(col), prompt, attrOf(m, colors[pair::Prompt]));
    int fieldCol = col + int(prompt.size());
    // Cuts the field at the right edge of the screen: with 80 columns and a field starting at 70,
    // at most 11 cells are left.
    width = std::min(width, screenWidth(m) - fieldCol + 1);
    LineEntry* e = make<LineEntry>(m);
    if (!e) return cmd::Error;
    uint8_t result = cmd::Error;
    if (e->create(m, row, fieldCol, width, colors, processor, options) == err::None) {
        e->setHelpIndex(helpIndex);
        result = fn(*e);
    }
    // Also reached when create failed, so the window is freed on that path too.
    e->release(m);
    delete e;
    return result;
}
}  // namespace

uint8_t readLineBuffer(pc::Machine& m, int row, int col, std::string_view prompt, char* chars, uint8_t& len, int width,
                       int maxLen, const ColorSet& colors, CommandProcessor* processor, uint16_t options,
                       uint16_t helpIndex) {
    return withField(m, row, col, prompt, width, colors, processor, options, helpIndex,
                     [&](LineEntry& e) { return e.editBuffer(m, chars, len, maxLen); });
}

uint8_t readChar(pc::Machine& m, int row, int col, std::string_view prompt, char& ch, std::string_view allowed,
                 const ColorSet& colors, CommandProcessor* processor, uint16_t helpIndex) {
    // One cell is enough, and the entry options are 0 because editChar does not look at them.
    return withField(m, row, col, prompt, 1, colors, processor, 0, helpIndex,
                     [&](LineEntry& e) { return e.editChar(m, ch, allowed); });
}

}  // namespace toolkit
