/*
 * Runs real-mode code on the x86emu library against the machine's memory, ports and vectors, and
 * passes control between that code and C++ handlers. call builds a return frame, and
 * runUntilReturn executes batches until the code comes back to the HLT stub. The library calls
 * back for memory, interrupts and instructions; exceptions and stops met there are parked in
 * members and thrown once x86emu_run has returned. The interrupt flag lives both in the emulated
 * flags and in the machine, so handovers copy it across.
 */
#include "pc/cpu/cpu.h"

#include <x86emu.h>

#include <cstring>

#include "pc/cpu/corrections.h"
#include "pc/data_segment.h"
#include "pc/machine.h"

namespace pc {

struct CpuState {
    x86emu_regs_t x86;
};

namespace {
constexpr uint8_t kHltByte = 0xF4;
constexpr uint32_t kKeptFlags = 0x0FD5;  // the flag bits an 8086 has
constexpr uint32_t kAlwaysOn = 0x0002;

Cpu& cpuOf(x86emu_t* e) { return *static_cast<Cpu*>(e->_private); }

unsigned onMemory(x86emu_t* e, u32 addr, u32* val, unsigned type) { return cpuOf(e).memoryAccess(addr, val, type); }
int onInterrupt(x86emu_t* e, u8 num, unsigned type) { return cpuOf(e).interruptRaised(num, type); }
int onInstruction(x86emu_t* e) { return cpuOf(e).beforeInstruction(); }

void setSeg(x86emu_t* e, int index, uint16_t v) { x86emu_set_seg_register(e, e->x86.seg + index, v); }
}  // namespace

Cpu::Cpu(Machine& m) : m_(m), emu_(x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW)) {
    if (!emu_) throw std::bad_alloc();
    emu_->_private = this;
    x86emu_set_memio_handler(emu_, onMemory);
    x86emu_set_intr_handler(emu_, onInterrupt);
    x86emu_set_code_handler(emu_, onInstruction);
}

Cpu::~Cpu() { x86emu_done(emu_); }

uint64_t Cpu::instructions() const { return emu_->x86.R_TSC; }

// ---------------------------------------------------------------------------------------
Regs Cpu::regs() const {
    const auto& x = emu_->x86;
    Regs r;
    r.a = x.R_AX;
    r.b = x.R_BX;
    r.c = x.R_CX;
    r.d = x.R_DX;
    r.si = x.R_SI;
    r.di = x.R_DI;
    r.bp = x.R_BP;
    r.ds = x.R_DS;
    r.es = x.R_ES;
    r.flags = uint16_t(x.R_FLG);
    return r;
}

// Leaves flags, SS:SP and CS:IP alone; callers merge the flags themselves, since IF and TF follow
// their own rules.
void Cpu::setRegs(const Regs& r) {
    auto& x = emu_->x86;
    x.R_AX = r.ax();
    x.R_BX = r.bx();
    x.R_CX = r.cx();
    x.R_DX = r.dx();
    x.R_SI = r.si;
    x.R_DI = r.di;
    x.R_BP = r.bp;
    setSeg(emu_, R_DS_INDEX, r.ds);
    setSeg(emu_, R_ES_INDEX, r.es);
}

void Cpu::push16(uint16_t v) {
    emu_->x86.R_SP = uint16_t(emu_->x86.R_SP - 2);
    m_.mem().write16(Far(emu_->x86.R_SP, emu_->x86.R_SS), v);
}

uint16_t Cpu::pop16() {
    uint16_t v = m_.mem().read16(Far(emu_->x86.R_SP, emu_->x86.R_SS));
    emu_->x86.R_SP = uint16_t(emu_->x86.R_SP + 2);
    return v;
}

