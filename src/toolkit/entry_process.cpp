// Entry screen: the command loop, editing the current field and leaving it.
#include <algorithm>

#include "toolkit/entry_screen.h"
#include "toolkit/line_entry.h"
#include "toolkit/mouse.h"
#include "toolkit/string_utils.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
bool isSwitch(const EntryField& f) { return f.kind() == FieldKind::YesNo || f.kind() == FieldKind::Choice; }
}  // namespace

void EntryScreen::refuse(pc::Machine& m, uint16_t code, std::string_view message) {
    reportError(m, code, message);
    takeError();  // a refused field is handled here; nothing stays pending on the screen
}

// entered_ records that preEdit_ has run for this visit, so process() does not repeat it when a
// field is refused and edited again. modified_ is cleared here because Quit skips store(), the
// step that otherwise sets it.
void EntryScreen::enterCurrent(pc::Machine& m) {
    entered_ = true;
    current_->modified_ = false;
    if (preEdit_) preEdit_(m, *this, *current_);
}

// Stores only a value that passes check(), so a refusal leaves the caller's variable alone.
// postEdit_ runs after the store and therefore sees the new value and an up-to-date modified_.
bool EntryScreen::leaveCurrent(pc::Machine& m) {
    EntryField& f = *current_;
    CountedString<80> message;
    if (uint16_t e = check(m, f, message)) {
        refuse(m, e, message.view());
        return false;
    }
    store(f);
    entered_ = false;
    drawField(m, f);
    if (postEdit_) postEdit_(m, *this, f);
    return true;
}

// Walks round the list, wrapping at either end and skipping protected fields. The step limit is
// the field count, so the walk ends at `from` itself: a sole open field is returned again, and if
// all are protected the result is null. Starting from the last field with direction 1 gives the
// first open one.
EntryField* EntryScreen::neighbour(EntryField* from, int direction) const {
    EntryField* f = from;
    for (uint16_t i = 0; i < fields_.count(); ++i) {
        f = direction > 0 ? fields_.next(f) : fields_.prev(f);
        if (!f) f = direction > 0 ? fields_.first() : fields_.last();
        if (!(f->options() & fopt::Protected)) return f;
    }
    return nullptr;
}

// A field's columns are a half-open range: column 10 with width 3 answers to 10, 11 and 12. The
// result is null for clicks outside the text area, on blank space or on a protected field.
EntryField* EntryScreen::fieldAtClick(pc::Machine& m) {
    Click k = evaluateClick(m, lastMouseRow(m), lastMouseCol(m));
    if (k.area != ClickArea::Text) return nullptr;
    int row = pageRowAt(k.row);
    for (EntryField* f = fields_.first(); f; f = fields_.next(f))
        if (f->row() == row && k.col >= f->col() && k.col < f->col() + f->width() && !(f->options() & fopt::Protected))
            return f;
    return nullptr;
}

void EntryScreen::step(pc::Machine& m, EntryField& f, bool back) {
    if (f.kind_ == FieldKind::YesNo) {
        f.value_ = !f.value_;
    } else {
        // At least 1, so a choice field without names does not divide by zero.
        int n = std::max(1, f.choiceCount());
        // Adding n - 1 steps back without going negative: with 3 choices, 0 goes to (0 + 2) % 3 =
        // 2.
        f.value_ = (f.value_ + (back ? n - 1 : 1)) % n;
    }
    drawField(m, f);
}

// Runs a temporary LineEntry at the field's place, working directly on f.text_; the caller's
// variable waits for store(). A failure to set it up returns cmd::Error, which ends process().
uint8_t EntryScreen::editText(pc::Machine& m, EntryField& f) {
    int r = visibleRow(f.row_);
    // A full field keeps the cell after it for the cursor, so its text does not scroll.
    int w = std::min<int>(f.width_ + (f.maxLen_ >= f.width_ ? 1 : 0), width() - f.col_ + 1);
    if (!r || w < 1) return cmd::Error;
    LineEntry* e = make<LineEntry>(m);
    if (!e) {
        reportError(m, err::NoMemory);
        return cmd::Error;
    }
    uint16_t options = eopt::EndOnUpDown | eopt::StartAtEnd | eopt::EndOnClickOutside;
    if (f.options_ & fopt::Upper) options |= eopt::Upper;
    if (f.options_ & fopt::ReplaceOnType) options |= eopt::ReplaceOnType;
    if (f.options_ & fopt::Trim) options |= eopt::Trim;
    uint8_t c = cmd::Error;
    uint16_t created = e->create(m, screenRow(r + textRowOffset()), screenCol(f.col_ + textColOffset()), w, colors(),
                                 processor(), options);
    if (created) {
        reportError(m, created);
    } else {
        e->setHelpIndex(f.helpIndex_ ? f.helpIndex_ : helpIndex());
        if (errorProc()) e->setErrorProc(errorProc());
        // process() moves between fields on these commands, so the editor has to end and hand them
        // back.
        for (uint8_t x : {cmd::NextField, cmd::PrevField, cmd::FirstField, cmd::LastField}) e->addExitCommand(x);
        for (int x = 0; x < 256; ++x)
            if (isExitCommand(uint8_t(x))) e->addExitCommand(uint8_t(x));
        c = e->editBuffer(m, f.text_.chars, f.text_.len, f.maxLen_);
        setLastKey(e->lastKey(), e->lastChar());
    }
    e->release(m);
    delete e;
    drawField(m, f);
    return c;
}

