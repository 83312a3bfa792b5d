/*
 * Shows the 256-line chart through a window that scrolls both ways. topCode_ is the byte value on
 * the first text row and leftCol_ the number of chart columns hidden at the left; keys and mouse
 * change them through scrollBy and scrollColumns, which clamp to the limits from computeLimits.
 * Rows are not stored but built by chart::line whenever they are drawn. create must succeed before
 * process, which draws the window and runs the command loop.
 */
#include "utilities/quick_ref_win.h"

#include <algorithm>
#include <string>

#include "config/commands.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace utilities {

namespace K = config::cmd;

uint16_t QuickRefWin::create(pc::Machine& m, toolkit::CommandProcessor* keys, int x1, int y1, int x2, int y2) {
    const uint16_t options =
        uint16_t(toolkit::toolkitData(m).defaultWindowOptions | toolkit::wopt::Framed | toolkit::wopt::HideCursor);
    if (uint16_t e =
            CommandWindow::create(m, toolkit::Rect{y1 + 2, x1, y2, x2}, toolkit::defaultColorSet(), options, keys))
        return e;
    // The text area starts two rows below y1, and the frame is then extended up by two to make
    // room for the column headings and a separator.
    if (uint16_t e = extendFrame(m, 2, 0, 0, 0)) return e;
    addSeparator(2);
    chartFlags_ = kPageArrows | kBlinking;
    topCode_ = leftCol_ = 0;
    // Real limits are never negative, so -1 makes computeLimits see a change and set both scroll
    // ranges the first time.
    maxTop_ = maxLeft_ = -1;
    computeLimits();
    chartAttr_ = colors()[toolkit::pair::Text];
    altAttr_ = colors()[toolkit::pair::Highlight];
    return 0;
}

void QuickRefWin::setChartAttrs(toolkit::AttrPair chart, toolkit::AttrPair alt) {
    chartAttr_ = toolkit::resolved(chart);
    altAttr_ = toolkit::resolved(alt);
}

void QuickRefWin::computeLimits() {
    pageRows_ = uint8_t(height());
    pageCols_ = uint8_t(width());
    // The limits let the last page end exactly at the chart's edge: 20 rows give a top of 236,
    // showing 236 to 255, and 60 columns give a left of 18. A window wider than the chart gets 0.
    // After growing, the clamps below pull the position back.
    const int16_t top = int16_t(256 - pageRows_), left = int16_t(std::max(0, chart::kWidth - pageCols_));
    const bool changed = top != maxTop_ || left != maxLeft_;
    maxTop_ = top;
    maxLeft_ = left;
    topCode_ = std::min(topCode_, maxTop_);
    leftCol_ = std::min(leftCol_, maxLeft_);
    if (changed) {
        setVRange(0, maxTop_);
        setHRange(0, maxLeft_);
    }
}

void QuickRefWin::geometryChanged(pc::Machine&) { computeLimits(); }

chart::Attrs QuickRefWin::lineAttrs(pc::Machine& m) const {
    return chart::Attrs{attr(m, toolkit::pair::Text), toolkit::attrOf(m, chartAttr_), toolkit::attrOf(m, altAttr_)};
}

void QuickRefWin::writeLine(pc::Machine& m, int interiorRow, const chart::Line& line) {
    // What lies right of the chart is padded with blanks in the chart attribute.
    const uint8_t pad = toolkit::attrOf(m, chartAttr_);
    // pageCols_ is a uint8_t, so at most 255 cells are filled.
    char text[256];
    uint8_t attrs[256];
    const int n = pageCols_;
    for (int i = 0; i < n; ++i) {
        const bool inside = leftCol_ + i < chart::kWidth;
        text[i] = inside ? line.text[size_t(leftCol_) + size_t(i)] : ' ';
        attrs[i] = inside ? line.attrs[size_t(leftCol_) + size_t(i)] : pad;
    }
    writeAttrs(m, interiorRow, 1, std::string_view(text, size_t(n)), std::span<const uint8_t>(attrs, size_t(n)));
}

void QuickRefWin::writeChartRow(pc::Machine& m, int textRow) {
    // Text rows count from 1, so row 1 shows topCode_ itself. The cast cannot wrap while topCode_
    // is at most maxTop_.
    writeLine(m, textRow + textRowOffset(), chart::line(uint8_t(topCode_ + textRow - 1), blinking(), lineAttrs(m)));
}

void QuickRefWin::drawContents(pc::Machine& m) {
    computeLimits();
    CommandWindow::drawContents(m);
    chart::Line heading;
    const uint8_t text = attr(m, toolkit::pair::Text);
    for (int i = 0; i < chart::kWidth; ++i) {
        heading.text[size_t(i)] = chart::kHeadings[size_t(i)];
        heading.attrs[size_t(i)] = text;
    }
    writeLine(m, 1, heading);
    for (int r = 1; r <= pageRows_; ++r) writeChartRow(m, r);
    setVPos(m, topCode_);
    setHPos(m, leftCol_);
}

