/*
 * Keeps the exit routine's far address in the toolkit data and ends the program through it, or
 * through DOS when the address is null.
 */
#include "toolkit/program_exit.h"

#include <stdexcept>

#include "dosapi/dos_calls.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

pc::Far exitRoutine(pc::Machine& m) {
    const ToolkitData& d = toolkitData(m);
    return pc::Far(d.exitOff, d.exitSeg);
}

void setExitRoutine(pc::Machine& m, pc::Far routine) {
    ToolkitData& d = toolkitData(m);
    d.exitOff = routine.off;
    d.exitSeg = routine.seg;
}

void exitProgram(pc::Machine& m, uint8_t code) {
    pc::Far routine = exitRoutine(m);
    if (!routine.isNull()) {
        // Code 3 gives AX = 4C03h, the registers INT 21h takes to terminate.
        pc::Regs r = pc::ahRegs(0x4C, code);
        m.callFar(routine, r);
    } else {
        dosapi::terminate(m, code);
    }
    // An exit routine ends the program; reaching here means nothing could.
    throw std::logic_error("the program's exit came back: no program to end");
}

}  // namespace toolkit
