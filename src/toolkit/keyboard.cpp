#include "toolkit/keyboard.h"

#include "pc/bios/bios_data.h"

namespace toolkit {

namespace {
bool enhanced(pc::Machine& m) { return pc::bda(m).kbdFlags3 & 0x10; }
}  // namespace

uint16_t key::forButtons(uint8_t buttons) {
    // Index: bit 0 left, bit 1 right, bit 2 centre.
    using namespace config::keys;
    static constexpr uint8_t scans[8] = {0, ClkLeft, ClkRight, ClkBoth, ClkCenter, ClkLtCtr, ClkRtCtr, ClkThree};
    // The mask keeps the index inside the table: buttons 5, left and centre, gives ClkLtCtr.
    return config::KeyWord::extended(scans[buttons & 7]).value;
}

uint16_t readKey(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(enhanced(m) ? 0x10 : 0x00);
    m.interrupt(0x16, r);
    return r.ax();
}

bool peekKey(pc::Machine& m, uint16_t* key) {
    pc::Regs r = pc::ahRegs(enhanced(m) ? 0x11 : 0x01);
    r.setZf(true);  // a missing BIOS answers "no key"
    m.interrupt(0x16, r);
    if (r.zf()) return false;
    // keyWaiting passes null here.
    if (key) *key = r.ax();
    return true;
}

bool keyWaiting(pc::Machine& m) { return peekKey(m, nullptr); }

uint8_t shiftState(pc::Machine& m) { return pc::bda(m).kbdFlags1; }

bool keyPasted(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(0xE2);
    r.setCf(true);  // a BIOS without the service leaves it set
    m.interrupt(0x16, r);
    return !r.cf() && r.ax() == 1;
}

uint16_t refusedPaste(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(0xE1);
    r.setCf(true);  // a BIOS without the service leaves it set
    m.interrupt(0x16, r);
    return r.cf() ? 0 : r.ax();
}

}  // namespace toolkit
