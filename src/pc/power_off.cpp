#include "pc/power_off.h"

#include <utility>

#include "pc/machine.h"

namespace pc {

namespace {

constexpr Far kPowerOffRom{0xE120, kBiosRomSeg};
constexpr size_t kWordsLength = 255;
constexpr size_t kWordsKept = 16;  // a program gone wrong cannot fill the host's memory

struct PowerOffWords {
    std::vector<std::string> lines;
};

struct PowerGone {
    bool announced = false;
};

void powerOffService(Machine& m, Regs& r) {
    if (r.ah() != kPowerOffWords) return;  // the notice: nothing more to do at the chain's end
    auto* w = m.find<PowerOffWords>();
    if (!w) w = &m.addComponent<PowerOffWords>();
    if (w->lines.size() < kWordsKept) w->lines.push_back(m.mem().readString(Far(r.si, r.ds), kWordsLength));
}

}  // namespace

void installPowerOffService(Machine& m) {
    m.writeEntry(kPowerOffRom, CodeRef{m.code().define("power-off notice", {powerOffService}), 0}, Segment());
    m.setVector(kPowerOffVector, kPowerOffRom);
}

std::vector<std::string> takePowerOffWords(Machine& m) {
    auto* w = m.find<PowerOffWords>();
    if (!w) return {};
    return std::exchange(w->lines, {});
}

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

void announcePowerGone(Machine& m) {
    auto* gone = m.find<PowerGone>();
    if (!gone) gone = &m.addComponent<PowerGone>();
    if (std::exchange(gone->announced, true)) return;
    Regs r = ahRegs(kPowerOffGone);
    m.cli();  // and off they stay: no tick may start a pop-up in a PC that is off
    try {
        m.callFar(m.vector(kPowerOffVector), r);
    } catch (...) {}  // the PC is off either way; its host goes on ending it
}

void saveUnsavedData(Machine& m, PowerOffReason why) {
    if (m.inPowerOffNotice()) return;
    try {
        raisePowerOff(m, why, false);
    } catch (...) {}  // best effort on the way out: nothing may stop the caller's end
}

}  // namespace pc
