/*
 * Ends programs by throwing ProgramHalt and turns a break into INT 23h, whose handler answers in
 * the carry flag. Both end functions look at the running list first and return quietly when it
 * holds no match, so callers must cope with control coming back. The default INT 23h handler
 * throws at once, while the INT 1Bh one only sets breakPending for the console code to find later.
 */
#include <algorithm>

#include "pc/dos/dos_data.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/exec.h"
#include "pc/dos/termination.h"

namespace pc::dos {

void terminateCurrent(Machine& m, uint8_t code, Termination how) {
    if (dosState(m).running.empty()) return;
    throw ProgramHalt{code, how};
}

std::vector<Segment> runningPrograms(Machine& m) { return dosState(m).running; }

void endProgram(Machine& m, Segment psp, uint8_t code, Termination how) {
    const auto& running = dosState(m).running;
    if (psp.value == 0 || std::find(running.begin(), running.end(), psp) == running.end()) return;
    throw ProgramHalt{code, how, psp};
}

void raiseBreak(Machine& m) {
    DosState& st = dosState(m);
    // A copy of the innermost caller's registers, so handler changes stay out of that call. Carry
    // is cleared first: only a handler that sets it ends the program.
    Regs r = st.callers.empty() ? Regs{} : st.callers.back();
    r.setCf(false);
    {
        FlagScope inDos(inDosFlag(m), 0);
        m.interrupt(0x23, r);
    }
    if (r.cf()) terminateCurrent(m, 0, Termination::CtrlC);
}

namespace {
void defaultBreak(Machine& m, Regs&) { terminateCurrent(m, 0, Termination::CtrlC); }
void consoleBreak(Machine& m, Regs&) { dosData(m).vars.breakPending = 1; }
}  // namespace

void installBreakHandlers(Machine& m) {
    uint16_t program = m.code().define("DOS break handlers", {defaultBreak, consoleBreak});
    Far int23(dos_entry::Int23, kDosCodeSeg);
    m.writeEntry(int23, CodeRef{program, 0}, Segment(kDosDataSeg));
    m.setVector(0x23, int23);
    Far int1b(dos_entry::Int1B, kDosCodeSeg);
    m.writeEntry(int1b, CodeRef{program, 1}, Segment(kDosDataSeg));
    m.setVector(0x1B, int1b);
}

}  // namespace pc::dos
