// The hotkey chooser: a pick list of the 15 shift-state combinations, then one of the scan
// codes a hotkey may use; both chosen with Enter set HotKey.
#include <string>

#include "config/key_names.h"
#include "installer/editors.h"
#include "installer/main_shell.h"
#include "installer/morinst_data.h"
#include "installer/prompt_line.h"
#include "toolkit/pick_list.h"

namespace installer {

namespace {

constexpr int kShiftItems = 15;
constexpr int kScanItems = 86;

// Item 1..84: scan codes 01h..54h; items 85 and 86: 57h and 58h (F11, F12).
uint8_t scanOfItem(int item) { return uint8_t(item <= 84 ? item : item - 84 + 0x56); }
int itemOfScan(uint8_t scan) {
    if (scan >= 0x01 && scan <= 0x54) return scan;
    if (scan == 0x57 || scan == 0x58) return scan - 0x56 + 84;
    return 0;
}

bool shiftItem(pc::Machine&, toolkit::PickList&, int index, toolkit::ItemText& text) {
    static constexpr struct {
        uint8_t bit;
        const char* name;
    } kBits[] = {{0x08, "Alt"}, {0x04, "Ctrl"}, {0x02, "LtShift"}, {0x01, "RtShift"}};
    std::string s = " ";
    for (const auto& b : kBits) {
        if (!(index & b.bit)) continue;
        if (s.size() > 1) s += "+";
        s += b.name;
    }
    text = s + " ";
    return false;
}

bool scanItem(pc::Machine&, toolkit::PickList&, int index, toolkit::ItemText& text) {
    text = " " + std::string(config::keyCapName(scanOfItem(index))) + " ";
    return false;
}

// Runs one list; the chosen item, or 0 when it was left another way.
int pick(pc::Machine& m, toolkit::Rect area, std::string_view header, int count, int width, int start,
         toolkit::PickItemProc proc) {
    auto* list = toolkit::make<toolkit::PickList>(m);
    if (!list ||
        list->create(m, area, ownColorSet(), toolkit::wopt::Framed | toolkit::wopt::Clear | toolkit::wopt::HideCursor,
                     morinstData(m).pickKeys, count, width) != 0) {
        delete list;
        showMessage(m, kNoMemory);
        return 0;
    }
    useOwnFrame(*list);
    list->setErrorProc(reportToolkitError);
    list->setHeader(toolkit::hpos::TopCentre, header);
    list->setScrollBars(true, false);
    list->setItemProc(proc);
    if (start > 0) list->setCurrent(start);
    uint8_t c = list->process(m);
    int chosen = c == config::cmd::Select ? list->chosen() : 0;
    list->erase(m);
    delete list;
    return chosen;
}

}  // namespace

std::optional<uint16_t> chooseHotKey(pc::Machine& m, uint16_t hotKey) {
    int current = hotKey >> 8;
    int shift = pick(m, toolkit::Rect{5, 28, 19, 53}, " Shift Flags ", kShiftItems, 26,
                     current <= kShiftItems ? current : 0, shiftItem);
    if (shift == 0) return std::nullopt;
    int scan =
        pick(m, toolkit::Rect{7, 8, 22, 72}, " Scan Codes ", kScanItems, 9, itemOfScan(uint8_t(hotKey)), scanItem);
    if (scan == 0) return std::nullopt;
    morinstData(m).changed = 1;
    return uint16_t(shift << 8 | scanOfItem(scan));
}

}  // namespace installer
