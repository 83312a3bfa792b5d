// A program instance's memory: its data segment (one struct with every program-wide
// variable) and its image heap, both inside the instance's own block after the PSP:
//   PSP | reserved paragraphs | InstanceHeader | data segment struct T | image heap
// The machine switches to an instance's data segment around each of its entries, so the
// helpers below find "the current instance" from the current data segment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#include "pc/image_heap.h"
#include "pc/machine.h"

namespace pc::dos {

#pragma pack(push, 1)
// The paragraph just below an instance's data segment.
struct InstanceHeader {
    char magic[4];  // "INST"
    uint16_t psp;
    uint16_t dataParagraphs;  // paragraphs of the data segment struct
    uint32_t heapBegin;       // linear address of the image heap
    uint32_t heapEnd;
};
#pragma pack(pop)
static_assert(sizeof(InstanceHeader) == 16);

struct InstanceLayout {
    // Paragraphs kept free right after the PSP (a resident part that comes first).
    uint16_t reserveParagraphs = 0;
    // The heap takes the rest of the block, at most this many bytes.
    uint32_t maxHeapBytes = 0xFFFFFFFF;
};

class Instance {
public:
    // Lays out the instance of the program at `psp` for a data segment of `dataBytes`:
    // writes the header, creates the heap and returns the data segment (not yet current);
    // Segment() when the block cannot hold the data segment and a minimal heap.
    static Segment prepare(Machine& m, Segment psp, size_t dataBytes, const InstanceLayout& layout);

    // Constructs T as the instance's data segment and makes it current (entries defined
    // from then on run with it). nullptr when the block is too small. T is never destroyed:
    // it lives as long as the block.
    template <class T, class... A>
    static T* create(Machine& m, Segment psp, const InstanceLayout& layout, A&&... args) {
        static_assert(alignof(T) <= 16, "a data segment starts on a paragraph");
        Segment ds = prepare(m, psp, sizeof(T), layout);
        if (ds.value == 0) return nullptr;
        T* t = new (m.mem().ptr(Far(0, ds.value))) T(std::forward<A>(args)...);
        m.setDataSegment(ds);
        return t;
    }
    template <class T>
    static T* create(Machine& m, Segment psp) {
        return create<T>(m, psp, InstanceLayout{});
    }

    // The current instance (from the current data segment).
    static bool active(const Machine& m);
    template <class T>
    static T& data(Machine& m) {
        return m.data<T>();
    }
    static ImageHeap& heap(Machine& m);
    static Segment psp(const Machine& m);
    static const InstanceHeader& header(const Machine& m);

    // An image object in the current instance's heap; nullptr when the heap is full.
    template <class T, class... A>
    static T* make(Machine& m, A&&... args) {
        return new (heap(m)) T(std::forward<A>(args)...);
    }
};

}  // namespace pc::dos
