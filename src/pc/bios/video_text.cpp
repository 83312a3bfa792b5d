// Text output of the video BIOS: scrolling, writing at the cursor and console characters.
// Graphics modes keep the cursor bookkeeping but draw nothing.
#include <algorithm>

#include "pc/bios/video_logic.h"

namespace pc::bios {

namespace {
// Both column bounds are inclusive, and from and to must differ in a way that suits the caller's
// row order, since each cell is written as soon as it is read.
void copyRow(Machine& m, int page, int from, int to, int left, int right) {
    for (int c = left; c <= right; ++c) writeCell(m, Row(to), Col(c), readCell(m, Row(from), Col(c), page), page);
}

void blankRow(Machine& m, int page, int row, int left, int right, uint8_t attr) {
    for (int c = left; c <= right; ++c) writeCell(m, Row(row), Col(c), Cell{' ', attr}, page);
}
}  // namespace

// The window is clipped to the screen first, and one that is empty after that changes nothing. A
// line count above the window's height clears it, just as 0 does.
void scrollWindow(Machine& m, int page, Rect r, int lines, uint8_t attr, bool up) {
    if (!inTextMode(m)) return;
    int top = std::max(0, r.top.value), left = std::max(0, r.left.value);
    int bottom = std::min(screenRows(m) - 1, r.bottom.value);
    int right = std::min(screenColumns(m) - 1, r.right.value);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;  // 0: clear the window
    if (up) {
        // Runs from the top down so that each source row is read before it is overwritten. With 25
        // rows and one line, row 0 takes row 1, and so on, and row 24 is blanked.
        for (int row = top; row <= bottom; ++row) {
            if (row + lines <= bottom) copyRow(m, page, row + lines, row, left, right);
            else blankRow(m, page, row, left, right, attr);
        }
    } else {
        // Scrolling down needs the opposite order, from the bottom up, for the same reason.
        for (int row = bottom; row >= top; --row) {
            if (row - lines >= top) copyRow(m, page, row - lines, row, left, right);
            else blankRow(m, page, row, left, right, attr);
        }
    }
}

void writeAtCursor(Machine& m, int page, uint8_t ch, std::optional<uint8_t> attr, int count) {
    if (!inTextMode(m)) return;
    int cols = screenColumns(m), cells = cols * screenRows(m);
    int pos = cursorRow(m, page).value * cols + cursorCol(m, page).value;
    // The cursor itself stays where it is. The run wraps onto following rows and stops at the last
    // cell of the page; it never scrolls.
    for (int i = 0; i < count && pos + i < cells; ++i) {
        Row r((pos + i) / cols);
        Col c((pos + i) % cols);
        Cell cell = readCell(m, r, c, page);
        cell.ch = ch;
        if (attr) cell.attr = *attr;
        writeCell(m, r, c, cell, page);
    }
}

Cell readAtCursor(Machine& m, int page) {
    if (!inTextMode(m)) return Cell{0, 0};
    return readCell(m, cursorRow(m, page), cursorCol(m, page), page);
}

// In graphics modes the cursor still moves and wraps, though no cell is read or written.
void putChar(Machine& m, int page, uint8_t ch, std::optional<uint8_t> attr) {
    int rows = screenRows(m), cols = screenColumns(m);
    int row = cursorRow(m, page).value, col = cursorCol(m, page).value;
    bool text = inTextMode(m);
    switch (ch) {
    case 0x07: m.host().beep(m); return;
    case 0x08:
        if (col > 0) --col;
        break;
    case 0x0A: ++row; break;
    case 0x0D: col = 0; break;
    default:
        // setCursorPosition accepts positions off the screen, so the cell is checked before it is
        // touched.
        if (text && row < rows && col < cols) {
            Cell cell = readCell(m, Row(row), Col(col), page);
            cell.ch = ch;
            if (attr) cell.attr = *attr;
            writeCell(m, Row(row), Col(col), cell, page);
        }
        // After column 79 of 80 the cursor goes to column 0 of the next row at once, so filling
        // the bottom right cell scrolls the page.
        if (++col >= cols) {
            col = 0;
            ++row;
        }
    }
    if (row >= rows) {
        // The new line takes the attribute of the cell the cursor is on.
        uint8_t fill = text ? readCell(m, Row(rows - 1), Col(std::min(col, cols - 1)), page).attr : 0;
        // The attribute is read before this call because scrolling changes the bottom row. One
        // line is scrolled however far below the screen the cursor was.
        scrollWindow(m, page, Rect{Row(0), Col(0), Row(rows - 1), Col(cols - 1)}, 1, fill, true);
        row = rows - 1;
    }
    setCursorPosition(m, page, Row(row), Col(col));
}

}  // namespace pc::bios
