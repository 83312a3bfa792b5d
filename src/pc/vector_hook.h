// Hooking an interrupt vector. The hook's record lives in the hooking program's own memory
// (its data segment), so it is swapped with the program's image and read the PC way; the
// previous vector is put back only while the vector still points at this hook's handler.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace pc {

#pragma pack(push, 1)
struct VectorHook {
    uint8_t number = 0;
    uint8_t active = 0;
    Far handler;   // the hook's code entry
    Far previous;  // the vector found when hooking: where the handler chains

    // Defines `fn` at `at` (with the current data segment), saves vector n and points it at
    // `at`. A hook that is active is left as it is.
    void install(Machine& m, uint8_t n, Far at, Handler fn);
    // The vector still points at this hook's handler.
    bool stillOurs(const Machine& m) const { return active && m.vector(number) == handler; }
    // Puts the previous vector back and removes the entry, only while the vector is still
    // ours; false (and the hook left in place, since someone chains to it) otherwise.
    bool remove(Machine& m);
    // Calls the previous handler, as a hook chains on.
    void chain(Machine& m, Regs& r) const { m.callFar(previous, r); }
};
#pragma pack(pop)
static_assert(sizeof(VectorHook) == 10);

}  // namespace pc
