// Menus: a bar whose items open pull-down windows, or a single vertical menu. Every menu
// window is a command window; a tree of them shares one command processor (the menu key
// table) and is run from its root.
#pragma once
#include <cstdint>
#include <string_view>

#include "toolkit/command_window.h"
#include "toolkit/counted_string.h"

namespace toolkit {

class MenuWindow;

struct MenuItem {
    static constexpr int kTextLen = 40;
    CountedString<kTextLen> text;
    uint8_t hot = 0;            // 1-based position of the hot letter in text (0: none)
    uint8_t pos = 0;            // row in a vertical menu, column (1-based in the bar) on a bar
    uint16_t key = 0;           // what the menu reports when the item is chosen
    bool isProtected = false;   // shown in the protected pair, never current
    MenuWindow* sub = nullptr;  // pull-down opened by the item
};

// Called with the menu and the item concerned.
using MenuItemProc = void (*)(pc::Machine&, MenuWindow& menu, MenuItem& item);

// The outcome of running a menu.
struct MenuResult {
    bool chosen = false;  // an item without a pull-down was chosen
    uint16_t key = 0;     // its key
    uint8_t command = 0;  // the command that ended the run (3 choice, 4 Esc, 6 click outside, ...)
};

class MenuWindow : public CommandWindow {
public:
    static constexpr int kMaxItems = 16;
    static constexpr int kMaxDepth = 4;

    // A vertical menu whose items are written in `interior` (framed by the options).
    uint16_t createVertical(pc::Machine& m, Rect interior, const ColorSet& colors, uint16_t options,
                            CommandProcessor* processor);
    // A bar on one screen row from column `left` to `right`, without a frame.
    uint16_t createBar(pc::Machine& m, int row, int left, int right, const ColorSet& colors, uint16_t options,
                       CommandProcessor* processor);
    bool isBar() const { return bar_; }

    // Adds an item; false when the menu is full. `pos` is its row (vertical) or column (bar).
    bool addItem(std::string_view text, int hot, int pos, uint16_t key, MenuWindow* sub = nullptr);
    // A separator line at an interior row of a vertical menu (frame-joined).
    bool addSeparatorRow(int row, uint8_t line = 0xC4, uint8_t joinLeft = 0xC3, uint8_t joinRight = 0xB4);
    int itemCount() const { return count_; }
    MenuItem& item(int index) { return items_[index]; }
    const MenuItem& item(int index) const { return items_[index]; }
    // The item with this key in this menu or a pull-down below it (nullptr when none).
    MenuItem* findItem(uint16_t key, MenuWindow** owner = nullptr);
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    MenuItem* currentItem() { return current_ >= 0 && current_ < count_ ? &items_[current_] : nullptr; }

    // Procedures shared by the whole tree (set on the root).
    void setItemChangeProc(MenuItemProc p) { changeProc_ = p; }
    void setItemDrawProc(MenuItemProc p) { drawProc_ = p; }
    void setHelpProc(HelpProc p);  // the processor's help procedure

    // Runs the menu from this root, first opening the way to the item with key openAt (when
    // given). Pull-downs opened during the run are erased at its end.
    MenuResult run(pc::Machine& m, int openAt = -1);
    // The last run's outcome.
    const MenuResult& result() const { return result_; }

    // Paints the items; the current one is highlighted only while the menu runs.
    void drawContents(pc::Machine& m) override;
    void drawItem(pc::Machine& m, int index);

private:
    MenuWindow* root() { return parent_ ? parent_->root() : this; }
    int firstSelectable(int from, int step) const;
    int itemAt(int row, int col) const;  // interior coordinates
    int hotItem(uint8_t ch) const;
    void changed(pc::Machine& m);
    bool openPath(pc::Machine& m, MenuWindow* target);

    bool bar_ = false;
    bool running_ = false;
    uint8_t count_ = 0;
    int8_t current_ = -1;
    MenuItem items_[kMaxItems];
    MenuWindow* parent_ = nullptr;
    MenuItemProc changeProc_ = nullptr;
    MenuItemProc drawProc_ = nullptr;
    MenuResult result_{};
};

}  // namespace toolkit
