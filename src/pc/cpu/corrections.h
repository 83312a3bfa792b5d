// Where the CPU library's results differ from an 8086 without a coprocessor, and the
// corrections. The PC presents one consistent processor class, the 8086: shift counts are not
// masked (as the library already does), PUSHF shows flag bits 12-15 set and PUSH SP pushes the
// decremented SP (the two tests programs use to tell an 8086 from a 286), AAM sets ZF from AL,
// DAS follows the 8086's definition, and coprocessor (ESC) instructions do nothing, so a
// program probing with FNINIT/FNSTSW finds no FPU.
#pragma once
#include <cstdint>

struct x86emu_s;

namespace pc {

class Memory;

namespace cpu_fix {

enum class Next { Run, Yield, NoCode };
// Run before each instruction. Executes the instructions the library gets wrong (advancing
// CS:IP past them) until the next one is one it gets right: Run. Yield after a long straight
// run of them (the caller comes back to the same place), NoCode when the next instruction is a
// slide of zero bytes: control ran off into memory that holds no code.
Next beforeInstruction(x86emu_s* emu, const Memory& mem);

// An invalid-opcode fault at the instruction starting at the saved CS:IP: when it is a
// coprocessor instruction, steps over it and returns true.
bool skipCoprocessor(x86emu_s* emu, const Memory& mem);

// Bytes an instruction's ModRM operand takes (the ModRM byte, SIB and displacement) for
// 16-bit addressing, given the ModRM byte.
unsigned modrmLength16(uint8_t modrm);

}  // namespace cpu_fix
}  // namespace pc
