#include "pc/dos/process_link.h"

#include "pc/dos/kernel.h"
#include "pc/dos/program.h"

namespace pc::dos {

namespace {
// Asks the INT 21h table for a process function (get PSP, get DTA) without going through
// the INT 21h vector, as DOS calls its own routines.
bool callKernel(Machine& m, uint8_t ah, Regs& r) {
    Kernel* k = m.find<Kernel>();
    if (!k || !k->hasFunction(ah)) return false;
    r.a.setH(ah);
    k->dispatch(m, r);
    return true;
}
}  // namespace

Segment currentPsp(Machine& m) {
    Regs r;
    if (!callKernel(m, 0x51, r)) return Segment(0);
    return Segment(r.bx());
}

Far currentDta(Machine& m) {
    Regs r;
    if (callKernel(m, 0x2F, r)) return Far(r.bx(), r.es);
    return Far(0x80, currentPsp(m).value);
}

CriticalAction raiseCriticalError(Machine& m, const CriticalError& e) {
    Regs r;
    uint8_t ah = e.write ? 0x01 : 0x00;
    ah |= 0x06;  // data area
    if (e.allowFail) ah |= 0x08;
    if (e.allowRetry) ah |= 0x10;
    if (e.allowIgnore) ah |= 0x20;
    if (e.characterDevice) ah |= 0x80;
    r.a = uint16_t((ah << 8) | e.drive);
    r.di = e.code;
    if (!m.hasEntry(m.vector(0x24))) return e.allowFail ? CriticalAction::Fail : CriticalAction::Abort;
    m.interrupt(0x24, r);
    auto action = CriticalAction(r.al() & 3);
    if (action == CriticalAction::Ignore && !e.allowIgnore) action = CriticalAction::Fail;
    if (action == CriticalAction::Retry && !e.allowRetry) action = CriticalAction::Fail;
    if (action == CriticalAction::Fail && !e.allowFail) action = CriticalAction::Abort;
    if (action == CriticalAction::Abort) throw ProgramHalt{0};
    return action;
}

}  // namespace pc::dos
