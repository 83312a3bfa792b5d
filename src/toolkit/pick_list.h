// Pick lists: a count of items laid out in columns of a fixed width inside a command window;
// the user moves a cursor over them and chooses one. Item texts come from itemText()
// (override it, or give an item procedure); protected items are shown but never current.
#pragma once
#include <cstdint>
#include <string_view>

#include "toolkit/command_window.h"
#include "toolkit/counted_string.h"

namespace toolkit {

class PickList;

using ItemText = CountedString<80>;
// Fills `text` for item `index` (1-based); returns true when the item is protected.
using PickItemProc = bool (*)(pc::Machine&, PickList& list, int index, ItemText& text);

namespace popt {
constexpr uint16_t Wrap = 0x0001;          // moving past the last item goes to the first, and back
constexpr uint16_t Marks = 0x0002;         // items can be marked (commands 119, 25, 84)
constexpr uint16_t ByColumn = 0x0004;      // items fill column by column (default: row by row)
constexpr uint16_t ClickChooses = 0x0010;  // a click on an item chooses it at once
}  // namespace popt

class PickList : public CommandWindow {
public:
    // Commands the list acts on besides the window's own.
    static constexpr uint8_t kToggleMark = cmd::ToggleItem;
    static constexpr uint8_t kUnmark = cmd::DelChar;
    static constexpr uint8_t kMarkAll = cmd::ToggleBlock;

    ~PickList() override;

    // A list over the text area `textArea` with `count` items of `columnWidth` cells.
    // Fails like CommandWindow::create, or with 8 when marks do not fit the heap.
    uint16_t create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t windowOptions,
                    CommandProcessor* processor, int count, int columnWidth, uint16_t listOptions = 0);
    void release(pc::Machine& m) override;

    void setItemProc(PickItemProc p) { itemProc_ = p; }
    // The text of item `index` and whether it is protected.
    virtual bool itemText(pc::Machine& m, int index, ItemText& text);

    int count() const { return count_; }
    // Changes the item count (marks are cleared); current and first are kept in range.
    uint16_t setCount(pc::Machine& m, int count);
    int columnWidth() const { return colWidth_; }
    // Blanks written before and after each item inside its column.
    void setItemMargins(int before, int after);
    int columns() const;  // items per row
    int rows() const { return height(); }

    int current() const { return current_; }
    void setCurrent(int index);           // keeps the current item visible
    int first() const { return first_; }  // first item shown
    void setFirst(int index);
    int chosen() const { return chosen_; }  // item chosen by the last process (0: none)

    // "More" headers: the text at a frame position, whose characters at upIndex/downIndex
    // (0-based) become arrows while items lie above or below the shown ones.
    void setMoreHeader(uint8_t position, std::string_view text, int upIndex, int downIndex);

    bool marked(int index) const;
    void setMarked(int index, bool on);
    int markedCount() const;

    uint16_t listOptions() const { return listOptions_; }
    void setListOptions(uint16_t o) { listOptions_ = o; }

    void drawContents(pc::Machine& m) override;
    void drawItem(pc::Machine& m, int index);
    // Runs the list: 3 (Enter on a selectable item) ends with chosen() set; 4, 5, exit
    // commands and commands >= 200 end as in every command window.
    uint8_t process(pc::Machine& m) override;
    bool handleCommand(pc::Machine& m, uint8_t command) override;
    // A click on an item makes it current; on the current item (or with ClickChooses) it
    // chooses it and ends the loop with 3. Scroll-bar clicks move through the list.
    bool mouseCommand(pc::Machine& m, uint8_t command) override;
    bool onClick(pc::Machine& m, const Click& click, uint8_t command) override;

protected:
    // Moves the cursor by `step` items, passing protected ones; stays when none is found.
    bool moveBy(pc::Machine& m, int step, bool clamp = false);
    void moveTo(pc::Machine& m, int index);
    int itemAtCell(int row, int col) const;  // text-area coordinates; 0 when none
    void geometryChanged(pc::Machine& m) override;

private:
    int cellWidth() const { return marginBefore_ + colWidth_ + marginAfter_; }
    int visibleCount() const { return columns() * rows(); }
    void cellOf(int index, int& row, int& col) const;  // text-area coordinates of an item
    void keepVisible();
    void updateMore(pc::Machine& m);
    int selectableFrom(pc::Machine& m, int index, int step);
    int unit() const { return (listOptions_ & popt::ByColumn) ? rows() : columns(); }
    int align(int index) const { return (index - 1) / unit() * unit() + 1; }

    int count_ = 0;
    int colWidth_ = 1;
    uint8_t marginBefore_ = 0, marginAfter_ = 0;
    int current_ = 1;
    int first_ = 1;
    int chosen_ = 0;
    uint16_t listOptions_ = 0;
    PickItemProc itemProc_ = nullptr;
    uint8_t* marks_ = nullptr;  // one bit per item, in the image heap
    uint8_t morePos_ = 0;
    int8_t moreUp_ = -1, moreDown_ = -1;
    CountedString<CommandWindow::kHeaderLen> moreText_;
};

}  // namespace toolkit
