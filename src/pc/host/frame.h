// A snapshot of what the PC's display shows: text cells, cursor and the blink mode, read
// from video memory and the BIOS data area exactly as the video adapter would.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace pc::host {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    constexpr bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { Underline, Block };

struct Frame {
    int rows = 25;
    int cols = 80;
    std::vector<Cell> cells;  // rows * cols, row-major
    bool text = true;         // false in graphics modes (nothing to show as text)
    bool mono = false;        // mode 7: attributes mean underline/intense/reverse
    bool blink = true;        // attribute bit 7 blinks (else it is a bright background)
    int cursorRow = 0, cursorCol = 0;
    bool cursorVisible = true;
    CursorShape cursorShape = CursorShape::Underline;

    bool operator==(const Frame&) const = default;
    Cell& at(int r, int c) { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
    const Cell& at(int r, int c) const { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
};

// Reads the current page of text video memory, mode, rows, columns, cursor and blink bit.
Frame captureFrame(Machine& m);
void captureFrame(Machine& m, Frame& into);  // reuses `into`'s storage

// Where the active page's text cells live (segment B000h in mode 7, else B800h).
Far videoPageAddress(Machine& m);

}  // namespace pc::host