// Only f.value_ changes here; store() writes the variable when the field is left. `continue`
// restarts the loop, which redraws the field with its new value, while returned commands are left
// for process() to act on.
uint8_t EntryScreen::editSwitch(pc::Machine& m, EntryField& f) {
    for (;;) {
        drawField(m, f);
        setCursor(m, visibleRow(f.row_) + textRowOffset(), f.col_ + textColOffset());
        select(m);
        uint8_t c = readCommand(m);
        switch (c) {
        case cmd::Char: {
            char ch = str::upper(char(lastChar()));
            if (f.kind_ == FieldKind::YesNo && (ch == 'Y' || ch == 'N')) {
                f.value_ = ch == 'Y';
                continue;
            }
            // A choice is picked by its first letter.
            bool picked = false;
            for (int i = 0; i < f.choiceCount() && f.kind_ == FieldKind::Choice && !picked; ++i)
                if (!f.choiceName(i).empty() && str::upper(f.choiceName(i)[0]) == ch) f.value_ = i, picked = true;
            if (!picked) beep(m);
            continue;
        }
        case cmd::Increment: step(m, f, false); continue;
        case cmd::Decrement: step(m, f, f.options_ & fopt::DecrementBack); continue;
        case cmd::MouseSelect:
            if (fieldAtClick(m) == &f) {
                step(m, f, false);
                continue;
            }
            // process() evaluates the same click again to find what it hit.
            return c;
        case cmd::Help: {
            uint16_t own = helpIndex();
            // The field's own help index stands in for this one call; the screen's is put back
            // afterwards.
            if (f.helpIndex_) setHelpIndex(f.helpIndex_);
            handleCommand(m, c);
            setHelpIndex(own);
            continue;
        }
        case cmd::Select:
        case cmd::Up:
        case cmd::Down:
        case cmd::Done:
        case cmd::NextField:
        case cmd::PrevField:
        case cmd::FirstField:
        case cmd::LastField: return c;
        default:
            if (endsProcess(c)) return c;
            handleCommand(m, c);
            continue;
        }
    }
}

uint8_t EntryScreen::editCurrent(pc::Machine& m) {
    return isSwitch(*current_) ? editSwitch(m, *current_) : editText(m, *current_);
}

uint8_t EntryScreen::process(pc::Machine& m) {
    if (isPendingClass(pendingError()) || (!shown() && draw(m))) {
        setLastCommand(cmd::Error);
        return cmd::Error;
    }
    // Going forward from the last field wraps round, which gives the first unprotected field, or
    // null when there is none.
    if (!current_ || (current_->options() & fopt::Protected)) current_ = neighbour(fields_.last(), 1);
    if (!current_) {
        reportError(m, err::NoSelectableItem);
        takeError();
        setLastCommand(cmd::Error);
        return cmd::Error;
    }
    select(m);
    for (;;) {
        if (showRow(current_->row_)) drawContents(m);
        if (!entered_) enterCurrent(m);
        uint8_t c = editCurrent(m);
        EntryField* to = nullptr;
        switch (c) {
        case cmd::Error: setLastCommand(c); return c;
        case cmd::Quit:
            // Leaving without storing: the field shows its variable again.
            loadField(*current_);
            entered_ = false;
            drawField(m, *current_);
            if (postEdit_) postEdit_(m, *this, *current_);
            setLastCommand(c);
            return c;
        case cmd::Select:
        case cmd::Down:
        case cmd::NextField: to = neighbour(current_, 1); break;
        case cmd::Up:
        case cmd::PrevField: to = neighbour(current_, -1); break;
        case cmd::FirstField: to = neighbour(fields_.last(), 1); break;
        case cmd::LastField: to = neighbour(fields_.first(), -1); break;
        case cmd::MouseSelect: {
            to = fieldAtClick(m);
            if (to) break;
            Click k = evaluateClick(m, lastMouseRow(m), lastMouseCol(m));
            if (k.area == ClickArea::VArrowUp) to = neighbour(current_, -1);
            else if (k.area == ClickArea::VArrowDown) to = neighbour(current_, 1);
            else if (CommandWindow::mouseCommand(m, c) && leaveCurrent(m)) {
                setLastCommand(c);
                return c;
            }
            break;
        }
        default:
            // A value that fails its check cancels the command, and the loop edits the same field
            // again.
            if ((c == cmd::Done || endsProcess(c)) && leaveCurrent(m)) {
                setLastCommand(c);
                return c;
            }
            break;
        }
        // leaveCurrent() is tested last, so a move to the same field or to none neither validates
        // nor stores. If it refuses, entered_ stays true and the field is edited again without
        // another preEdit_.
        if (to && to != current_ && leaveCurrent(m)) setCurrentField(m, to);
    }
}

}  // namespace toolkit
