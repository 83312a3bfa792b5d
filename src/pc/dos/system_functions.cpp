// INT 21h system functions: vectors, version, break state, PSP, DTA, DOS's own data
// (in-DOS flag, list of lists, swappable data, extended error) and the NetWare probe.
#include "pc/dos/dos_data.h"
#include "pc/dos/functions.h"
#include "pc/dos/process.h"

namespace pc::dos {

bool notInThisVersion(Machine& m, Regs& r, uint8_t major) {
    if (dosData(m).vars.versionMajor >= major) return false;
    r.a.setL(0);
    return true;
}

namespace {
constexpr uint8_t kOemMicrosoft = 0xFF;
constexpr uint8_t kBootDrive = 3;  // C:

void version(Machine& m, Regs& r) {
    const KernelVars& v = dosData(m).vars;
    uint8_t sub = r.al();
    r.a = uint16_t(v.versionMinor << 8 | v.versionMajor);
    r.b = uint16_t(kOemMicrosoft << 8);
    if (v.versionMajor >= 5 && sub == 0x01) r.b.setH(0);  // version flags: DOS not in ROM or HMA
    r.c = 0;
}

void breakState(Machine& m, Regs& r) {
    DosData& d = dosData(m);
    uint8_t major = d.vars.versionMajor;
    uint8_t& state = d.sda.breakChecking;
    switch (r.al()) {
    case 0x00: r.d.setL(state); return;
    case 0x01: state = r.dl() ? 1 : 0; return;
    case 0x02:
        if (major < 3) break;
        {
            uint8_t old = state;
            state = r.dl() ? 1 : 0;
            r.d.setL(old);
        }
        return;
    case 0x05:
        if (major < 4) break;
        r.d.setL(kBootDrive);
        return;
    case 0x06:
        if (major < 5) break;
        r.b = uint16_t(d.vars.trueMinor << 8 | d.vars.trueMajor);
        r.d = 0;  // revision 0, DOS in low memory
        return;
    default: break;
    }
    r.a.setL(0xFF);
}

void extendedError(Machine& m, Regs& r) {
    if (notInThisVersion(m, r, 3)) return;
    const SwappableData& sda = dosData(m).sda;
    r.a = sda.extendedError;
    r.b = uint16_t(sda.errorClass << 8 | sda.errorAction);
    r.c.setH(sda.errorLocus);
    r.es = sda.errorPointer.seg;
    r.di = sda.errorPointer.off;
}

void swappableData(Machine& m, Regs& r) {
    if (notInThisVersion(m, r, 3)) return;
    if (r.al() != 0x06) {
        fail(m, r, Error::InvalidFunction);
        return;
    }
    r.ds = kDosDataSeg;
    r.si = kSdaOffset;
    r.c = sizeof(SwappableData);  // to swap while in DOS: the whole area
    r.d = 0x18;                   // to swap always: its first part
    succeed(r);
}

// Without a NetWare shell DOS does not know E3h: AL = 0, buffers untouched. With the
// setting, a logged-in shell answers "get bindery access level".
void netware(Machine& m, Regs& r) {
    if (!dosData(m).vars.netwareLogin) {
        r.a.setL(0);
        return;
    }
    Far request(r.si, r.ds), reply(r.di, r.es);
    if (m.mem().read8(request + 2) != 0x46) {
        r.a.setL(0xFF);
        return;
    }
    m.mem().write8(reply + 2, 0x33);                       // read and write access
    const uint8_t objectId[4] = {0x01, 0x00, 0x00, 0x2A};  // big-endian, not 0
    for (uint16_t i = 0; i < 4; ++i) m.mem().write8(reply + uint16_t(3 + i), objectId[i]);
    r.a.setL(0);
}
}  // namespace

void registerSystemFunctions(Kernel& k) {
    k.setFunction(0x1A, [](Machine& m, Regs& r) { setCurrentDta(m, Far(r.dx(), r.ds)); });
    k.setFunction(0x25, [](Machine& m, Regs& r) { m.setVector(r.al(), Far(r.dx(), r.ds)); });
    k.setFunction(0x2F, [](Machine& m, Regs& r) {
        Far dta = currentDta(m);
        r.es = dta.seg;
        r.b = dta.off;
    });
    k.setFunction(0x30, version);
    k.setFunction(0x33, breakState);
    k.setFunction(0x34, [](Machine& m, Regs& r) {
        Far f = inDosAddress(m);
        r.es = f.seg;
        r.b = f.off;
    });
    k.setFunction(0x35, [](Machine& m, Regs& r) {
        Far v = m.vector(r.al());
        r.es = v.seg;
        r.b = v.off;
    });
    k.setFunction(0x50, [](Machine& m, Regs& r) { setCurrentPsp(m, Segment(r.bx())); });
    k.setFunction(0x51, [](Machine& m, Regs& r) { r.b = currentPsp(m).value; });
    k.setFunction(0x52, [](Machine&, Regs& r) {
        r.es = kDosDataSeg;
        r.b = kListOfListsOffset;
    });
    k.setFunction(0x59, extendedError);
    k.setFunction(0x5D, swappableData);
    k.setFunction(0x62, [](Machine& m, Regs& r) {
        if (!notInThisVersion(m, r, 3)) r.b = currentPsp(m).value;
    });
    k.setFunction(0xE3, netware);
}

}  // namespace pc::dos
