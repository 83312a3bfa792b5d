#include "startup/exit_routine.h"

#include <cstddef>

#include "dosapi/dos_calls.h"
#include "pc/dos/program.h"
#include "toolkit/program_exit.h"

namespace startup {

namespace {

// Called with AL = return code. INT 21h 4Ch ends the program the loader runs; when MORVA
// runs with no loader around it (its windows driven directly) DOS returns, and the halt is
// thrown here instead, as the loader would.
void exitMorva(pc::Machine& m, pc::Regs& r) {
    uint8_t code = r.al();
    dosapi::terminate(m, code);
    throw pc::dos::ProgramHalt{code};
}

}  // namespace

void installExitRoutine(pc::Machine& m, MorvaData& d) {
    pc::Far at = dosapi::farOf(m, d.exitCode);
    m.writeEntry(at, pc::CodeRef{m.code().define("MORVA exit", {exitMorva}), 0}, m.dataSegment());
    toolkit::setExitRoutine(m, at);
}

}  // namespace startup
