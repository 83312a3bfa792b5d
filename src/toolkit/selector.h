// Selectors: cells on a scrolling page (rows of cells beside static texts); the user moves
// between cells and selects one. Cell texts and colours come from a cell procedure.
//
// Commands: 10/11 previous/next cell (across rows), 12/13 the cell above/below nearest in
// column, 18/19 a window height up/down, 8/9 first/last cell of the row, 22/23 (and 44/45)
// first/last cell, 40/41 next/previous cell; 3 (Enter, or a click on the current cell)
// selects and ends with 3; 4, 5, 47, exit commands and commands >= 200 end as well.
#pragma once
#include <cstdint>

#include "toolkit/counted_string.h"
#include "toolkit/page_window.h"

namespace toolkit {

class Selector;

using CellText = CountedString<80>;
// Fills the text of cell `index` (0-based); returns true when it set `colours` itself.
using CellProc = bool (*)(pc::Machine&, Selector&, int index, CellText& text, AttrPair& colours);

namespace selector_pair {
constexpr int Cell = 17;     // a cell in the normal field colour
constexpr int Current = 20;  // the current cell (pair::Selected)
}  // namespace selector_pair

class Selector : public PageWindow {
public:
    struct Cell {
        uint8_t row, col, width;
        uint16_t tag;  // the program's own number for the cell
    };

    ~Selector() override;
    // Room for `maxCells` cells; fails with 8 when the heap cannot hold them.
    uint16_t create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                    CommandProcessor* processor, int pageRows, int maxCells, uint16_t helpIndex = 0);
    void release(pc::Machine& m) override;

    // Adds a cell; returns its index, or -1 when the selector is full or the cell is off the page.
    int addCell(int row, int col, int width, uint16_t tag = 0);
    int cellCount() const { return count_; }
    const Cell& cell(int index) const { return cells_[index]; }
    void setCellProc(CellProc p) { cellProc_ = p; }

    int current() const { return current_; }
    void setCurrent(pc::Machine& m, int index);

    uint8_t process(pc::Machine& m) override;
    bool handleCommand(pc::Machine& m, uint8_t command) override;
    bool mouseCommand(pc::Machine& m, uint8_t command) override;
    void drawPageRow(pc::Machine& m, int pageRow) override;
    void drawCell(pc::Machine& m, int index);

private:
    void moveTo(pc::Machine& m, int index);
    int vertical(int from, int rows) const;  // nearest cell `rows` rows away (sign = direction)
    int firstInRow(int row) const;
    int lastInRow(int row) const;
    int cellAt(int pageRow, int col) const;

    Cell* cells_ = nullptr;  // in the image heap
    int capacity_ = 0;
    int count_ = 0;
    int current_ = 0;
    CellProc cellProc_ = nullptr;
};

}  // namespace toolkit
