/*
 * Points an interrupt vector at a handler and later restores it, with a scoped wrapper that pairs
 * the two steps.
 */
#include "pc/vector_hook.h"

namespace pc {

void VectorHook::install(Machine& m, uint8_t n, Far at, CodeRef code) {
    if (active) return;
    number = n;
    handler = at;
    // Must be read before setVector below replaces it, or the handler would chain to itself.
    previous = m.vector(n);
    m.writeEntry(at, code);
    m.setVector(n, at);
    active = 1;
}

bool VectorHook::remove(Machine& m) {
    if (!stillOurs(m)) return false;
    m.setVector(number, previous);
    active = 0;
    return true;
}

ScopedVectorHook::ScopedVectorHook(Machine& m, Far record, uint8_t n, Far at, CodeRef code) : m_(m), record_(record) {
    hook().install(m, n, at, code);
}

ScopedVectorHook::~ScopedVectorHook() { hook().remove(m_); }

}  // namespace pc
