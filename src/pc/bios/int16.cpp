// INT 16h: the keyboard service, dispatched by AH.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/bios_internal.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/service_table.h"

namespace pc::bios {

namespace {
// The word at the head of the buffer as the chosen view returns it. The original view
// removes the enhanced-only words it finds there.
std::optional<uint16_t> headKey(Machine& m, bool enhanced) {
    // The word returned stays in the buffer; readKey removes it, testKey leaves it.
    while (auto stored = peekStoredKey(m)) {
        if (enhanced) return enhancedView(*stored);
        if (auto w = standardView(*stored)) return w;
        popStoredKey(m);
    }
    return std::nullopt;
}
}  // namespace

uint16_t readKey(Machine& m, bool enhanced) {
    m.sti();  // the BIOS takes interrupts while it looks at the buffer
    bool announced = false;
    for (;;) {
        m.cli();
        if (auto w = headKey(m, enhanced)) {
            bool pasted = headKeyPasted(m);
            popStoredKey(m);
            if (Bios* b = m.find<Bios>()) b->lastReadPasted = pasted;
            return *w;
        }
        if (!announced) {  // device busy: keyboard wait (INT 15h AX=9002h)
            announced = true;
            Regs r;
            r.a = 0x9002;
            m.interrupt(0x15, r);
        }
        m.sti();
        m.idleForInput();
    }
}

std::optional<uint16_t> testKey(Machine& m, bool enhanced) {
    // Opens interrupts for a moment so a program polling with them off can still receive keys.
    m.sti();
    m.cli();
    return headKey(m, enhanced);
}

uint8_t shiftFlags(Machine& m) { return bda(m).kbdFlags1; }

uint8_t extendedShiftFlags(Machine& m) {
    const BiosData& d = bda(m);
    uint8_t f2 = d.kbdFlags2, f3 = d.kbdFlags3;
    // Bits 2 and 3 carry right Ctrl and right Alt, so SysReq moves from bit 2 to bit 7 and the
    // pause bit is left out. Left Alt with right Ctrl gives 06h.
    return uint8_t(((f2 & kf2::SysReqDown) ? 0x80 : 0) | (f2 & (kf2::CapsDown | kf2::NumDown | kf2::ScrollDown)) |
                   (f3 & (kf3::RAlt | kf3::RCtrl)) | (f2 & (kf2::LAlt | kf2::LCtrl)));
}

namespace {
void readFn(Machine& m, Regs& r) { r.a = readKey(m, false); }
void readEnhancedFn(Machine& m, Regs& r) { r.a = readKey(m, true); }

void reportTest(Regs& r, std::optional<uint16_t> w) {
    // ZF set means no key, and AX then keeps its old value.
    r.setZf(!w);
    if (w) r.a = *w;
}
void testFn(Machine& m, Regs& r) { reportTest(r, testKey(m, false)); }
void testEnhancedFn(Machine& m, Regs& r) { reportTest(r, testKey(m, true)); }

void shiftFn(Machine& m, Regs& r) { r.a.setL(shiftFlags(m)); }
void extendedShiftFn(Machine& m, Regs& r) { r.a = uint16_t((extendedShiftFlags(m) << 8) | shiftFlags(m)); }

// AL=1 reports that the word was not stored.
void storeFn(Machine& m, Regs& r) { r.a.setL(pushKeyWord(m, r.cx()) ? 0x00 : 0x01); }

// The PC's own: AX = characters of a host paste the PC could not type since the last call,
// CF clear. While the rest of the input is still on its way the count waits (AX = 0), so that
// a paste is told whole once it is in.
void refusedPasteFn(Machine& m, Regs& r) {
    r.setCf(false);
    r.a = m.host().inputWaiting() || m.keyboardBusy() ? uint16_t(0) : m.takeRefusedPasted();
}

// The PC's own: AX = 1 when the key AH=00h/10h last returned came from a paste on the host,
// 0 when it was typed; CF clear. A program that inserts what it reads (an editor) takes a
// pasted key as the text it is, without adding indent or wrapping.
void keyPastedFn(Machine& m, Regs& r) {
    r.setCf(false);
    const Bios* b = m.find<Bios>();
    r.a = b && b->lastReadPasted ? 1 : 0;
}

constexpr ServiceTable kInt16 = [] {
    ServiceTable t;
    t.set(0x00, readFn);
    t.set(0x01, testFn);
    t.set(0x02, shiftFn);
    t.set(0x05, storeFn);
    t.set(0x10, readEnhancedFn);
    t.set(0x11, testEnhancedFn);
    t.set(0x12, extendedShiftFn);
    t.set(0xE1, refusedPasteFn);
    t.set(0xE2, keyPastedFn);
    return t;
}();

void keyboardService(Machine& m, Regs& r) { kInt16.dispatch(m, r, r.ah()); }
}  // namespace

void keyboardInterrupt(Machine& m, Regs& r);  // int09.cpp

void installKeyboard(Machine& m) {
    // The order in this list fixes the entry numbers used below: 0 is the IRQ, 1 the service.
    uint16_t program = m.code().define("BIOS keyboard", {keyboardInterrupt, keyboardService});
    m.writeEntry(rom::int09, CodeRef{program, 0}, Segment());
    m.setVector(0x09, rom::int09);
    m.writeEntry(rom::int16, CodeRef{program, 1}, Segment());
    m.setVector(0x16, rom::int16);
    BiosData& d = bda(m);
    d.kbdFlags3 |= kf3::Enhanced;
    clearKeyBuffer(m);
}

}  // namespace pc::bios
