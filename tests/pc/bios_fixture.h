// A booted headless machine and short ways to call the BIOS.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/machine.h"

namespace pc::test {

// Counts what the BIOS tells the host, and plays a script like the headless host.
struct RecordingHost : ScriptHost {
    void teletype(Machine&, uint8_t ch) override { tty += char(ch); }
    void screenTaken(Machine&) override { ++taken; }
    std::string tty;
    int taken = 0;
};

class BiosTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.setHost(&host);
        boot(m, Settings{});
    }
    // Powers the machine on again with other settings (BIOS data and vectors rewritten).
    void reboot(const Settings& s) { boot(m, s); }

    Regs call(uint8_t intNo, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.a = ax;
        r.b = bx;
        r.c = cx;
        r.d = dx;
        m.interrupt(intNo, r);
        return r;
    }
    // Presses a key and lets the keyboard IRQs run.
    void press(KeyPress k) {
        m.pressKey(k);
        m.poll();
    }
    void bytes(std::initializer_list<uint8_t> b) {
        m.queueScanBytes(std::span<const uint8_t>(b.begin(), b.size()));
        m.poll();
    }
    BiosData& d() { return bda(m); }

    RecordingHost host;
    Machine m;
};

}  // namespace pc::test
