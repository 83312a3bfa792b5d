/*
 * Joins the editor engine to a command window: the engine draws, reads keys, places the cursor and
 * reads the mouse through virtual methods that are answered here with window and toolkit calls.
 * Init builds the window first and the engine state second, and release takes them down in
 * reverse. Process then runs the engine's loop, with beginLoop and endLoop around it to show the
 * window and the mouse pointer. Engine rows count from 0 and window rows from 1, so rows are
 * converted on the way in and out, while columns count from 1 on both sides.
 */
#include "editor/edwin.h"

#include <cstdio>
#include <string>

#include "toolkit/console.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace editor {

using toolkit::ClickArea;

Edwin::~Edwin() = default;

// Each failure undoes the steps already taken, so a null result leaves no window or editor object
// behind.
Edwin* Edwin::init(pc::Machine& m, toolkit::Rect textArea, const toolkit::ColorSet& colors, uint16_t windowOptions,
                   uint32_t options, toolkit::CommandProcessor* processor, EdShared& shared, uint8_t tabSize,
                   std::string_view defaultExtension) {
    auto* e = toolkit::make<Edwin>(m);
    if (!e) {
        toolkit::consoleWriteLine(m, "Error 8 initing CommandWindow");
        return nullptr;
    }
    if (uint16_t code = e->create(m, textArea, colors, windowOptions, processor)) {
        toolkit::consoleWriteLine(m, "Error " + std::to_string(code) + " initing CommandWindow");
        delete e;
        return nullptr;
    }
    EdColours c;
    c.text = colors[toolkit::pair::Text];
    c.control = colors[toolkit::pair::Control];
    c.highlight = colors[toolkit::pair::Highlight];
    c.block = colors[toolkit::pair::Marked];
    c.marker = colors[toolkit::pair::Marker];
    if (!e->initCore(toolkit::imageHeap(m), shared, textArea.width(), textArea.height(), options, c, tabSize,
                     defaultExtension)) {
        // A failed initCore has already freed the text and scratch lists, so the window's own
        // release is called directly instead of the override that also ends the engine.
        e->CommandWindow::release(m);
        delete e;
        return nullptr;
    }
    return e;
}

// The engine's lines go first, then the window; the object itself is not deleted here.
void Edwin::release(pc::Machine& m) {
    doneCore();
    CommandWindow::release(m);
}

uint8_t Edwin::process(pc::Machine& m) {
    runLoop(m);
    return CommandWindow::lastCommand();
}

void Edwin::drawContents(pc::Machine& m) {
    if (EdwinCore::text_) {
        EdLine* l = topLine_;
        // Rows below the last line are drawn too, with a null line, so that old contents do not
        // stay on the screen.
        for (int r = 0; r <= lastRow_; ++r, l = l ? l->next.get() : nullptr) drawRow(m, r, l);
        redrawAll_ = 0;
    }
    CommandWindow::drawContents(m);
}

void Edwin::reportError(pc::Machine& m, uint16_t code, std::string_view message) {
    CommandWindow::reportError(m, code, message);
}

// Both arrays must hold width_ bytes, one attribute for each character. The guard keeps the mouse
// pointer hidden until the row is written.
void Edwin::putRow(pc::Machine& m, int row, const uint8_t* chars, const uint8_t* attrs) {
    if (!shown()) return;
    toolkit::PointerGuard hide(m);
    writeAttrs(m, textRowOffset() + row + 1, textColOffset() + 1,
               std::string_view(reinterpret_cast<const char*>(chars), size_t(width_)),
               std::span<const uint8_t>(attrs, size_t(width_)));
}

bool Edwin::keyWaiting(pc::Machine& m) { return processor() && processor()->keyWaiting(m); }

// The refused count is asked for when no key is waiting, so that the message does not interrupt a
// paste still being read.
uint8_t Edwin::readCommand(pc::Machine& m, uint8_t& ch) {
    // Once a paste is in, what of it the PC could not type is told, once.
    if (!keyWaiting(m))
        if (uint16_t n = toolkit::refusedPaste(m)) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "%u pasted character%s not typed: not in code page 437", unsigned(n),
                          n == 1 ? " was" : "s were");
            reportError(m, err::PasteRefused, msg);
            updateView(m);  // the status line again
        }
    uint8_t c = CommandWindow::readCommand(m);
    // Taken after the window has read the command, since lastChar belongs to the command just
    // read.
    ch = lastChar();
    return c;
}

