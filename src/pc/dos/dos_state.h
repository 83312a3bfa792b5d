// The DOS kernel's host-side state (internal): what does not live in DOS's data bytes.
#pragma once
#include <memory>
#include <vector>

#include "pc/dos/process.h"
#include "pc/dos/program.h"
#include "pc/settings.h"

namespace pc::dos {

class DosState {
public:
    explicit DosState(const Settings& s) : settings(s) {}

    Settings settings;
    ProcessFileHooks hooks;
    // PSPs of the programs the loader is running, innermost last.
    std::vector<Segment> running;
    // Registers of the INT 21h calls in progress, innermost last (handed to INT 23h).
    std::vector<Regs> callers;
    // Programs that went resident; kept alive because their entries may refer to them.
    std::vector<std::unique_ptr<Program>> resident;
    // Offset of DOS's clock from the host clock, in seconds (functions 2Bh/2Dh).
    long long clockOffset = 0;
};

inline DosState& dosState(Machine& m) { return m.component<DosState>(); }

}  // namespace pc::dos
