// The PC's real-mode memory: 1 MiB of bytes addressed by far or linear addresses.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pc/types.h"

namespace pc {

class Memory {
public:
    Memory();

    uint8_t* ptr(uint32_t linear) { return bytes_.get() + (linear & 0xFFFFF); }
    const uint8_t* ptr(uint32_t linear) const { return bytes_.get() + (linear & 0xFFFFF); }
    uint8_t* ptr(Far f) { return ptr(f.linear()); }
    const uint8_t* ptr(Far f) const { return ptr(f.linear()); }

    uint8_t read8(Far f) const { return *ptr(f); }
    uint16_t read16(Far f) const { return uint16_t(read8(f) | (read8(f + 1) << 8)); }
    uint32_t read32(Far f) const { return read16(f) | (uint32_t(read16(f + 2)) << 16); }
    Far readFar(Far f) const { return Far(read16(f), read16(f + 2)); }
    void write8(Far f, uint8_t v) { *ptr(f) = v; }
    void write16(Far f, uint16_t v) {
        write8(f, uint8_t(v));
        write8(f + 1, uint8_t(v >> 8));
    }
    void write32(Far f, uint32_t v) {
        write16(f, uint16_t(v));
        write16(f + 2, uint16_t(v >> 16));
    }
    void writeFar(Far f, Far v) {
        write16(f, v.off);
        write16(f + 2, v.seg);
    }

    void copyIn(uint32_t linear, const void* src, size_t n);
    void copyOut(uint32_t linear, void* dst, size_t n) const;
    void fill(uint32_t linear, uint8_t v, size_t n);

    // A NUL-terminated string starting at f (at most max bytes).
    std::string readString(Far f, size_t max = 0x10000) const;
    void writeString(Far f, std::string_view s, bool terminate = true);

    // A packed layout struct living at a far address (the struct must have alignment 1).
    template <class T>
    T& at(Far f) {
        static_assert(alignof(T) == 1, "memory layouts are packed structs");
        return *reinterpret_cast<T*>(ptr(f));
    }
    template <class T>
    const T& at(Far f) const {
        static_assert(alignof(T) == 1, "memory layouts are packed structs");
        return *reinterpret_cast<const T*>(ptr(f));
    }

private:
    struct Release {
        void operator()(uint8_t* p) const;
    };
    // One spare 64 KB after the 1 MiB so a struct at a high address never runs off the end.
    std::unique_ptr<uint8_t[], Release> bytes_;
};

}  // namespace pc
