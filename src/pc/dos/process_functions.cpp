// INT 21h functions that start and end programs: 00h, 31h, 4Bh, 4Ch, 4Dh.
#include <cstring>

#include "pc/dos/dos_data.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/functions.h"
#include "pc/dos/loader.h"
#include "pc/dos/termination.h"

namespace pc::dos {

namespace {
#pragma pack(push, 1)
struct ExecParameters {
    uint16_t environment;  // 00 0 = copy the parent's
    Far tail;              // 02 length byte, characters, CR
    Far fcb1;              // 06
    Far fcb2;              // 0A
};
#pragma pack(pop)
static_assert(sizeof(ExecParameters) == 14);

void execFunction(Machine& m, Regs& r) {
    if (r.al() != 0x00) {  // load-only and overlays need code images, which programs here lack
        fail(m, r, Error::InvalidFunction);
        return;
    }
    std::string path = m.mem().readString(Far(r.dx(), r.ds), 128);
    const auto& params = m.mem().at<ExecParameters>(Far(r.bx(), r.es));
    std::string tail;
    if (!params.tail.isNull()) {
        uint8_t n = std::min<uint8_t>(m.mem().read8(params.tail), 126);
        tail.assign(reinterpret_cast<const char*>(m.mem().ptr(params.tail + 1)), n);
        if (auto cr = tail.find('\r'); cr != std::string::npos) tail.resize(cr);
    }
    uint8_t fcb1[16], fcb2[16];
    std::memset(fcb1, 0, sizeof fcb1);
    std::memset(fcb2, 0, sizeof fcb2);
    std::memset(fcb1 + 1, ' ', 11);
    std::memset(fcb2 + 1, ' ', 11);
    if (!params.fcb1.isNull()) m.mem().copyOut(params.fcb1.linear(), fcb1, sizeof fcb1);
    if (!params.fcb2.isNull()) m.mem().copyOut(params.fcb2.linear(), fcb2, sizeof fcb2);
    ExecOptions options;
    options.environmentSegment = Segment(params.environment);
    ExecResult res = execProgram(m, path, tail, options, fcb1, fcb2);
    if (!res.ok()) {
        fail(m, r, res.error);
        return;
    }
    succeed(r);
}

void returnCode(Machine& m, Regs& r) {
    // The code can be fetched once; DOS clears it on reading.
    auto& sda = dosData(m).sda;  // packed: the field is read and written in place
    r.a = sda.returnCode;
    sda.returnCode = 0;
}

void stayResident(Machine& m, Regs& r) {
    if (dosState(m).running.empty()) return;
    throw TerminateResident{r.dx(), r.al()};
}
}  // namespace

void registerProcessFunctions(Kernel& k) {
    k.setFunction(0x00, [](Machine& m, Regs&) { terminateCurrent(m, 0, Termination::Normal); });
    k.setFunction(0x31, stayResident);
    k.setFunction(0x4B, execFunction);
    k.setFunction(0x4C, [](Machine& m, Regs& r) { terminateCurrent(m, r.al(), Termination::Normal); });
    k.setFunction(0x4D, returnCode);
}

}  // namespace pc::dos
