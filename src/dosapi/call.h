// Register helpers shared by the DOS call wrappers.
#pragma once
#include "dosapi/dos_calls.h"
#include "pc/machine.h"
#include "pc/regs.h"

namespace dosapi::detail {

// CF goes in set: a vector that reaches no DOS (an IRET) reads as a failure.
inline pc::Regs call(pc::Machine& m, pc::Regs r) {
    r.setCf(true);
    m.interrupt(0x21, r);
    return r;
}

// CF set: the error in AX (never 0); else AX.
inline Result carry(const pc::Regs& r) {
    if (r.cf()) return Result{uint16_t(r.ax() ? r.ax() : 1), 0};
    return Result{0, r.ax()};
}

// The call's result with `value` in place of AX when it succeeds.
inline Result carryWith(const pc::Regs& r, uint32_t value) {
    if (r.cf()) return carry(r);
    return Result{0, value};
}

inline void pointDsDx(pc::Regs& r, pc::Far f) {
    r.ds = f.seg;
    r.d = f.off;
}

}  // namespace dosapi::detail
