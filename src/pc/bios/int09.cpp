// INT 09h: the keyboard IRQ. Reads port 60h, offers the byte to INT 15h AH=4Fh, keeps the
// shift bytes 0040:0017/0018/0096, translates makes into key words and stores them.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/bios_internal.h"
#include "pc/bios/keyboard.h"
#include "pc/power_off.h"

namespace pc::bios {

namespace {

class KeyboardIrq {
public:
    explicit KeyboardIrq(Machine& m) : m_(m), d_(bda(m)) {}

    void run() {
        uint8_t code = m_.in(0x60);
        if (offerToHook(code)) process(code);
        acknowledge();
    }

private:
    // INT 15h AH=4Fh with CF set; a hook changes AL or clears CF to swallow the byte.
    bool offerToHook(uint8_t& code) {
        Regs r;
        r.a = uint16_t(0x4F00 | code);
        r.setCf(true);
        m_.interrupt(0x15, r);
        code = r.al();
        return r.cf();
    }

    // Pulses port 61h bit 7 and sends the EOI, once per interrupt.
    void acknowledge() {
        if (acknowledged_) return;
        acknowledged_ = true;
        uint8_t v = m_.in(0x61);
        m_.out(0x61, uint8_t(v | 0x80));
        m_.out(0x61, v);
        m_.out(0x20, 0x20);
    }

    void process(uint8_t code) {
        if (code == 0xE0) {
            d_.kbdFlags3 |= kf3::LastE0;
            return;
        }
        if (code == 0xE1) {
            d_.kbdFlags3 |= kf3::LastE1;
            return;
        }
        if (code == 0x00 || code == 0xFF) {  // overrun
            m_.host().beep(m_);
            return;
        }
        if (code == 0xFA || code == 0xFE || code == 0xEE) return;  // controller responses
        bool grey = d_.kbdFlags3 & kf3::LastE0;
        d_.kbdFlags3 &= uint8_t(~kf3::LastE0);
        if (d_.kbdFlags3 & kf3::LastE1) {
            // E1 1D 45 E1 9D C5: the Ctrl parts belong to Pause, 45 starts it.
            uint8_t make = code & 0x7F;
            if (make == 0x1D) return;
            d_.kbdFlags3 &= uint8_t(~kf3::LastE1);
            if (code == 0x45) pause();
            if (make == 0x45) return;
        }
        uint8_t make = code & 0x7F;
        if (grey && (make == 0x2A || make == 0x36)) return;  // fake shifts around grey keys
        if (code & 0x80) onBreak(make, grey);
        else onMake(make, grey);
        updateLeds();
    }

    // --- shift and toggle keys ---------------------------------------------------------
    void updateShiftSummary() {
        uint8_t f = uint8_t(d_.kbdFlags1 & ~(kf1::Alt | kf1::Ctrl));
        if ((d_.kbdFlags2 & kf2::LCtrl) || (d_.kbdFlags3 & kf3::RCtrl)) f |= kf1::Ctrl;
        if ((d_.kbdFlags2 & kf2::LAlt) || (d_.kbdFlags3 & kf3::RAlt)) f |= kf1::Alt;
        d_.kbdFlags1 = f;
    }

    void updateLeds() {
        uint8_t f = d_.kbdFlags1, leds = uint8_t(d_.kbdLeds & ~0x07);
        if (f & kf1::Scroll) leds |= 0x01;
        if (f & kf1::Num) leds |= 0x02;
        if (f & kf1::Caps) leds |= 0x04;
        d_.kbdLeds = leds;
    }

    // Shift, Ctrl and Alt make/break; true when `make` was one of them.
    bool shiftKey(uint8_t make, bool grey, bool down) {
        auto set = [down](uint8_t& byte, uint8_t bit) { byte = down ? uint8_t(byte | bit) : uint8_t(byte & ~bit); };
        switch (make) {
        case 0x2A: set(d_.kbdFlags1, kf1::LShift); return true;
        case 0x36: set(d_.kbdFlags1, kf1::RShift); return true;
        case 0x1D:
            grey ? set(d_.kbdFlags3, kf3::RCtrl) : set(d_.kbdFlags2, kf2::LCtrl);
            updateShiftSummary();
            return true;
        case 0x38:
            grey ? set(d_.kbdFlags3, kf3::RAlt) : set(d_.kbdFlags2, kf2::LAlt);
            updateShiftSummary();
            if (!down && !(d_.kbdFlags1 & kf1::Alt)) altReleased();
            return true;
        default: return false;
        }
    }

    // Alt let go after keypad digits: the accumulated character is the key.
    void altReleased() {
        uint8_t ch = d_.altKeypad;
        d_.altKeypad = 0;
        if (ch) store(ch);
    }

