/*
 * Finds programs that are already resident by raising INT 16h and walking the linked records the
 * answer leads to.
 */
#include "resident/install_record.h"

#include "pc/bios/bios_data.h"

namespace resident {

namespace {
constexpr int kMaxChain = 64;  // a damaged chain that loops must not hang the caller

// The returned view points into `buf`, so it lasts only until `buf` is changed or destroyed.
std::string_view countedAt(pc::Machine& m, pc::Far at, std::string& buf) {
    uint8_t len = m.mem().read8(at);
    buf.clear();
    for (uint16_t i = 0; i < len; ++i) buf.push_back(char(m.mem().read8(at + uint16_t(1 + i))));
    return buf;
}
}  // namespace

pc::Far newestRecord(pc::Machine& m) {
    pc::BiosData& bda = pc::bda(m);
    uint8_t saved[4];
    std::copy(bda.intraApp, bda.intraApp + 4, saved);
    // Zeroed so that an answer which stores nothing here reads as 0:0, not as stale bytes; the old
    // contents go back before returning.
    std::fill(bda.intraApp, bda.intraApp + 4, uint8_t(0));
    pc::Far found;
    pc::Regs r;
    r.a = kIdentifyDirect;
    r.es = 0;
    r.di = 0;
    m.interrupt(0x16, r);
    if (r.ax() == 0x0F0F) {
        if (r.es || r.di) {
            found = pc::Far(r.di, r.es);
        } else {
            pc::Regs r2;
            r2.a = kIdentifyThroughBda;
            m.interrupt(0x16, r2);
            if (r2.ax() == 0x1F1F) found = m.mem().readFar(pc::Far(0xF0, pc::kBiosDataSeg));
        }
    }
    std::copy(saved, saved + 4, bda.intraApp);
    return found;
}

pc::Far findInstalledCopy(pc::Machine& m, std::string_view name) {
    std::string buf;
    pc::Far at = newestRecord(m);
    for (int i = 0; i < kMaxChain && !at.isNull(); ++i) {
        auto& rec = m.mem().at<InstallRecord>(at);
        // A record without a name is passed over and does not end the walk.
        if (!rec.name.isNull() && countedAt(m, rec.name, buf) == name) return at;
        at = rec.next;
    }
    return pc::Far();
}

}  // namespace resident
