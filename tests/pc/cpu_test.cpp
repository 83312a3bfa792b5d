// Real x86 code on the PC's CPU: handover between real code and C++ entries in both
// directions, interrupts reaching real code, HLT as idle, bad code stopping the PC, and the
// corrections that make the CPU an 8086 without a coprocessor.
#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>

#include "pc/boot.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc {
namespace {

constexpr uint16_t kCode = 0x3000;  // real code at 3000:0000, its variables at 3000:0100
constexpr Far kMain{0x0000, kCode};
constexpr Far kHook{0x0040, kCode};
constexpr Far kVar{0x0100, kCode};

void put(Machine& m, Far at, std::initializer_list<uint8_t> bytes) {
    uint16_t i = 0;
    for (uint8_t b : bytes) m.mem().write8(at + i++, b);
}

// mov ax,1234h; add ax,bx; iret
const std::initializer_list<uint8_t> kAddBx = {0xb8, 0x34, 0x12, 0x01, 0xd8, 0xcf};
// push ax; inc word [cs:100h]; mov al,20h; out 20h,al; pop ax; iret
const std::initializer_list<uint8_t> kCountTick = {0x50, 0x2e, 0xff, 0x06, 0x00, 0x01,
                                                   0xb0, 0x20, 0xe6, 0x20, 0x58, 0xcf};

TEST(Cpu, AMachineThatMeetsNoRealCodeMakesNoCpu) {
    Machine m;
    m.addEntry("test", Far(0, 0x2000), [](Machine&, Regs& r) { r.a = 7; });
    Regs r;
    m.callFar(Far(0, 0x2000), r);
    EXPECT_EQ(r.ax(), 7);
    EXPECT_FALSE(m.hasCpu());
}

TEST(Cpu, CppCallsRealCodeWhichReturnsByIretOrRetf) {
    Machine m;
    put(m, kMain, kAddBx);
    Regs r;
    r.b = 0x0101;
    m.callFar(kMain, r);
    EXPECT_EQ(r.ax(), 0x1335);
    EXPECT_EQ(r.bx(), 0x0101);
    EXPECT_EQ(m.cpu().depth(), 0);

    // stc; mov dx,77h; retf 2: a DOS-style handler returning its own flags.
    put(m, kMain, {0xf9, 0xba, 0x77, 0x00, 0xca, 0x02, 0x00});
    r = Regs{};
    m.callFar(kMain, r);
    EXPECT_EQ(r.dx(), 0x77);
    EXPECT_TRUE(r.cf());
}

TEST(Cpu, RealCodeReachesEntriesByIntAndByFarCall) {
    Machine m;
    int calls = 0;
    bool ifInHandler = true;
    m.addEntry("test", Far(0, 0x2000), [&](Machine& mm, Regs& r) {
        ++calls;
        ifInHandler = mm.interruptsEnabled();
        r.a = uint16_t(r.ax() * 3);
        r.setCf(false);
    });
    m.setVector(0x61, Far(0, 0x2000));
    // mov ax,5; int 61h; jc fail; mov bx,ax; iret; fail: mov bx,0DEADh; iret
    put(m, kMain, {0xb8, 0x05, 0x00, 0xcd, 0x61, 0x72, 0x03, 0x89, 0xc3, 0xcf, 0xbb, 0xad, 0xde, 0xcf});
    Regs r;
    r.flags = flag::CF | flag::IF;
    m.callFar(kMain, r);
    EXPECT_EQ(r.bx(), 15);
    EXPECT_FALSE(ifInHandler) << "INT clears IF for the handler";
    EXPECT_TRUE(m.interruptsEnabled()) << "IRET gave back the caller's IF";

    // pushf; call 2000:0000; mov si,ax; iret: the entry returns as IRET does.
    put(m, kMain, {0x9c, 0x9a, 0x00, 0x00, 0x00, 0x20, 0x89, 0xc6, 0xcf});
    r = Regs{};
    r.a = 2;
    m.callFar(kMain, r);
    EXPECT_EQ(r.si, 6);
    EXPECT_TRUE(ifInHandler) << "a far call keeps IF";
    EXPECT_EQ(calls, 2);
}

TEST(Cpu, AVectorHookedByRealCodeRunsItAndItChainsToTheCppHandler) {
    Machine m;
    int calls = 0;
    m.addEntry("test", Far(0, 0x2000), [&](Machine&, Regs& r) {
        ++calls;
        r.b = 0x4242;
    });
    // inc word [cs:cnt]; jmp far [cs:prev]; cnt dw 0; prev dd 0
    put(m, kHook, {0x2e, 0xff, 0x06, 0x4a, 0x00, 0x2e, 0xff, 0x2e, 0x4c, 0x00});
    m.mem().write16(Far(0x4a, kCode), 0);
    m.mem().writeFar(Far(0x4c, kCode), Far(0, 0x2000));
    m.setVector(0x61, kHook);
    for (int i = 0; i < 3; ++i) {
        Regs r;
        m.interrupt(0x61, r);
        EXPECT_EQ(r.bx(), 0x4242);
    }
    EXPECT_EQ(m.mem().read16(Far(0x4a, kCode)), 3);
    EXPECT_EQ(calls, 3);
}

TEST(Cpu, CppCalledFromRealCodeCallsRealCodeAgainNested) {
    Machine m;
    put(m, Far(0, 0x4000), kAddBx);
    m.setVector(0x63, Far(0, 0x4000));
    m.addEntry("test", Far(0, 0x2000), [&](Machine& mm, Regs& r) {
        EXPECT_EQ(mm.cpu().depth(), 1);
        Regs inner;
        inner.b = r.bx();
        mm.interrupt(0x63, inner);
        EXPECT_EQ(mm.cpu().depth(), 1);
        r.a = inner.ax();
    });
    m.setVector(0x62, Far(0, 0x2000));
    // mov cx,9; int 62h; add ax,cx; iret
    put(m, kMain, {0xb9, 0x09, 0x00, 0xcd, 0x62, 0x01, 0xc8, 0xcf});
    Regs r;
    r.b = 1;
    m.callFar(kMain, r);
    EXPECT_EQ(r.ax(), 0x1234 + 1 + 9) << "the outer code's CX survived the nested run";
}

TEST(Cpu, TimerTicksReachABusyRealProgramBetweenBatches) {
    Machine m;
    put(m, kHook, kCountTick);
    m.setVector(8, kHook);
    // sti; mov dx,4; outer: mov cx,0; inner: loop inner; dec dx; jnz outer; iret
    put(m, kMain, {0xfb, 0xba, 0x04, 0x00, 0xb9, 0x00, 0x00, 0xe2, 0xfe, 0x4a, 0x75, 0xf8, 0xcf});
    m.tick(3);
    Regs r;
    m.callFar(kMain, r);
    EXPECT_EQ(m.mem().read16(kVar), 3);
    EXPECT_GT(m.cpu().instructions(), 4u * 65536u);
}

TEST(Cpu, HltIsTheMachinesIdleAndAKeyReachesARealInt09ThroughPort60) {
    Machine m;
    put(m, kHook, kCountTick);
    m.setVector(8, kHook);
    m.script().ticks(1);
    m.script().ticks(1);
    // sti; hlt; hlt; mov ax,[cs:100h]; iret
    put(m, kMain, {0xfb, 0xf4, 0xf4, 0x2e, 0xa1, 0x00, 0x01, 0xcf});
    Regs r;
    m.callFar(kMain, r);
    EXPECT_EQ(r.ax(), 2);
    EXPECT_TRUE(m.script().empty());

    m.mem().write16(kVar, 0);
    // push ax; in al,60h; mov [cs:100h],al; mov al,20h; out 20h,al; pop ax; iret
    put(m, kHook, {0x50, 0xe4, 0x60, 0x2e, 0xa2, 0x00, 0x01, 0xb0, 0x20, 0xe6, 0x20, 0x58, 0xcf});
    m.setVector(9, kHook);
    m.script().call([](Machine& mm) {
        const uint8_t make[] = {0x1E};
        mm.queueScanBytes(make);
    });
    // sti; again: cmp byte [cs:100h],0; jne done; hlt; jmp again; done: mov al,[cs:100h]; iret
    put(m, kMain,
        {0xfb, 0x2e, 0x80, 0x3e, 0x00, 0x01, 0x00, 0x75, 0x03, 0xf4, 0xeb, 0xf5, 0x2e, 0xa0, 0x00, 0x01, 0xcf});
    r = Regs{};
    m.callFar(kMain, r);
    EXPECT_EQ(r.al(), 0x1E);
}

TEST(Cpu, CtrlAltDelRestartsThePcWhileRealCodeSpins) {
    Machine m;
    boot(m, Settings{});
    m.script().key(KeyPress{0x53, false, uint8_t(mods::Ctrl | mods::Alt)});
    put(m, kMain, {0xfb, 0xeb, 0xfe});  // sti; jmp $
    Regs r;
    EXPECT_THROW(m.callFar(kMain, r), MachineRestart);
    EXPECT_EQ(m.cpu().depth(), 0);
    // The CPU serves the next call as before.
    put(m, kMain, kAddBx);
    r = Regs{};
    m.callFar(kMain, r);
    EXPECT_EQ(r.ax(), 0x1234);
}

TEST(Cpu, AnExceptionInAHandlerUnwindsThroughRealCode) {
    Machine m;
    m.addEntry("test", Far(0, 0x2000), [](Machine&, Regs&) { throw std::runtime_error("halted"); });
    m.setVector(0x61, Far(0, 0x2000));
    put(m, Far(0, 0x4000), {0xcd, 0x61, 0xcf});  // int 61h; iret
    m.setVector(0x62, Far(0, 0x4000));
    m.addEntry("test", Far(0, 0x2100), [](Machine& mm, Regs& r) {
        try {
            mm.interrupt(0x62, r);
        } catch (const std::runtime_error&) { r.d = 0x99; }
    });
    // mov dx,1; call 2100:0000 after pushf; iret
    put(m, kMain, {0xba, 0x01, 0x00, 0x9c, 0x9a, 0x00, 0x00, 0x00, 0x21, 0xcf});
    Regs r;
    m.callFar(kMain, r);
    EXPECT_EQ(r.dx(), 0x99) << "the outer real code went on after the inner one unwound";
    EXPECT_EQ(m.cpu().depth(), 0);
}

TEST(Cpu, BytesThatAreNoCodeStopThePcNamingWhere) {
    struct Case {
        const char* what;
        std::initializer_list<uint8_t> bytes;
        Far stopsAt;
    };
    const Case cases[] = {
        {"an opcode the CPU does not know", {0xb8, 0x01, 0x00, 0x0f, 0x0b}, kMain + 3},
        {"NOPs running into zero bytes", {0x90, 0x90}, kMain + 2},
        {"a jump into zero bytes", {0xea, 0x00, 0x00, 0x00, 0x50}, Far(0, 0x5000)},
        {"a far jump to the vector table", {0xea, 0x00, 0x00, 0x00, 0x00}, Far(0, 0)},
    };
    for (const Case& c : cases) {
        Machine m;
        put(m, kMain, c.bytes);
        Regs r;
        try {
            m.callFar(kMain, r);
            ADD_FAILURE() << c.what << ": the PC went on";
        } catch (const MachineStopped& e) { EXPECT_EQ(e.at, c.stopsAt) << c.what << ": " << e.what(); }
        EXPECT_EQ(m.cpu().depth(), 0) << c.what;
    }
}

// --- the CPU is an 8086 without a coprocessor ------------------------------------------------
Regs runWith(Machine& m, std::initializer_list<uint8_t> code, Regs r) {
    put(m, kMain, code);
    m.callFar(kMain, r);
    return r;
}

TEST(Cpu8086, AamSetsZfSfPfFromAl) {
    Machine m;
    for (int al = 0; al < 256; ++al) {
        Regs r;
        r.a = uint16_t(al);
        r = runWith(m, {0xd4, 0x0a, 0x9c, 0x5b, 0xcf}, r);  // aam 10; pushf; pop bx; iret
        uint8_t low = uint8_t(al % 10);
        EXPECT_EQ(r.ax(), uint16_t((al / 10) << 8 | low)) << "AL=" << al;
        EXPECT_EQ(bool(r.bx() & flag::ZF), low == 0) << "AL=" << al;
        EXPECT_EQ(bool(r.bx() & 0x80), false) << "AL=" << al;
    }
}

TEST(Cpu8086, DasOnEveryAlWithEveryCarryAndAuxiliaryCarry) {
    Machine m;
    for (int in = 0; in < 1024; ++in) {
        uint8_t al = uint8_t(in);
        bool cf = in & 0x100, af = in & 0x200;
        // The 8086's DAS written the other way round: the high correction decided on the
        // original AL before the low one is subtracted.
        uint8_t want = al;
        bool wantCf = false, wantAf = false;
        if ((al & 0x0F) > 9 || af) {
            wantAf = true;
            if (al > 0x99 || cf) {
                want = uint8_t(want - 0x60);
                wantCf = true;
            } else {
                wantCf = al <= 5;
            }
            want = uint8_t(want - 6);
        } else if (al > 0x99 || cf) {
            want = uint8_t(want - 0x60);
            wantCf = true;
        }
        Regs r;
        r.a = al;
        r.b = uint16_t((cf ? flag::CF : 0) | (af ? 0x10 : 0) | 0x02);
        r = runWith(m, {0x53, 0x9d, 0x2f, 0x9c, 0x5b, 0xcf}, r);  // push bx; popf; das; pushf; pop bx; iret
        EXPECT_EQ(r.al(), want) << "AL=" << int(al) << " CF=" << cf << " AF=" << af;
        EXPECT_EQ(bool(r.bx() & flag::CF), wantCf) << "AL=" << int(al) << " CF=" << cf << " AF=" << af;
        EXPECT_EQ(bool(r.bx() & 0x10), wantAf) << "AL=" << int(al) << " CF=" << cf << " AF=" << af;
        EXPECT_EQ(bool(r.bx() & flag::ZF), want == 0) << "AL=" << int(al);
    }
}

TEST(Cpu8086, PushfPushSpAndShiftsAllSayOneProcessorClass) {
    Machine m;
    // pushf; pop ax; mov bx,sp; push sp; pop si; mov dx,1; mov cl,33; shl dx,cl; iret
    Regs r = runWith(m, {0x9c, 0x58, 0x89, 0xe3, 0x54, 0x5e, 0xba, 0x01, 0x00, 0xb1, 0x21, 0xd3, 0xe2, 0xcf}, Regs{});
    EXPECT_EQ(r.ax() & 0xF000, 0xF000) << "PUSHF: bits 12-15 set";
    EXPECT_EQ(r.si, uint16_t(r.bx() - 2)) << "PUSH SP pushes the decremented SP";
    EXPECT_EQ(r.dx(), 0) << "shift counts are not masked";
}

TEST(Cpu8086, CoprocessorInstructionsDoNothingSoAProbeFindsNoFpu) {
    Machine m;
    // mov word [cs:100h],5A5Ah; mov word [cs:102h],5A5Ah; fninit; fnstsw [cs:100h];
    // fnstcw [cs:102h]; fwait; fstsw [cs:104h]; mov ax,[cs:100h]; mov bx,[cs:102h];
    // fld qword [bx+si+1234h]; iret
    Regs r = runWith(m, {0x2e, 0xc7, 0x06, 0x00, 0x01, 0x5a, 0x5a, 0x2e, 0xc7, 0x06, 0x02, 0x01, 0x5a, 0x5a, 0xdb, 0xe3,
                         0x2e, 0xdd, 0x3e, 0x00, 0x01, 0x2e, 0xd9, 0x3e, 0x02, 0x01, 0x9b, 0x9b, 0x2e, 0xdd, 0x3e, 0x04,
                         0x01, 0x2e, 0xa1, 0x00, 0x01, 0x2e, 0x8b, 0x1e, 0x02, 0x01, 0xdd, 0x80, 0x34, 0x12, 0xcf},
                     Regs{});
    EXPECT_EQ(r.ax(), 0x5A5A) << "no status word stored";
    EXPECT_EQ(r.bx(), 0x5A5A) << "no control word stored";
}

}  // namespace
}  // namespace pc
