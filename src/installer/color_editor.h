// The colour editor: a list of the colour record's offered attribute bytes, each changed by
// pointing at a foreground and background in the attribute picker.
#pragma once
#include <cstdint>

#include "toolkit/command_window.h"

namespace installer {

// The picker: a grid of the 128 attributes without blink, 16 foregrounds down, 8
// backgrounds across, over its own key table.
class AttributePicker : public toolkit::CommandWindow {
public:
    static constexpr uint8_t kHighest = 0x7F;
    static constexpr uint8_t kLastColumn = 0x70;

    static AttributePicker* create(pc::Machine& m);
    ~AttributePicker() override;

    // Shows the picker on `attribute` (its blink bit dropped) and runs it; true when the
    // user accepted, with the accepted attribute in *attribute.
    bool edit(pc::Machine& m, uint8_t* attribute);
    uint8_t current() const { return current_; }

    void drawContents(pc::Machine& m) override;
    // One picker command applied to the current attribute (no screen output).
    static uint8_t step(uint8_t attribute, uint8_t command);

private:
    void drawBox(pc::Machine& m, uint8_t attribute);
    // The next command: keys and clicks through the picker's table, mouse movement as the
    // direction keys (diagonals 0xD0-0xD3), 0 when Scroll Lock changes.
    uint8_t readPickerCommand(pc::Machine& m);
    toolkit::CommandProcessor* own_ = nullptr;
    uint8_t current_ = 0;
};

}  // namespace installer
