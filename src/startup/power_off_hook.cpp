#include "startup/power_off_hook.h"

#include "dosapi/dos_calls.h"
#include "pc/power_off.h"
#include "shell/power_off_answer.h"
#include "shell/recovery.h"
#include "shell/shell.h"
#include "startup/messages.h"

namespace startup {

namespace {

// Runs with MORVA's data segment. Every reason is answered alike: the terminal flag alone
// decides between asking and writing the recovery file. Other functions pass on untouched.
void answerNotice(pc::Machine& m, pc::Regs& r) {
    MorvaData& d = m.data<MorvaData>();
    if (r.ah() == pc::kPowerOffNotice && d.shell) {
        bool terminal = r.bl() & pc::kPowerOffTerminal;
        if (shell::answerPowerOff(m, *d.shell, terminal)) r.b.setH(uint8_t(r.bh() | pc::kPowerOffKeepOn));
    }
    d.powerOffHook.chain(m, r);
}

}  // namespace

pc::ScopedVectorHook hookPowerOffWhileRunning(pc::Machine& m, MorvaData& d) {
    pc::CodeRef code{m.code().define("MORVA power-off", {answerNotice}), 0};
    return pc::ScopedVectorHook(m, dosapi::farOf(m, &d.powerOffHook), pc::kPowerOffVector,
                                dosapi::farOf(m, d.powerOffEntry), code);
}

void announceRecoveryFiles(pc::Machine& m, MorvaData& d) {
    if (!d.shell) return;
    std::string line = shell::recoveryFilesLine(shell::recoveryFilesHere(m, *d.shell));
    if (!line.empty()) sayLine(m, line);
}

}  // namespace startup
