/*
 * Executes here the few opcodes whose result in the library differs from an 8086, and steps over
 * coprocessor opcodes once they have faulted. beforeInstruction takes such opcodes one after
 * another until the next one belongs to the library; skipCoprocessor works afterwards, from the
 * saved CS:IP of the fault. Both change the library's register block directly, so each has to move
 * IP past what it handled.
 */
#include "pc/cpu/corrections.h"

#include <x86emu.h>

#include "pc/memory.h"

namespace pc::cpu_fix {

namespace {
constexpr uint8_t kPushSp = 0x54;
constexpr uint8_t kPushf = 0x9C;
constexpr uint8_t kDas = 0x2F;
constexpr uint8_t kAam = 0xD4;
constexpr uint8_t kEscFirst = 0xD8;
constexpr uint8_t kEscLast = 0xDF;
constexpr uint8_t kWait = 0x9B;
// Zero bytes in a row that no program runs as code: ADD [BX+SI],AL four times.
constexpr int kZeroSlide = 8;
// Corrected instructions done in one go before the library's loop gets control back.
constexpr int kMostInARow = 64;

// Folds the byte onto bit 0 by XOR: 03h ends as 02h, bit 0 clear, so its two set bits count as
// even.
bool parityEven(uint8_t v) {
    v ^= uint8_t(v >> 4);
    v ^= uint8_t(v >> 2);
    v ^= uint8_t(v >> 1);
    return !(v & 1);
}

void setFlag(x86emu_t* e, uint32_t bit, bool on) {
    if (on) e->x86.R_FLG |= bit;
    else e->x86.R_FLG &= ~bit;
}

void setResultFlags(x86emu_t* e, uint8_t v) {
    setFlag(e, F_ZF, v == 0);
    setFlag(e, F_SF, v & 0x80);
    setFlag(e, F_PF, parityEven(v));
}

uint8_t codeByte(x86emu_t* e, const Memory& mem, uint16_t ahead) {
    return mem.read8(Far(uint16_t(e->x86.R_IP + ahead), e->x86.R_CS));
}

void push(x86emu_t* e, uint16_t v) {
    e->x86.R_SP = uint16_t(e->x86.R_SP - 2);
    x86emu_write_word(e, e->x86.R_SS_BASE + e->x86.R_SP, v);
}

// DAS as the 8086 defines it.
void das(x86emu_t* e) {
    // R_AL keeps the original value until the end, because the second test and OF need it. After
    // 15h - 27h AL is EEh with CF and AF set: minus 6 gives E8h, minus 60h gives 88h, with CF set.
    uint8_t al = e->x86.R_AL;
    bool cf = e->x86.R_FLG & F_CF;
    bool borrow = false;
    bool af = false;
    if ((al & 0x0F) > 9 || (e->x86.R_FLG & F_AF)) {
        borrow = cf || al < 6;
        al = uint8_t(al - 6);
        af = true;
    }
    if (e->x86.R_AL > 0x99 || cf) {
        al = uint8_t(al - 0x60);
        borrow = true;
    }
    setFlag(e, F_OF, (e->x86.R_AL & 0x80) && !(al & 0x80));
    e->x86.R_AL = al;
    setFlag(e, F_CF, borrow);
    setFlag(e, F_AF, af);
    setResultFlags(e, al);
}

// One instruction the library gets wrong, executed here; false when the library runs it.
bool correct(x86emu_t* e, const Memory& mem) {
    switch (codeByte(e, mem, 0)) {
    case kPushf:
        push(e, uint16_t((e->x86.R_FLG & 0x0FD5) | 0xF002));
        e->x86.R_IP = uint16_t(e->x86.R_IP + 1);
        return true;
    case kPushSp:
        // The argument is computed before push lowers SP, so SP 0100h stores 00FEh, the new SP.
        push(e, uint16_t(e->x86.R_SP - 2));
        e->x86.R_IP = uint16_t(e->x86.R_IP + 1);
        return true;
    case kDas:
        das(e);
        e->x86.R_IP = uint16_t(e->x86.R_IP + 1);
        return true;
    case kAam: {
        uint8_t base = codeByte(e, mem, 1);
        if (base == 0) return false;  // the library raises the divide error
        uint8_t al = e->x86.R_AL;
        e->x86.R_AH = uint8_t(al / base);
        e->x86.R_AL = uint8_t(al % base);
        setResultFlags(e, e->x86.R_AL);
        setFlag(e, F_CF, false);
        setFlag(e, F_AF, false);
        setFlag(e, F_OF, false);
        e->x86.R_IP = uint16_t(e->x86.R_IP + 2);
        return true;
    }
    default: return false;
    }
}

bool isPrefix(uint8_t b) {
    switch (b) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
    case kWait: return true;
    default: return false;
    }
}
}  // namespace

// Mod 0 with rm 6 is a bare 16-bit address, hence 3 bytes where the other mod 0 forms take 1.
unsigned modrmLength16(uint8_t modrm) {
    unsigned mod = modrm >> 6, rm = modrm & 7;
    if (mod == 0) return rm == 6 ? 3 : 1;
    if (mod == 1) return 2;
    if (mod == 2) return 3;
    return 1;
}

Next beforeInstruction(x86emu_t* e, const Memory& mem) {
    int corrected = 0;
    while (corrected < kMostInARow && correct(e, mem)) ++corrected;
    if (corrected) {
        // A fault in the next instruction restarts it, not the one done here.
        e->x86.saved_cs = e->x86.R_CS;
        e->x86.saved_eip = e->x86.R_EIP;
    }
    if (corrected == kMostInARow) return Next::Yield;
    if (codeByte(e, mem, 0) != 0) return Next::Run;
    // A single 00h opcode is a valid ADD, so only eight zero bytes in a row count as no code.
    for (uint16_t i = 1; i < kZeroSlide; ++i)
        if (codeByte(e, mem, i) != 0) return Next::Run;
    return Next::NoCode;
}

bool skipCoprocessor(x86emu_t* e, const Memory& mem) {
    Far at(uint16_t(e->x86.saved_eip), e->x86.saved_cs);
    uint16_t n = 0;
    bool addr32 = false;
    while (n < 15 && isPrefix(mem.read8(at + n))) addr32 |= mem.read8(at + n++) == 0x67;
    uint8_t op = mem.read8(at + n);
    // A 67h prefix selects 32-bit addressing, whose lengths modrmLength16 does not know, so such
    // an instruction is left unhandled.
    if (op < kEscFirst || op > kEscLast || addr32) return false;
    // D9h 3Eh with a 16-bit address: no prefixes, ModRM length 3, so n becomes 4.
    n = uint16_t(n + 1 + modrmLength16(mem.read8(at + uint16_t(n + 1))));
    x86emu_set_seg_register(e, e->x86.R_CS_SEL, at.seg);
    e->x86.R_EIP = uint16_t(at.off + n);
    return true;
}

}  // namespace pc::cpu_fix