uint16_t Edwin::readRawKey(pc::Machine& m) { return toolkit::readKey(m); }
bool Edwin::keyPasted(pc::Machine& m) { return toolkit::keyPasted(m); }

void Edwin::waitForKey(pc::Machine& m) {
    while (!keyWaiting(m)) m.idleForInput();
}

void Edwin::placeCursor(pc::Machine& m, int row, int col, bool insertShape) {
    setCursorShape(m, insertShape ? toolkit::CursorShape::Insert : toolkit::CursorShape::Normal);
    setCursor(m, textRowOffset() + row + 1, textColOffset() + col);
}

void Edwin::setBlockCursor(pc::Machine& m) { setCursorShape(m, toolkit::CursorShape::Block); }

void Edwin::setScrollRanges(pc::Machine& m, int hMax, int32_t vMax) {
    setHRange(0, hMax);
    setVRange(1, int(std::min<int32_t>(vMax, 32767)));
    if (shown()) drawScrollBars(m);
}

void Edwin::setScrollPositions(pc::Machine& m, int h, int32_t v) {
    if (hbar().on && hbar().pos != h) setHPos(m, h);
    if (vbar().on && vbar().pos != v) setVPos(m, int(std::min<int32_t>(v, 32767)));
}

uint8_t Edwin::attribute(pc::Machine& m, AttrPair p) const { return toolkit::attrOf(m, p); }

// Empties the whole stream: typed characters are gathered and other commands in it are dropped.
// With no processor or an empty stream, text keeps its old contents.
bool Edwin::takeStreamText(pc::Machine& m, Counted<255>& text) {
    toolkit::CommandProcessor* p = processor();
    if (!p || p->streamCount() == 0) return false;
    text.clear();
    while (p->streamCount() > 0) {
        toolkit::Command c = p->getCommand(m, this);
        if (c.command == cmd::Char) text.push_back(char(c.ch));
    }
    return true;
}

// The window and the engine each keep a last command of their own; process returns the window's,
// so both must be set.
void Edwin::setLastCommand(uint8_t c) {
    CommandWindow::setLastCommand(c);
    EdwinCore::setLastCommand(c);
}

bool Edwin::beginLoop(pc::Machine& m) {
    // A nonzero result from draw means the window could not be shown; the loop is refused and
    // Error becomes the window's last command.
    if (!shown() && draw(m)) {
        CommandWindow::setLastCommand(cmd::Error);
        return false;
    }
    select(m);
    // An error of the pending class ends the program with exit code 1. Its message is padded to
    // the screen's width so that it covers the whole top row.
    if (uint16_t code = pendingError(); toolkit::isPendingClass(code)) {
        std::string msg = "Fatal Error " + std::to_string(code);
        msg.resize(size_t(toolkit::screenWidth(m)), ' ');
        toolkit::writeString(m, pc::Row(1), pc::Col(1), msg, 0x4F);
        toolkit::exitProgram(m, 1);
    }
    if (toolkit::mouseInUse(m)) toolkit::showMouse(m);
    toolkit::refusedPaste(m);  // a paste into another program is not the editor's to tell
    return true;
}

void Edwin::endLoop(pc::Machine& m) {
    if (toolkit::mouseInUse(m)) toolkit::hideMouse(m);
}

void Edwin::beep(pc::Machine& m) { toolkit::beep(m); }

// Turns a window click into the engine's terms. The row loses 1, so the first text row becomes 0;
// areas not named in the switch count as Frame.
MouseHit Edwin::evaluateClick(pc::Machine& m) {
    toolkit::Click k = CommandWindow::evaluateClick(m, toolkit::lastMouseRow(m), toolkit::lastMouseCol(m));
    MouseHit h;
    h.row = k.row - 1;
    h.col = k.col;
    h.value = k.value;
    switch (k.area) {
    case ClickArea::Outside: h.kind = MouseHit::Outside; break;
    case ClickArea::Text: h.kind = MouseHit::Text; break;
    case ClickArea::VArrowUp: h.kind = MouseHit::ArrowUp; break;
    case ClickArea::VArrowDown: h.kind = MouseHit::ArrowDown; break;
    case ClickArea::VTrack: h.kind = MouseHit::VTrack; break;
    case ClickArea::HArrowLeft: h.kind = MouseHit::ArrowLeft; break;
    case ClickArea::HArrowRight: h.kind = MouseHit::ArrowRight; break;
    case ClickArea::HTrack: h.kind = MouseHit::HTrack; break;
    default: h.kind = MouseHit::Frame; break;
    }
    return h;
}

}  // namespace editor