void QuickRefWin::scrollBy(pc::Machine& m, int lines) {
    const int16_t top = int16_t(std::clamp(topCode_ + lines, 0, int(maxTop_)));
    if (top == topCode_) return;
    const int moved = top - topCode_;
    topCode_ = top;
    // A move of one line shifts the picture and writes just the row uncovered, at the bottom going
    // down or at the top going up. The test uses the clamped distance, so Page Down from 235 with
    // a limit of 236 also comes here. topCode_ must already be updated, since writeChartRow reads
    // it.
    if (moved == 1 || moved == -1) {
        scroll(m, moved == 1);
        writeChartRow(m, moved == 1 ? pageRows_ : 1);
        setVPos(m, topCode_);
    } else {
        drawContents(m);
    }
}

void QuickRefWin::scrollColumns(pc::Machine& m, int columns) {
    const int16_t left = int16_t(std::clamp(leftCol_ + columns, 0, int(maxLeft_)));
    if (left == leftCol_) return;
    leftCol_ = left;
    // Every row changes, the headings too, so the whole contents are redrawn.
    drawContents(m);
}

uint8_t QuickRefWin::process(pc::Machine& m) {
    toolkit::setBlink(m, blinking());
    computeLimits();
    setVRange(0, maxTop_);
    setHRange(0, maxLeft_);
    if (draw(m)) {
        setLastCommand(config::cmd::Error);
        return config::cmd::Error;
    }
    select(m);
    setCursorShape(m, toolkit::CursorShape::Hidden);
    for (;;) {
        const uint8_t c = readCommand(m);
        // Ending commands are tested first and never reach handleCommand, which returns false for
        // all commands it deals with itself.
        if (endsProcess(c) || handleCommand(m, c)) break;
    }
    return lastCommand();
}

bool QuickRefWin::handleCommand(pc::Machine& m, uint8_t c) {
    switch (c) {
    case K::Up: scrollBy(m, -1); break;
    case K::Down: scrollBy(m, 1); break;
    case K::PageUp: scrollBy(m, -pageRows_); break;
    case K::PageDown: scrollBy(m, pageRows_); break;
    case K::FileTop: scrollBy(m, -topCode_); break;
    case K::FileEnd: scrollBy(m, maxTop_ - topCode_); break;
    case K::Left: scrollColumns(m, -1); break;
    case K::Right: scrollColumns(m, 1); break;
    case K::WordLeft: scrollColumns(m, -10); break;
    case K::WordRight: scrollColumns(m, 10); break;
    case K::LineStart: scrollColumns(m, -leftCol_); break;
    case K::LineEnd: scrollColumns(m, maxLeft_ - leftCol_); break;
    case K::chart::ToggleBlink:
        // The flag flips first because both calls below read it; the redraw is needed since the
        // samples and background names depend on it.
        chartFlags_ ^= kBlinking;
        toolkit::setBlink(m, blinking());
        drawContents(m);
        break;
    case config::cmd::Help:
    case config::cmd::MouseSelect:
    case config::cmd::MouseDrag:
    case config::cmd::MouseRepeat: return CommandWindow::handleCommand(m, c);
    default: break;  // every other command is ignored
    }
    return false;
}

bool QuickRefWin::mouseCommand(pc::Machine& m, uint8_t c) {
    const toolkit::Click k = evaluateClick(m, toolkit::lastMouseRow(m), toolkit::lastMouseCol(m));
    switch (k.area) {
    // A press or drag outside returns true, but a repeat there returns false.
    case toolkit::ClickArea::Outside: return c != config::cmd::MouseRepeat;
    case toolkit::ClickArea::VArrowUp: scrollBy(m, (chartFlags_ & kPageArrows) ? -pageRows_ : -1); break;
    case toolkit::ClickArea::VArrowDown: scrollBy(m, (chartFlags_ & kPageArrows) ? pageRows_ : 1); break;
    case toolkit::ClickArea::HArrowLeft: scrollColumns(m, -10); break;
    case toolkit::ClickArea::HArrowRight: scrollColumns(m, 10); break;
    // The track's value is a position, not a distance, so the current one is subtracted: 100 with
    // topCode_ at 40 scrolls by 60.
    case toolkit::ClickArea::VTrack: scrollBy(m, k.value - topCode_); break;
    case toolkit::ClickArea::HTrack: scrollColumns(m, k.value - leftCol_); break;
    default: break;  // clicks on the chart or the frame stay in the window
    }
    return false;
}

}  // namespace utilities
