// The image heap: an allocator over a range of PC memory in 8-byte granules. A block carries
// no header: whoever releases it says how large it is. Free blocks sit in size-class lists
// (exact sizes up to 31 granules, then eight classes per power of two) and are merged with
// free neighbours on release, so allocating and releasing cost the same however many free
// blocks there are. All of its bookkeeping lives in that memory, so copying the range out
// and back restores it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

namespace pc {

class Memory;

#pragma pack(push, 1)
class ImageHeap {
public:
    static constexpr uint32_t kGranule = 8;

    // Places a heap over [begin, end) of linear memory; the heap's own header (and its map
    // of free-block boundaries, one bit per granule) sits at begin.
    static ImageHeap& create(Memory& mem, uint32_t begin, uint32_t end);
    // The heap whose header is at `begin` (created earlier).
    static ImageHeap& at(Memory& mem, uint32_t begin);

    // A block of at least n bytes (granule-rounded, n = 0 takes one granule); nullptr when
    // no free block is large enough.
    void* allocate(size_t n);
    // Gives back a block from allocate(n), with the same n.
    void release(void* p, size_t n);
    // Bytes a request of n takes from the heap.
    static uint32_t blockSize(size_t n) {
        return n == 0 ? kGranule : uint32_t((n + kGranule - 1) / kGranule * kGranule);
    }
    uint32_t freeTotal() const { return freeGranules_ * kGranule; }  // sum of the free blocks
    uint32_t largestFree() const;                                    // the largest free block
    uint32_t capacity() const { return end_ - begin_; }
    bool contains(const void* p) const;

    // Blocks that remember their heap and size (8 bytes in front of them), for objects whose
    // owners do not know either: windows and their buffers. Release with releaseTagged.
    static constexpr uint32_t kTagSize = 8;
    void* allocateTagged(size_t n);
    static void releaseTagged(void* p);

    static constexpr int kExactClasses = 32;  // classes 1..31: blocks of exactly that many granules
    static constexpr int kClasses = kExactClasses + 8 * 16;

private:
    uint8_t* base() { return reinterpret_cast<uint8_t*>(this) - begin_; }
    const uint8_t* base() const { return reinterpret_cast<const uint8_t*>(this) - begin_; }
    uint32_t* word(uint32_t g, int i);
    const uint32_t* word(uint32_t g, int i) const;
    bool edge(uint32_t g) const;
    void setEdge(uint32_t g, bool on);
    uint32_t sizeAt(uint32_t g) const;         // granules of the free block starting at g
    uint32_t startOfEnding(uint32_t g) const;  // start of the free block whose last granule is g
    void link(uint32_t g, uint32_t size);
    void unlink(uint32_t g);
    int firstClassFrom(int c) const;  // first non-empty class >= c, -1 when none

    uint32_t begin_ = 0, end_ = 0;
    uint32_t magic_ = 0;
    uint32_t arena_ = 0;     // linear address of granule 0
    uint32_t granules_ = 0;  // granules in the arena
    uint32_t freeGranules_ = 0;
    uint32_t nonEmpty_[kClasses / 32] = {};
    uint32_t heads_[kClasses] = {};  // first block of each class, granule index + 1 (0 = none)
    // The edge map follows: bit g set when granule g is the first or last of a free block.
};
#pragma pack(pop)
static_assert(sizeof(ImageHeap) == 24 + 4 * (ImageHeap::kClasses / 32) + 4 * ImageHeap::kClasses);

// Base for objects that belong to a program image: `new (heap) T(...)` places them in the
// image heap and yields nullptr when it is full; `delete` gives the block back.
struct ImageObject {
    static void* operator new(size_t n, ImageHeap& heap) noexcept { return heap.allocateTagged(n); }
    static void operator delete(void* p, ImageHeap&) noexcept { ImageHeap::releaseTagged(p); }
    static void operator delete(void* p) noexcept { ImageHeap::releaseTagged(p); }
};

}  // namespace pc
