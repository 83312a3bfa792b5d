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

    // Writes the entry for `code` at `at` (with the current data segment), saves vector n and
    // points it at `at`. A hook that is active is left as it is.
    void install(Machine& m, uint8_t n, Far at, CodeRef code);
    // The vector still points at this hook's handler.
    bool stillOurs(const Machine& m) const { return active && m.vector(number) == handler; }
    // Puts the previous vector back, only while the vector is still ours; false (and the hook
    // left in place, since someone chains to it) otherwise. The entry's bytes stay, as code
    // does: whoever chains to them still reaches a working handler.
    bool remove(Machine& m);
    // Calls the previous handler, as a hook chains on.
    void chain(Machine& m, Regs& r) const { m.callFar(previous, r); }
};
#pragma pack(pop)
static_assert(sizeof(VectorHook) == 10);

// A hook held for a scope: installed on construction through the record at `record` (in the
// hooking program's memory), removed when the scope ends, also by unwinding, while the vector
// is still its own.
class ScopedVectorHook {
public:
    ScopedVectorHook(Machine& m, Far record, uint8_t n, Far at, CodeRef code);
    ~ScopedVectorHook();
    ScopedVectorHook(const ScopedVectorHook&) = delete;
    ScopedVectorHook& operator=(const ScopedVectorHook&) = delete;
    VectorHook& hook() { return m_.mem().at<VectorHook>(record_); }

private:
    Machine& m_;
    Far record_;
};

}  // namespace pc
