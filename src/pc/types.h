// Small distinct types of the real-mode PC: segments, offsets, far addresses, screen cells.
#pragma once
#include <compare>
#include <cstdint>

namespace pc {

struct Segment {
    uint16_t value = 0;
    constexpr Segment() = default;
    constexpr explicit Segment(uint16_t v) : value(v) {}
    constexpr auto operator<=>(const Segment&) const = default;
};

struct Offset {
    uint16_t value = 0;
    constexpr Offset() = default;
    constexpr explicit Offset(uint16_t v) : value(v) {}
    constexpr auto operator<=>(const Offset&) const = default;
};

// A far pointer as DOS stores it: offset word first, then segment word. Far pointers lie
// inside the packed records of guest memory and images at any address, so the type is packed
// itself (alignment 1): constructing or copying one there is defined.
struct __attribute__((packed)) Far {
    uint16_t off = 0;
    uint16_t seg = 0;
    constexpr Far() = default;
    constexpr Far(uint16_t offset, uint16_t segment) : off(offset), seg(segment) {}
    constexpr Far(Offset o, Segment s) : off(o.value), seg(s.value) {}
    constexpr Segment segment() const { return Segment(seg); }
    constexpr Offset offset() const { return Offset(off); }
    // 20-bit physical address; the 8086 wraps above 1 MiB.
    constexpr uint32_t linear() const { return ((uint32_t(seg) << 4) + off) & 0xFFFFF; }
    constexpr Far operator+(uint16_t n) const { return Far(uint16_t(off + n), seg); }
    constexpr bool isNull() const { return off == 0 && seg == 0; }
    constexpr bool operator==(const Far&) const = default;
};
static_assert(sizeof(Far) == 4 && alignof(Far) == 1);

struct Row {
    int value = 0;
    constexpr Row() = default;
    constexpr explicit Row(int v) : value(v) {}
    constexpr auto operator<=>(const Row&) const = default;
};

struct Col {
    int value = 0;
    constexpr Col() = default;
    constexpr explicit Col(int v) : value(v) {}
    constexpr auto operator<=>(const Col&) const = default;
};

constexpr uint32_t kMemorySize = 0x100000;  // 1 MiB of real-mode memory
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kBiosRomSeg = 0xF000;

}  // namespace pc
