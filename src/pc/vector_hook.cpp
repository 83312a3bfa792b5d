#include "pc/vector_hook.h"

namespace pc {

void VectorHook::install(Machine& m, uint8_t n, Far at, Handler fn) {
    if (active) return;
    number = n;
    handler = at;
    previous = m.vector(n);
    m.defineEntry(at, std::move(fn));
    m.setVector(n, at);
    active = 1;
}

bool VectorHook::remove(Machine& m) {
    if (!stillOurs(m)) return false;
    m.setVector(number, previous);
    m.removeEntry(handler);
    active = 0;
    return true;
}

}  // namespace pc
