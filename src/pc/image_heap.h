// The image heap: a first-fit allocator over a range of PC memory, 8-byte granules. All of
// its bookkeeping lives in that memory, so copying the range out and back restores it.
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
    static constexpr uint32_t kHeaderSize = 8;  // per block, in front of the user bytes

    // Places a heap over [begin, end) of linear memory; the heap's own header sits at begin.
    static ImageHeap& create(Memory& mem, uint32_t begin, uint32_t end);
    // The heap whose header is at `begin` (created earlier).
    static ImageHeap& at(Memory& mem, uint32_t begin);

    void* allocate(size_t n);  // nullptr when no free block is large enough
    void release(void* p);
    // Bytes a request of n takes from the heap, header included (granule-rounded).
    static uint32_t blockSize(size_t n) {
        return uint32_t((n + kHeaderSize + kGranule - 1) / kGranule * kGranule);
    }
    uint32_t freeTotal() const { return freeBytes_; }  // free block sizes, headers included
    uint32_t largestFree() const;  // largest free block, header included
    uint32_t capacity() const { return end_ - begin_; }
    bool contains(const void* p) const;
    static ImageHeap* owner(void* p);  // heap a block from allocate() belongs to

private:
    uint8_t* base() { return reinterpret_cast<uint8_t*>(this) - begin_; }
    const uint8_t* base() const { return reinterpret_cast<const uint8_t*>(this) - begin_; }
    uint32_t begin_ = 0, end_ = 0;
    uint32_t freeHead_ = 0;  // linear address of the first free block, 0 = none
    uint32_t magic_ = 0;
    uint32_t freeBytes_ = 0;  // sum of the free blocks' sizes, kept by allocate and release
    uint32_t reserved_ = 0;
};
#pragma pack(pop)
static_assert(sizeof(ImageHeap) == 24);

// Base for objects that belong to a program image: `new (heap) T(...)` places them in the
// image heap and yields nullptr when it is full; `delete` gives the block back.
struct ImageObject {
    static void* operator new(size_t n, ImageHeap& heap) noexcept { return heap.allocate(n); }
    static void operator delete(void* p, ImageHeap&) noexcept { ImageHeap::owner(p)->release(p); }
    static void operator delete(void* p) noexcept {
        if (p) ImageHeap::owner(p)->release(p);
    }
};

}  // namespace pc
