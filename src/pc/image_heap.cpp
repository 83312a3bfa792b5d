#include "pc/image_heap.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "pc/memory.h"

namespace pc {

namespace {
constexpr uint32_t kHeapMagic = 0x32504D49;  // "IMP2"
// In the first word of a free block: set when the block is one granule long. That word
// otherwise holds the next block of its class; a longer block keeps its size in the first
// word of its second granule and in both words of its last one, whose first word never has
// this bit, so the block that ends at a granule can be found from that granule alone.
constexpr uint32_t kOneGranule = 0x80000000;
constexpr uint32_t kMaxGranules = 1u << 21;  // the largest class covers up to 2^21 - 1

uint32_t granulesOf(size_t n) { return n == 0 ? 1 : uint32_t((n + ImageHeap::kGranule - 1) / ImageHeap::kGranule); }

int classOf(uint32_t s) {
    if (s < uint32_t(ImageHeap::kExactClasses)) return int(s);
    int fl = std::bit_width(s) - 1;  // 5 and up
    int sl = int((s >> (fl - 3)) & 7);
    return ImageHeap::kExactClasses + (fl - 5) * 8 + sl;
}

#pragma pack(push, 1)
struct Tag {
    uint32_t toHeap;  // bytes from the heap header to the tag
    uint32_t size;    // bytes of the whole block, tag included
};
#pragma pack(pop)
static_assert(sizeof(Tag) == ImageHeap::kTagSize);
}  // namespace

ImageHeap& ImageHeap::create(Memory& mem, uint32_t begin, uint32_t end) {
    auto* h = new (mem.ptr(begin)) ImageHeap();
    h->begin_ = begin;
    h->end_ = end;
    h->magic_ = kHeapMagic;
    uint32_t after = begin + uint32_t(sizeof(ImageHeap));
    // Each granule costs 8 bytes and one bit of the edge map.
    uint32_t g = end > after + 2 * kGranule ? uint32_t(uint64_t(end - after - kGranule) * 8 / 65) : 0;
    if (g >= kMaxGranules) g = kMaxGranules - 1;
    auto arenaFor = [&](uint32_t n) { return (after + (n + 7) / 8 + kGranule - 1) / kGranule * kGranule; };
    while (g > 0 && arenaFor(g) + g * kGranule > end) --g;
    h->arena_ = arenaFor(g);
    h->granules_ = g;
    std::memset(mem.ptr(after), 0, (g + 7) / 8);
    if (g > 0) {
        h->link(0, g);
        h->freeGranules_ = g;
    }
    return *h;
}

ImageHeap& ImageHeap::at(Memory& mem, uint32_t begin) {
    auto* h = reinterpret_cast<ImageHeap*>(mem.ptr(begin));
    if (h->magic_ != kHeapMagic || h->begin_ != begin) throw std::logic_error("no image heap there");
    return *h;
}

uint32_t* ImageHeap::word(uint32_t g, int i) { return reinterpret_cast<uint32_t*>(base() + arena_ + g * kGranule) + i; }
const uint32_t* ImageHeap::word(uint32_t g, int i) const {
    return reinterpret_cast<const uint32_t*>(base() + arena_ + g * kGranule) + i;
}

bool ImageHeap::edge(uint32_t g) const {
    const uint8_t* map = reinterpret_cast<const uint8_t*>(this) + sizeof(ImageHeap);
    return map[g / 8] & (1u << (g % 8));
}

void ImageHeap::setEdge(uint32_t g, bool on) {
    uint8_t* map = reinterpret_cast<uint8_t*>(this) + sizeof(ImageHeap);
    if (on) map[g / 8] = uint8_t(map[g / 8] | (1u << (g % 8)));
    else map[g / 8] = uint8_t(map[g / 8] & ~(1u << (g % 8)));
}

uint32_t ImageHeap::sizeAt(uint32_t g) const { return (*word(g, 0) & kOneGranule) ? 1 : *word(g + 1, 0); }

uint32_t ImageHeap::startOfEnding(uint32_t g) const { return (*word(g, 0) & kOneGranule) ? g : g + 1 - *word(g, 1); }

// Writes a free block of `size` granules at g and puts it first in its class.
void ImageHeap::link(uint32_t g, uint32_t size) {
    int c = classOf(size);
    uint32_t head = heads_[c];
    *word(g, 0) = head | (size == 1 ? kOneGranule : 0);
    *word(g, 1) = 0;
    if (size > 1) {
        *word(g + 1, 0) = size;
        *word(g + size - 1, 0) = size;
        *word(g + size - 1, 1) = size;
    }
    if (head) *word(head - 1, 1) = g + 1;
    heads_[c] = g + 1;
    nonEmpty_[c / 32] |= 1u << (c % 32);
    setEdge(g, true);
    setEdge(g + size - 1, true);
}

// Takes the free block at g out of its class.
void ImageHeap::unlink(uint32_t g) {
    uint32_t size = sizeAt(g);
    int c = classOf(size);
    uint32_t next = *word(g, 0) & ~kOneGranule, prev = *word(g, 1);
    if (prev) {
        uint32_t& pw = *word(prev - 1, 0);
        pw = (pw & kOneGranule) | next;
    } else {
        heads_[c] = next;
        if (!next) nonEmpty_[c / 32] &= ~(1u << (c % 32));
    }
    if (next) *word(next - 1, 1) = prev;
    setEdge(g, false);
    setEdge(g + size - 1, false);
}

int ImageHeap::firstClassFrom(int c) const {
    for (int w = c / 32; w < kClasses / 32; ++w) {
        uint32_t bits = nonEmpty_[w];
        if (w == c / 32) bits &= ~0u << (c % 32);
        if (bits) return w * 32 + std::countr_zero(bits);
    }
    return -1;
}

void* ImageHeap::allocate(size_t n) {
    if (n > capacity()) return nullptr;
    uint32_t need = granulesOf(n);
    int c = classOf(need);
    uint32_t g = 0;
    // Every block of a higher class is large enough; the request's own class holds sizes
    // on both sides of it once classes span several sizes, so it is searched last.
    int found = firstClassFrom(c < kExactClasses ? c : c + 1);
    if (found >= 0) {
        g = heads_[found] - 1;
    } else if (c >= kExactClasses) {
        uint32_t at = heads_[c];
        while (at && sizeAt(at - 1) < need) at = *word(at - 1, 0) & ~kOneGranule;
        if (!at) return nullptr;
        g = at - 1;
    } else {
        return nullptr;
    }
    uint32_t size = sizeAt(g);
    unlink(g);
    if (size > need) link(g + need, size - need);
    freeGranules_ -= need;
    return base() + arena_ + g * kGranule;
}

void ImageHeap::release(void* p, size_t n) {
    if (!p) return;
    auto at = uint32_t(static_cast<uint8_t*>(p) - base());
    uint32_t size = granulesOf(n);
    if (at < arena_ || (at - arena_) % kGranule || (at - arena_) / kGranule + size > granules_)
        throw std::logic_error("image heap: release of a block it does not hold");
    uint32_t g = (at - arena_) / kGranule;
    if (edge(g) || edge(g + size - 1)) throw std::logic_error("image heap: release of a free block");
    freeGranules_ += size;
    if (uint32_t next = g + size; next < granules_ && edge(next)) {
        size += sizeAt(next);
        unlink(next);
    }
    if (g > 0 && edge(g - 1)) {
        uint32_t start = startOfEnding(g - 1);
        unlink(start);
        size += g - start;
        g = start;
    }
    link(g, size);
}

uint32_t ImageHeap::largestFree() const {
    for (int c = kClasses - 1; c >= 0; --c) {
        if (!(nonEmpty_[c / 32] & (1u << (c % 32)))) continue;
        if (c < kExactClasses) return uint32_t(c) * kGranule;
        uint32_t best = 0;
        for (uint32_t at = heads_[c]; at; at = *word(at - 1, 0) & ~kOneGranule)
            if (uint32_t s = sizeAt(at - 1); s > best) best = s;
        return best * kGranule;
    }
    return 0;
}

bool ImageHeap::contains(const void* p) const {
    auto* q = static_cast<const uint8_t*>(p);
    return q >= base() + begin_ && q < base() + end_;
}

void* ImageHeap::allocateTagged(size_t n) {
    auto* t = static_cast<Tag*>(allocate(n + sizeof(Tag)));
    if (!t) return nullptr;
    t->toHeap = uint32_t(reinterpret_cast<uint8_t*>(t) - reinterpret_cast<uint8_t*>(this));
    t->size = uint32_t(n + sizeof(Tag));
    return t + 1;
}

void ImageHeap::releaseTagged(void* p) {
    if (!p) return;
    Tag* t = static_cast<Tag*>(p) - 1;
    auto* h = reinterpret_cast<ImageHeap*>(reinterpret_cast<uint8_t*>(t) - t->toHeap);
    if (h->magic_ != kHeapMagic) throw std::logic_error("image heap: block without a heap");
    h->release(t, t->size);
}

}  // namespace pc