// ---------------------------------------------------------------------------------------
void Cpu::call(Far target, Regs& r) {
    m_.mem().write8(kCpuReturnStub, kHltByte);
    // Slots are indexed by depth and reused by later calls; the vector only grows when a new
    // deepest level is reached.
    if (saved_.size() <= size_t(depth_)) saved_.push_back(std::make_unique<CpuState>());
    saved_[size_t(depth_)]->x86 = emu_->x86;
    bool nested = depth_ > 0;
    ++depth_;
    // Puts the interrupted registers back also when runUntilReturn throws. On a normal return it
    // runs after the results have been copied to `r`.
    struct Restore {
        Cpu& c;
        ~Restore() {
            --c.depth_;
            c.emu_->x86 = c.saved_[size_t(c.depth_)]->x86;
        }
    } restore{*this};

    auto& x = emu_->x86;
    // Clears the raised interrupt in the live registers only; the saved copy keeps it for the
    // interrupted run.
    x.intr_type = 0;
    if (!nested) {
        // Interrupted real code keeps its stack, as a hardware interrupt pushes onto it.
        setSeg(emu_, R_SS_INDEX, kCpuReturnStub.seg);
        x.R_SP = kCpuStackTop;
    }
    setRegs(r);
    // IF comes from the machine, not from `r`. With r.flags 0246h and interrupts off, the code
    // starts with 0046h and F046h is pushed.
    uint16_t flags = uint16_t((r.flags & kKeptFlags & ~F_IF) | (m_.interruptsEnabled() ? F_IF : 0) | kAlwaysOn);
    // Flags, CS, IP is the order IRET pops. A plain RETF leaves the flags word behind, which does
    // no harm because the saved SP comes back afterwards.
    push16(uint16_t(flags | 0xF000));
    push16(kCpuReturnStub.seg);
    push16(kCpuReturnStub.off);
    x.R_FLG = flags;
    setSeg(emu_, R_CS_INDEX, target.seg);
    x.R_EIP = target.off;

    runUntilReturn();

    r = regs();
    m_.restoreInterruptFlag(x.R_FLG & F_IF);
}

void Cpu::runUntilReturn() {
    auto& x = emu_->x86;
    for (;;) {
        // The limit is compared with the running instruction total, so it has to move forward for
        // each batch.
        emu_->max_instr = x.R_TSC + kCpuBatch;
        x86emu_run(emu_, X86EMU_RUN_MAX_INSTR);
        // Cleared before the rethrow, or the next run would throw the same exception again.
        if (pending_) {
            std::exception_ptr e = pending_;
            pending_ = nullptr;
            std::rethrow_exception(e);
        }
        if (stoppedAt_) {
            Far at = *stoppedAt_;
            stoppedAt_.reset();
            throw MachineStopped(at, m_.mem().ptr(at));
        }
        if (x.mode & _MODE_HALTED) {
            // A HLT leaves IP one past itself, so 0DFFh in the stub's segment means the called
            // code has returned.
            if (Far(x.R_IP, x.R_CS) == kCpuReturnStub + 1) return;
            // HLT waits for the next interrupt: the machine's idle.
            m_.restoreInterruptFlag(x.R_FLG & F_IF);
            m_.idle();
            continue;
        }
        afterBatch();
    }
}

// Host input is taken even while the code has interrupts disabled; only poll depends on IF.
void Cpu::afterBatch() {
    bool interrupts = emu_->x86.R_FLG & F_IF;
    m_.restoreInterruptFlag(interrupts);
    m_.host().takeInput(m_);
    if (interrupts) m_.poll();
}

// An exception must not unwind through the library's C frames, so it is kept here and the run is
// asked to stop; runUntilReturn rethrows it.
void Cpu::fail(std::exception_ptr e) {
    pending_ = std::move(e);
    x86emu_stop(emu_);
}

// ---------------------------------------------------------------------------------------
unsigned Cpu::memoryAccess(uint32_t addr, uint32_t* val, unsigned type) {
    unsigned kind = type & ~0xFFu;
    unsigned size = type & 0xFFu;
    unsigned n = size == X86EMU_MEMIO_16 ? 2 : size == X86EMU_MEMIO_32 ? 4 : 1;
    if (kind == X86EMU_MEMIO_I || kind == X86EMU_MEMIO_O) {
        try {
            if (kind == X86EMU_MEMIO_I) {
                uint32_t v = 0;
                // A wide port access becomes byte accesses to consecutive ports, low byte first:
                // IN AX,60h reads AL from 60h and AH from 61h.
                for (unsigned i = 0; i < n; ++i) v |= uint32_t(m_.in(uint16_t(addr + i))) << (8 * i);
                *val = v;
            } else {
                for (unsigned i = 0; i < n; ++i) m_.out(uint16_t(addr + i), uint8_t(*val >> (8 * i)));
            }
        } catch (...) { fail(std::current_exception()); }
        return 0;
    }
    Memory& mem = m_.mem();
    // Keeps 20 address bits: FFFF:0010 gives 100000h, which becomes 0.
    uint32_t linear = addr & 0xFFFFF;
    if (linear + n <= 0x100000) {
        // Little-endian host: the value's low bytes are the first in memory.
        if (kind == X86EMU_MEMIO_W) std::memcpy(mem.ptr(linear), val, n);
        else {
            // Starting from zero clears the upper bytes of *val on byte and word reads.
            uint32_t v = 0;
            std::memcpy(&v, mem.ptr(linear), n);
            *val = v;
        }
        return 0;
    }
    // Across the top of memory the 8086 wraps to 0.
    if (kind == X86EMU_MEMIO_W) {
        for (unsigned i = 0; i < n; ++i) *mem.ptr(linear + i) = uint8_t(*val >> (8 * i));
    } else {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) v |= uint32_t(*mem.ptr(linear + i)) << (8 * i);
        *val = v;
    }
    return 0;
}

