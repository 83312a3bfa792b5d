// A command window over a virtual page taller than its text area: static texts and
// separator rows on page rows, a vertical scroll bar over the page, and scrolling that keeps
// a given page row in view. The base of entry screens and selectors.
#pragma once
#include <cstdint>
#include <string_view>

#include "toolkit/command_window.h"
#include "toolkit/counted_string.h"
#include "toolkit/double_list.h"

namespace toolkit {

// Text written on the page at a row and column (1-based page coordinates).
struct PageText : ListNode {
    static constexpr int kLen = 78;
    uint8_t row = 0, col = 0;
    uint8_t pairIndex = 0;
    uint8_t fillChar = 0;  // a separator row: the whole row in this character, no text
    CountedString<kLen> text;
};

class PageWindow : public CommandWindow {
public:
    ~PageWindow() override;

    // The page has `pageRows` rows (at least the window height) of the text-area width.
    uint16_t create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                    CommandProcessor* processor, int pageRows, uint16_t helpIndex = 0);
    void release(pc::Machine& m) override;

    // Static text in a pair of the colour set; nullptr when memory is short.
    PageText* addText(pc::Machine& m, int row, int col, std::string_view text, int pairIndex = pair::Text);
    // A row filled with one character in the frame pair (e.g. 0xC4).
    PageText* addSeparatorLine(pc::Machine& m, int row, uint8_t ch = 0xC4);

    int pageRows() const { return pageRows_; }
    int topRow() const { return top_; }  // page row shown on the first text row
    // Scrolls so that the page row is visible; true when the view moved.
    bool showRow(int pageRow);
    void setTopRow(int pageRow);
    // Text-area row of a page row, 0 when it is not visible.
    int visibleRow(int pageRow) const;
    // Page position of a text-area cell.
    int pageRowAt(int textRow) const { return top_ + textRow - 1; }

    void drawContents(pc::Machine& m) override;
    // Draws whatever the derived window keeps on one page row (after the static texts).
    virtual void drawPageRow(pc::Machine&, int /*pageRow*/) {}
    void drawRow(pc::Machine& m, int pageRow);
    // Writes on a page row and column (clipped to the text area; nothing when not visible).
    void writePage(pc::Machine& m, int pageRow, int pageCol, std::string_view s, uint8_t attr);

    bool onClick(pc::Machine& m, const Click& click, uint8_t command) override;

protected:
    void geometryChanged(pc::Machine& m) override;

private:
    TypedList<PageText> texts_;
    int pageRows_ = 1;
    int top_ = 1;
};

}  // namespace toolkit
