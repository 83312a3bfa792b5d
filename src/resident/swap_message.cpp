// The swap messages on the message row through the BIOS video services, and the fatal stop.
#include <algorithm>

#include "resident/swap.h"
#include "resident/swap_internal.h"

namespace resident {

using namespace swapping;

namespace {

// The register set is passed by value, so what the BIOS returns comes back as the result and the
// caller's own copy stays unchanged.
pc::Regs video(pc::Machine& m, pc::Regs r) {
    m.interrupt(0x10, r);
    return r;
}

void setCursor(pc::Machine& m, uint8_t page, uint16_t rowCol) {
    pc::Regs r = pc::ahRegs(0x02);
    r.b = uint16_t(page << 8);
    r.d = rowCol;
    video(m, r);
}

// Function 09h leaves the cursor where it is, so a caller places it with setCursor before each
// write. count repeats the same character to the right.
void writeCell(pc::Machine& m, uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count) {
    pc::Regs r = pc::ahRegs(0x09, ch);
    r.b = uint16_t(page << 8 | attribute);
    r.c = count;
    video(m, r);
}

bool textMode(uint8_t mode) { return mode <= 3 || mode == 7; }

}  // namespace

void showSwapMessage(pc::Machine& m, KernelData& kd, std::string_view text) {
    MessageRowSave& save = partOf(kd).swap.messageRow;
    // Cleared first, so that the return for a graphics mode leaves restoreMessageRow nothing to
    // put back.
    save.saved = 0;
    pc::Regs info = video(m, pc::ahRegs(0x0F));
    if (!textMode(info.al())) return;
    save.mode = info.al();
    save.page = info.bh();
    save.width = std::min<uint8_t>(info.ah(), 80);
    pc::Regs cur = pc::ahRegs(0x03);
    cur.b = uint16_t(save.page << 8);
    save.cursor = video(m, cur).dx();
    const auto row = uint16_t(kd.messageRow << 8);
    for (uint8_t col = 0; col < save.width; ++col) {
        setCursor(m, save.page, uint16_t(row | col));
        pc::Regs read = pc::ahRegs(0x08);
        read.b = uint16_t(save.page << 8);
        save.cells[col] = video(m, read).ax();
    }
    save.saved = 1;
    setCursor(m, save.page, row);
    writeCell(m, save.page, ' ', kd.messageAttribute, save.width);
    // Text starts at column 2 and is cut at the right edge: 80 columns show at most 78 characters.
    for (size_t i = 0; i < text.size() && 2 + i < save.width; ++i) {
        setCursor(m, save.page, uint16_t(row | (2 + i)));
        writeCell(m, save.page, uint8_t(text[i]), kd.messageAttribute, 1);
    }
    setCursor(m, save.page, save.cursor);
}

// Page and width come from the save but the row from kd, so kd.messageRow must stay the same
// between showing and restoring.
void restoreMessageRow(pc::Machine& m, KernelData& kd) {
    MessageRowSave& save = partOf(kd).swap.messageRow;
    if (!save.saved) return;
    const auto row = uint16_t(kd.messageRow << 8);
    for (uint8_t col = 0; col < save.width; ++col) {
        setCursor(m, save.page, uint16_t(row | col));
        // Each saved word is AX from function 08h, character low and attribute high: 0x0741 is 'A'
        // in attribute 07h.
        writeCell(m, save.page, uint8_t(save.cells[col]), uint8_t(save.cells[col] >> 8), 1);
    }
    setCursor(m, save.page, save.cursor);
    save.saved = 0;
}

void fatalStop(pc::Machine& m, KernelData& kd) {
    showSwapMessage(m, kd, kd.fatalText.view());
    m.stop();
}

}  // namespace resident