int Cpu::beforeInstruction() {
    // A nonzero result ends the current x86emu_run. After Yield the loop in runUntilReturn simply
    // carries on at the same CS:IP; after NoCode it finds stoppedAt_ set and throws.
    switch (cpu_fix::beforeInstruction(emu_, m_.mem())) {
    case cpu_fix::Next::Run: return 0;
    case cpu_fix::Next::Yield: return 1;
    case cpu_fix::Next::NoCode: stoppedAt_ = Far(emu_->x86.R_IP, emu_->x86.R_CS); return 1;
    }
    return 0;
}

int Cpu::interruptRaised(uint8_t num, unsigned type) {
    try {
        if ((type & 0xFF) == INTR_TYPE_SOFT) return softInterrupt(num) ? 1 : 0;
        if (num != 6) return 0;  // other faults go through their vectors
        Far at(uint16_t(emu_->x86.saved_eip), emu_->x86.saved_cs);
        // An entry's marker bytes arrive here as an invalid opcode, so the entry lookup comes
        // first and the coprocessor check second. Returning 1 tells the library the fault has been
        // dealt with.
        if (enterEntry(at) || cpu_fix::skipCoprocessor(emu_, m_.mem())) return 1;
        stoppedAt_ = at;
        x86emu_stop(emu_);
    } catch (...) { fail(std::current_exception()); }
    return 1;
}

// INT n from real code: a vector leading to an entry or a lone IRET is served here, as C++
// interrupts it; one leading to real code is left to the library, which pushes the frame and
// jumps there.
bool Cpu::softInterrupt(uint8_t n) {
    Far v = m_.vector(n);
    if (m_.mem().read8(v) != kIretByte && !m_.hasEntry(v)) return false;
    auto& x = emu_->x86;
    uint32_t trap = x.R_FLG & F_TF;
    Regs r = regs();
    m_.restoreInterruptFlag(x.R_FLG & F_IF);
    m_.interrupt(n, r);
    setRegs(r);
    // TF stays as it was before the INT and IF follows the machine after the handler; the other
    // flags are the handler's, so a result in CF reaches the program.
    x.R_FLG = (r.flags & kKeptFlags & ~(F_IF | F_TF)) | trap | (m_.interruptsEnabled() ? F_IF : 0) | kAlwaysOn;
    return true;
}

// Control reached `at` in real code (a far call or jump, or the library vectoring an
// interrupt): when an entry is there its handler runs, and the entry returns as IRET does.
bool Cpu::enterEntry(Far at) {
    std::optional<EntryBytes> entry = m_.entryAt(at);
    if (!entry) return false;
    const Handler* fn = m_.code().find(entry->code());
    auto& x = emu_->x86;
    Regs r = regs();
    m_.restoreInterruptFlag(x.R_FLG & F_IF);
    {
        // The scope closes before the registers are written back, so the previous data segment
        // returns even if the handler throws.
        DataSegmentScope ds(m_, Segment(entry->ds));
        (*fn)(m_, r);
    }
    setRegs(r);
    // Pops the three words of an interrupt frame, so code that reaches an entry by far call must
    // have done PUSHF first.
    uint16_t ip = pop16();
    uint16_t cs = pop16();
    uint16_t stacked = pop16();
    // A handler that returns CF set over stacked flags 0202h gives 0203h, if it sets no other
    // flags.
    x.R_FLG = (r.flags & kKeptFlags & ~(F_IF | F_TF)) | (stacked & (F_IF | F_TF)) | kAlwaysOn;
    setSeg(emu_, R_CS_INDEX, cs);
    x.R_EIP = ip;
    m_.restoreInterruptFlag(stacked & F_IF);
    return true;
}

}  // namespace pc