    // CapsLock, NumLock, ScrollLock: toggle on the first make, not on typematic repeats.
    bool toggleKey(uint8_t make, bool grey, bool down) {
        if (grey) return false;
        uint8_t toggle = 0, held = 0;
        switch (make) {
        case 0x3A:
            toggle = kf1::Caps;
            held = kf2::CapsDown;
            break;
        case 0x45:
            toggle = kf1::Num;
            held = kf2::NumDown;
            break;
        case 0x46:
            toggle = kf1::Scroll;
            held = kf2::ScrollDown;
            break;
        default: return false;
        }
        if (!down) {
            d_.kbdFlags2 &= uint8_t(~held);
        } else if (!(d_.kbdFlags2 & held)) {
            d_.kbdFlags2 |= held;
            d_.kbdFlags1 ^= toggle;
        }
        return true;
    }

    // --- break and make codes ----------------------------------------------------------
    void onBreak(uint8_t make, bool grey) {
        if (shiftKey(make, grey, false) || toggleKey(make, grey, false)) return;
        if (make == 0x52) d_.kbdFlags2 &= uint8_t(~kf2::InsDown);
        if (make == 0x54 || (grey && make == 0x37)) sysReq(false);
    }

    void onMake(uint8_t make, bool grey) {
        if (shiftKey(make, grey, true)) return;
        bool ctrl = d_.kbdFlags1 & kf1::Ctrl, alt = d_.kbdFlags1 & kf1::Alt;
        if (make == 0x46 && ctrl) return ctrlBreak();
        if (make == 0x45 && ctrl && !grey) return pause();
        if (toggleKey(make, grey, true)) return;
        if (d_.kbdFlags2 & kf2::Pause) {  // any other key ends the pause and is dropped
            d_.kbdFlags2 &= uint8_t(~kf2::Pause);
            return;
        }
        if (make == 0x53 && ctrl && alt) return restart();
        if (make == 0x54 || (grey && make == 0x37 && alt)) return sysReq(true);
        if (grey && make == 0x37 && !ctrl) return printScreen();
        translate(make, grey);
    }

    // Ctrl+Alt+Del: the keyboard interrupt is acknowledged first so the notice's hooks can
    // ask the user; the PC restarts unless one of them was told to keep it on.
    void restart() {
        acknowledge();
        if (!m_.stopped() && raisePowerOff(m_, PowerOffReason::Restart, true) == PowerOffAnswer::KeptOn) return;
        announcePowerGone(m_);
        throw MachineRestart(m_.stopped());
    }

    void translate(uint8_t make, bool grey) {
        uint8_t f = d_.kbdFlags1;
        uint8_t mods = uint8_t(((f & (kf1::LShift | kf1::RShift)) ? pc::mods::Shift : 0) |
                               ((f & kf1::Ctrl) ? pc::mods::Ctrl : 0) | ((f & kf1::Alt) ? pc::mods::Alt : 0));
        KeyCell c = lookupKey(make, grey, columnFor(mods), f & kf1::Num, f & kf1::Caps);
        if (c.action == KeyAction::AltDigit) {
            d_.altKeypad = uint8_t(d_.altKeypad * 10 + c.word);
            return;
        }
        if (f & kf1::Alt) d_.altKeypad = 0;
        if (c.action != KeyAction::Word && c.action != KeyAction::EnhancedWord) return;
        if (make == 0x52 && (c.word == 0x5200 || c.word == 0x52E0)) {  // Insert toggles
            if (d_.kbdFlags2 & kf2::InsDown) return;                   // typematic repeat
            d_.kbdFlags2 |= kf2::InsDown;
            d_.kbdFlags1 ^= kf1::Insert;
        }
        store(storedForm(c));
    }

    void store(uint16_t stored) {
        if (!pushTypedKeyWord(m_, stored, d_.kbdFlags1)) {
            m_.host().beep(m_);
            return;
        }
        Regs r;
        r.a = 0x9102;  // interrupt complete: a key arrived
        m_.interrupt(0x15, r);
    }

    // --- keys the BIOS acts on itself --------------------------------------------------
    void ctrlBreak() {
        clearKeyBuffer(m_);
        pushKeyWord(m_, 0x0000);
        d_.breakFlag |= 0x80;
        Regs r;
        m_.interrupt(0x1B, r);
    }

    // The pause state: wait inside the handler (IRQs enabled) until a key ends it.
    void pause() {
        d_.kbdFlags2 |= kf2::Pause;
        acknowledge();
        while (d_.kbdFlags2 & kf2::Pause) {
            m_.sti();
            m_.idle();
        }
        m_.cli();
    }

    void printScreen() {
        acknowledge();
        m_.sti();
        Regs r;
        m_.interrupt(0x05, r);
        m_.cli();
    }

    void sysReq(bool down) {
        if (down == bool(d_.kbdFlags2 & kf2::SysReqDown)) return;  // repeat
        d_.kbdFlags2 ^= kf2::SysReqDown;
        acknowledge();
        Regs r;
        r.a = down ? 0x8500 : 0x8501;
        m_.interrupt(0x15, r);
    }

    Machine& m_;
    BiosData& d_;
    bool acknowledged_ = false;
};

}  // namespace

void keyboardInterrupt(Machine& m, Regs&) { KeyboardIrq(m).run(); }

}  // namespace pc::bios
