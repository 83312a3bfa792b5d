// The PC's processor: real-mode x86 code running from the machine's own memory. The machine
// makes it on the first far call into bytes that are neither an entry nor an IRET, so a PC that
// never meets real code behaves as it did without one.
//
// Handover rules: real code that reaches an entry (INT n through a vector, a far call or jump
// to its marker bytes) runs the C++ handler, which returns as an interrupt handler does (IRET:
// the caller's IF comes back, the other flags are the handler's). C++ that calls into real
// bytes (Machine::callFar) runs them nested, on the interrupted code's stack (or the CPU's own
// when no real code is running), until they return to a HLT stub; timer and keyboard
// interrupts are delivered between batches of instructions; HLT is the machine's idle.
#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "pc/regs.h"
#include "pc/types.h"

struct x86emu_s;

namespace pc {

class Machine;
struct CpuState;

// Where nested calls return to and, with no real code running, the stack they use: the low
// part of the ROM segment, below the BIOS entries.
constexpr Far kCpuReturnStub{0x0DFE, kBiosRomSeg};
constexpr uint16_t kCpuStackTop = 0x0DFE;

// Instructions between two looks at pending interrupts and host events.
constexpr unsigned kCpuBatch = 20000;

class Cpu {
public:
    explicit Cpu(Machine& m);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // PUSHF; CALL FAR `target` with `r`'s registers: runs until the code returns (IRET, RETF
    // or RETF 2) and gives back the registers it returned with.
    void call(Far target, Regs& r);
    // Nesting depth of calls into real code now running (0: only C++ runs).
    int depth() const { return depth_; }
    // Instructions executed so far.
    uint64_t instructions() const;

    // Callbacks of the library (public for its C entry points only).
    unsigned memoryAccess(uint32_t addr, uint32_t* val, unsigned type);
    int interruptRaised(uint8_t num, unsigned type);
    int beforeInstruction();

private:
    void runUntilReturn();
    void afterBatch();
    bool enterEntry(Far at);
    bool softInterrupt(uint8_t n);
    void fail(std::exception_ptr e);
    Regs regs() const;
    void setRegs(const Regs& r);
    void push16(uint16_t v);
    uint16_t pop16();

    Machine& m_;
    x86emu_s* emu_;
    int depth_ = 0;
    std::vector<std::unique_ptr<CpuState>> saved_;  // the state each nesting level interrupted
    std::exception_ptr pending_;                    // thrown by C++ inside a callback, rethrown after the run
    std::optional<Far> stoppedAt_;                  // control reached bytes that are no code
};

}  // namespace pc
