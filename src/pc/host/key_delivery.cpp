/*
 * Switches on the input's kind and turns it into machine calls; the result is false only for a
 * refused character not marked quiet.
 */
#include "pc/host/key_delivery.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pc::host {

namespace {
// Indexed by digit value, so '7' gives 0x47; each make code is below 0x80, leaving the top bit
// free to mark the release.
constexpr uint8_t kKeypadDigitMake[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
}  // namespace

bool deliverToPc(Machine& m, PcEscape& escape, const HostInput& in, int rows, int cols) {
    switch (in.kind) {
    case HostInput::Kind::Key: {
        std::vector<uint8_t> scan;
        switch (escape.take(in.key, scan)) {
        case PcEscape::Action::Pass: m.pressKey(in.key); break;
        case PcEscape::Action::Escape: m.pressKey(escape.escapePress()); break;
        case PcEscape::Action::Scan: m.queueScanBytes(scan); break;
        // A swallowed key sends the PC nothing, yet still counts as delivered, so no beep follows.
        case PcEscape::Action::Swallow: break;
        }
        return true;
    }
    case HostInput::Kind::AltNumpad: {
        // Alt held, the decimal code on the keypad, Alt released: the BIOS builds the character.
        std::vector<uint8_t> bytes{0x38};
        // Code 130 becomes "130" and queues 38, 4F CF, 51 D1, 52 D2, B8.
        std::string digits = std::to_string(in.code);
        for (char d : digits) {
            uint8_t make = kKeypadDigitMake[d - '0'];
            bytes.push_back(make);
            bytes.push_back(uint8_t(make | 0x80));
        }
        bytes.push_back(0xB8);
        m.queueScanBytes(bytes);
        return true;
    }
    case HostInput::Kind::Refused:
        if (in.pasted) m.refusePasted();
        return in.quiet;  // one beep for all a paste's characters
    case HostInput::Kind::Mouse: {
        MouseEvent e = in.mouse;
        // Positions count from 0, so on an 80-column screen column 100 lands on 79.
        e.row = Row(std::min(e.row.value, rows - 1));
        e.col = Col(std::min(e.col.value, cols - 1));
        m.postMouse(e);
        return true;
    }
    case HostInput::Kind::PasteStart:
    case HostInput::Kind::PasteEnd: m.setPasting(in.kind == HostInput::Kind::PasteStart); return true;
    }
    return true;
}

}  // namespace pc::host
