// Command window: the command loop, errors and the evaluation of mouse clicks.
#include "toolkit/command_window.h"
#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

// Runs until a command ends the loop and returns that command, which also stays in lastCommand_. A
// window not yet on screen is drawn first.
uint8_t CommandWindow::process(pc::Machine& m) {
    // An error of the pending class is kept in error_ by reportError and blocks the loop from
    // starting while it stands.
    if (isPendingClass(error_)) {
        lastCommand_ = cmd::Error;
        return lastCommand_;
    }
    // A nonzero result is an error that draw has already reported, so it is only turned into a
    // command here.
    if (!shown_ && draw(m)) {
        lastCommand_ = cmd::Error;
        return lastCommand_;
    }
    select(m);
    for (;;) {
        uint8_t c = readCommand(m);
        // endsProcess is asked first, so a command that ends the loop never reaches handleCommand.
        if (endsProcess(c) || handleCommand(m, c)) break;
    }
    return lastCommand_;
}

uint8_t CommandWindow::readCommand(pc::Machine& m) {
    // With no source of commands the loop could never finish; the Error returned here makes
    // endsProcess stop it.
    if (!processor_) {
        reportError(m, err::BadKeySequence);
        lastCommand_ = cmd::Error;
        return lastCommand_;
    }
    Command c = processor_->getCommand(m, this);
    lastCommand_ = c.command;
    lastKey_ = c.key;
    lastChar_ = c.ch;
    return lastCommand_;
}

bool CommandWindow::endsProcess(uint8_t c) const {
    return c == cmd::Quit || c == cmd::Error || c >= cmd::FirstHandedBack || isExitCommand(c);
}

// True ends the loop. Commands without a case are ignored and the loop reads the next one.
bool CommandWindow::handleCommand(pc::Machine& m, uint8_t c) {
    switch (c) {
    case cmd::Help:
        if (processor_) processor_->help(m, this);
        return false;
    case cmd::MouseSelect:
    case cmd::MouseDrag:
    case cmd::MouseRepeat: return mouseCommand(m, c);
    default: return false;
    }
}

bool CommandWindow::mouseCommand(pc::Machine& m, uint8_t c) {
    Click click = evaluateClick(m, lastMouseRow(m), lastMouseCol(m));
    // Only a fresh press outside the window can end the loop, and only with the option set;
    // dragging or repeating outside does nothing.
    if (click.area == ClickArea::Outside) return c == cmd::MouseSelect && (options_ & wopt::ClickOutsideEnds);
    onClick(m, click, c);
    return false;
}

bool CommandWindow::onClick(pc::Machine&, const Click& click, uint8_t) {
    return click.area != ClickArea::Text && click.area != ClickArea::Interior && click.area != ClickArea::Outside;
}

// The window's own handler goes before the processor's, and a beep stands in when there is
// neither. error_ is set before the call so the handler can see it, and is kept afterwards only
// for the pending class.
void CommandWindow::reportError(pc::Machine& m, uint16_t code, std::string_view message) {
    error_ = code;
    ErrorProc proc = errorProc_ ? errorProc_ : (processor_ ? processor_->errorProc() : nullptr);
    if (proc) proc(m, this, code, message);
    else beep(m);
    if (!isPendingClass(code)) error_ = err::None;
}

Click CommandWindow::evaluateClick(pc::Machine&, pc::Row row, pc::Col col) const {
    int r = row.value, c = col.value;
    Click k;
    Rect f = frameRect(), in = interior();
    if (!f.contains(r, c)) return k;
    // Tested before the interior because the text area has its own origin: row and col count from
    // 1 at its corner. In the other areas they count from the interior's corner, so a click on a
    // border above it gives row 0 or less.
    if (text_.contains(r, c)) {
        k.area = ClickArea::Text;
        k.row = r - text_.top + 1;
        k.col = c - text_.left + 1;
        return k;
    }
    k.row = r - in.top + 1;
    k.col = c - in.left + 1;
    if (in.contains(r, c)) {
        k.area = ClickArea::Interior;
        return k;
    }
    k.area = ClickArea::Frame;
    // Same conditions and cells as drawScrollBars. With a text height of 10 the track has 8 cells,
    // and a click 3 rows below the upper arrow is cell 2.
    if (vbar_.on && c == f.right && r >= text_.top && r <= text_.bottom && text_.height() >= 2) {
        if (r == text_.top) k.area = ClickArea::VArrowUp;
        else if (r == text_.bottom) k.area = ClickArea::VArrowDown;
        else {
            k.area = ClickArea::VTrack;
            k.value = scrollValueAt(vbar_, r - text_.top - 1, text_.height() - 2);
        }
    } else if (hbar_.on && r == f.bottom && c >= text_.left && c <= text_.right && text_.width() >= 2) {
        if (c == text_.left) k.area = ClickArea::HArrowLeft;
        else if (c == text_.right) k.area = ClickArea::HArrowRight;
        else {
            k.area = ClickArea::HTrack;
            k.value = scrollValueAt(hbar_, c - text_.left - 1, text_.width() - 2);
        }
    }
    return k;
}

}  // namespace toolkit
