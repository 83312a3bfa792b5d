// INT 21h memory functions: 48h allocate, 49h free, 4Ah resize, 58h allocation strategy.
#include "pc/dos/arena.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/functions.h"
#include "pc/dos/process.h"

namespace pc::dos {

namespace {
void allocate(Machine& m, Regs& r) {
    ArenaResult res = allocateBlock(m, r.bx(), currentPsp(m));
    if (!res.ok()) {
        if (res.error == Error::InsufficientMemory) r.b = res.largest;
        fail(m, r, res.error, ErrorLocus::Memory);
        return;
    }
    r.a = res.block.value;
    succeed(r);
}

void release(Machine& m, Regs& r) {
    Error e = freeBlock(m, Segment(r.es));
    if (e != Error::None) {
        fail(m, r, e, ErrorLocus::Memory);
        return;
    }
    succeed(r);
}

// The resized block becomes the current process's, as DOS does; AX = ES on success.
void resize(Machine& m, Regs& r) {
    ArenaResult res = resizeBlock(m, Segment(r.es), r.bx());
    if (!res.ok()) {
        if (res.error == Error::InsufficientMemory) r.b = res.largest;
        fail(m, r, res.error, ErrorLocus::Memory);
        return;
    }
    arenaHeader(m, Segment(r.es)).owner = currentPsp(m).value;
    r.a = r.es;
    succeed(r);
}

void strategy(Machine& m, Regs& r) {
    const KernelVars& v = dosData(m).vars;
    bool dos5 = v.versionMajor >= 5;
    switch (r.al()) {
    case 0x00:
        r.a = uint16_t(fitStrategy(m));
        succeed(r);
        return;
    case 0x01: {
        // DOS 5 takes the upper-memory variants too; with no upper memory they act as low.
        uint16_t s = r.bx();
        if (dos5 && (s & 0xFF00) == 0 && (s & 0xC0) != 0 && (s & 0xC0) != 0xC0) s &= 0x3F;
        if (s > 2) break;
        setFitStrategy(m, FitStrategy(s));
        succeed(r);
        return;
    }
    case 0x02:
        if (!dos5) break;
        r.a.setL(0);  // upper memory is never linked: there is none
        succeed(r);
        return;
    case 0x03:
        if (!dos5 || r.bx() > 1) break;
        if (r.bx() == 1) break;  // nothing to link
        succeed(r);
        return;
    default: break;
    }
    fail(m, r, Error::InvalidFunction);
}
}  // namespace

void registerMemoryFunctions(Kernel& k) {
    k.setFunction(0x48, allocate);
    k.setFunction(0x49, release);
    k.setFunction(0x4A, resize);
    k.setFunction(0x58, strategy);
}

}  // namespace pc::dos
