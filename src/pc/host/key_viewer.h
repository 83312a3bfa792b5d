// `vpc keys`: shows, for each key pressed, the scan bytes and shift byte the keyboard
// interrupt saw and the key word INT 16h returned. Two Esc presses in a row end it.
#pragma once
#include "pc/dos/program.h"

namespace pc::host {

class KeyViewer : public dos::Program {
public:
    // `escape`: the PC escape key, whose letters the viewer lists first.
    explicit KeyViewer(uint8_t escape = 0x1D) : escape_(escape) {}
    int main(Machine& m, dos::ProgramContext& ctx) override;
    uint32_t maximumBytes() const override { return 8192; }

private:
    uint8_t escape_;
};

}  // namespace pc::host
