// `vpc keys`: shows, for each key pressed, the scan bytes and shift byte the keyboard
// interrupt saw and the key word INT 16h returned. Two Esc presses in a row end it.
#pragma once
#include "pc/dos/program.h"

namespace pc::host {

class KeyViewer : public dos::Program {
public:
    int main(Machine& m, dos::ProgramContext& ctx) override;
    uint32_t maximumBytes() const override { return 8192; }
};

}  // namespace pc::host
