#include "pc/power_off.h"

#include "pc/machine.h"

namespace pc {

PowerOffAnswer raisePowerOff(Machine& m, PowerOffReason why, bool terminal) {
    if (m.inPowerOffNotice()) {
        // The user's terminal went away or a kill came during the notice: from now on it is timed.
        if (!m.powerOffDeadline()) m.setPowerOffDeadline(m.clockTicks() + kPowerOffTicks);
        return PowerOffAnswer::Off;
    }
    struct Notice {
        Machine& m;
        explicit Notice(Machine& mm, bool timed) : m(mm) {
            m.setInPowerOffNotice(true);
            if (timed) m.setPowerOffDeadline(m.clockTicks() + kPowerOffTicks);
        }
        ~Notice() {
            m.setInPowerOffNotice(false);
            m.setPowerOffDeadline(std::nullopt);
        }
    } notice(m, !terminal);
    Regs r = ahRegs(kPowerOffNotice, uint8_t(why));
    r.b = uint16_t(terminal ? kPowerOffTerminal : 0);
    try {
        m.interrupt(kPowerOffVector, r);
    } catch (const PowerOffTimeUp&) { return PowerOffAnswer::TimedOut; }
    return terminal && (r.bh() & kPowerOffKeepOn) ? PowerOffAnswer::KeptOn : PowerOffAnswer::Off;
}

}  // namespace pc
