// The register block an interrupt or far call receives and returns.
#pragma once
#include <cstdint>

namespace pc {

// A 16-bit register with its byte halves.
struct Reg16 {
    uint16_t x = 0;
    // Both halves are computed from x by masks and shifts, so the host's byte order doesn't
    // matter.
    constexpr uint8_t l() const { return uint8_t(x & 0xFF); }
    constexpr uint8_t h() const { return uint8_t(x >> 8); }
    constexpr void setL(uint8_t v) { x = uint16_t((x & 0xFF00) | v); }
    // Keeps the low half: 1234h with setH(0xAB) becomes AB34h.
    constexpr void setH(uint8_t v) { x = uint16_t((x & 0x00FF) | (uint16_t(v) << 8)); }
    constexpr Reg16& operator=(uint16_t v) {
        x = v;
        return *this;
    }
    // With the assignment above, lets a register be used as a plain 16-bit number.
    constexpr operator uint16_t() const { return x; }
};

namespace flag {
constexpr uint16_t CF = 0x0001;
constexpr uint16_t ZF = 0x0040;
constexpr uint16_t IF = 0x0200;
}  // namespace flag

struct Regs {
    Reg16 a, b, c, d;
    // ds is the caller's value. callFar() switches the machine's own data segment and leaves this
    // field alone, so a handler can reach a DS:SI argument through it.
    uint16_t si = 0, di = 0, bp = 0, ds = 0, es = 0;
    uint16_t flags = 0;

    constexpr uint16_t ax() const { return a.x; }
    constexpr uint16_t bx() const { return b.x; }
    constexpr uint16_t cx() const { return c.x; }
    constexpr uint16_t dx() const { return d.x; }
    constexpr uint8_t al() const { return a.l(); }
    constexpr uint8_t ah() const { return a.h(); }
    constexpr uint8_t bl() const { return b.l(); }
    constexpr uint8_t bh() const { return b.h(); }
    constexpr uint8_t cl() const { return c.l(); }
    constexpr uint8_t ch() const { return c.h(); }
    constexpr uint8_t dl() const { return d.l(); }
    constexpr uint8_t dh() const { return d.h(); }

    constexpr bool cf() const { return flags & flag::CF; }
    constexpr bool zf() const { return flags & flag::ZF; }
    // Changes CF alone; the other flag bits survive.
    constexpr void setCf(bool on) { flags = on ? (flags | flag::CF) : (flags & ~flag::CF); }
    constexpr void setZf(bool on) { flags = on ? (flags | flag::ZF) : (flags & ~flag::ZF); }
};

// ahRegs(0x01, 0x07) gives AX = 0107h; every other register and the flags start at zero.
inline Regs ahRegs(uint8_t ah, uint8_t al = 0) {
    Regs r;
    r.a = uint16_t((ah << 8) | al);
    return r;
}

}  // namespace pc
