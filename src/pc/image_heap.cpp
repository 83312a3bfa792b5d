#include "pc/image_heap.h"

#include <cstring>
#include <stdexcept>

#include "pc/memory.h"

namespace pc {

namespace {
constexpr uint32_t kHeapMagic = 0x48504D49;  // "IMPH"
constexpr uint32_t kUsedBit = 0x80000000;  // in a used block's size

#pragma pack(push, 1)
struct Block {
    uint32_t size;  // whole block, header included, multiple of the granule
    uint32_t link;  // free: linear address of the next free block; used: distance to the heap header
};
#pragma pack(pop)
static_assert(sizeof(Block) == ImageHeap::kHeaderSize);
}  // namespace

ImageHeap& ImageHeap::create(Memory& mem, uint32_t begin, uint32_t end) {
    auto* h = reinterpret_cast<ImageHeap*>(mem.ptr(begin));
    h->begin_ = begin;
    h->end_ = end;
    h->magic_ = kHeapMagic;
    uint32_t first = (begin + sizeof(ImageHeap) + kGranule - 1) / kGranule * kGranule;
    uint32_t last = end / kGranule * kGranule;
    h->freeHead_ = 0;
    if (last > first + kHeaderSize) {
        auto* b = reinterpret_cast<Block*>(mem.ptr(first));
        b->size = last - first;
        b->link = 0;
        h->freeHead_ = first;
    }
    h->freeBytes_ = h->freeHead_ ? last - first : 0;
    return *h;
}

ImageHeap& ImageHeap::at(Memory& mem, uint32_t begin) {
    auto* h = reinterpret_cast<ImageHeap*>(mem.ptr(begin));
    if (h->magic_ != kHeapMagic || h->begin_ != begin) throw std::logic_error("no image heap there");
    return *h;
}

void* ImageHeap::allocate(size_t n) {
    if (n > end_ - begin_) return nullptr;
    uint32_t need = blockSize(n);
    uint32_t prev = 0;
    for (uint32_t cur = freeHead_; cur;) {
        auto* b = reinterpret_cast<Block*>(base() + cur);
        if (b->size >= need) {
            uint32_t next = b->link;
            if (b->size - need >= kHeaderSize + kGranule) {  // split, keep the tail free
                auto* rest = reinterpret_cast<Block*>(base() + cur + need);
                rest->size = b->size - need;
                rest->link = next;
                next = cur + need;
                b->size = need;
            }
            if (prev) reinterpret_cast<Block*>(base() + prev)->link = next;
            else freeHead_ = next;
            freeBytes_ -= b->size;
            b->size |= kUsedBit;
            b->link = cur - begin_;
            return base() + cur + kHeaderSize;
        }
        prev = cur;
        cur = b->link;
    }
    return nullptr;
}

ImageHeap* ImageHeap::owner(void* p) {
    auto* b = reinterpret_cast<Block*>(static_cast<uint8_t*>(p) - kHeaderSize);
    if (!(b->size & kUsedBit)) throw std::logic_error("image heap: not an allocated block");
    auto* h = reinterpret_cast<ImageHeap*>(reinterpret_cast<uint8_t*>(b) - b->link);
    if (h->magic_ != kHeapMagic) throw std::logic_error("image heap: block without a heap");
    return h;
}

void ImageHeap::release(void* p) {
    if (!p) return;
    uint32_t cur = uint32_t(static_cast<uint8_t*>(p) - base()) - kHeaderSize;
    auto* b = reinterpret_cast<Block*>(base() + cur);
    if (!(b->size & kUsedBit) || b->link != cur - begin_)
        throw std::logic_error("image heap: bad release");
    b->size &= ~kUsedBit;
    freeBytes_ += b->size;
    // Insert in address order and merge with the neighbours.
    uint32_t prev = 0, next = freeHead_;
    while (next && next < cur) {
        prev = next;
        next = reinterpret_cast<Block*>(base() + next)->link;
    }
    b->link = next;
    if (next && cur + b->size == next) {
        auto* nb = reinterpret_cast<Block*>(base() + next);
        b->size += nb->size;
        b->link = nb->link;
    }
    if (prev) {
        auto* pb = reinterpret_cast<Block*>(base() + prev);
        if (prev + pb->size == cur) {
            pb->size += b->size;
            pb->link = b->link;
        } else {
            pb->link = cur;
        }
    } else {
        freeHead_ = cur;
    }
}

uint32_t ImageHeap::largestFree() const {
    uint32_t best = 0;
    for (uint32_t cur = freeHead_; cur;) {
        auto* b = reinterpret_cast<const Block*>(base() + cur);
        if (b->size > best) best = b->size;
        cur = b->link;
    }
    return best;
}

bool ImageHeap::contains(const void* p) const {
    auto* q = static_cast<const uint8_t*>(p);
    return q >= base() + begin_ && q < base() + end_;
}

}  // namespace pc
