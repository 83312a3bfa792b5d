/*
 * Lays out a program instance inside its memory block and later finds it again from the current
 * data segment alone. prepare writes a marked header one paragraph below the data segment; the
 * lookups step back to that paragraph and check the mark.
 */
#include "pc/dos/instance.h"

#include <cstring>

#include "pc/dos/arena.h"
#include "pc/dos/process.h"

namespace pc::dos {

namespace {
constexpr char kMagic[4] = {'I', 'N', 'S', 'T'};
constexpr uint32_t kMinimumHeap = 64;

const InstanceHeader* headerOf(const Machine& m, Segment ds) {
    // Segment 0 has no paragraph below it; subtracting 1 would wrap to FFFFh.
    if (ds.value == 0) return nullptr;
    const auto& h = m.mem().at<InstanceHeader>(Far(0, uint16_t(ds.value - 1)));
    return std::memcmp(h.magic, kMagic, 4) == 0 ? &h : nullptr;
}
}  // namespace

Segment Instance::prepare(Machine& m, Segment psp, size_t dataBytes, const InstanceLayout& layout) {
    const ArenaHeader& block = arenaHeader(m, psp);
    uint32_t end = (uint32_t(psp.value) + block.size) << 4;
    uint32_t headerSeg = uint32_t(psp.value) + kPspParagraphs + layout.reserveParagraphs;
    // Rounds up to whole paragraphs: 17 bytes take 2.
    auto dataParagraphs = uint32_t((dataBytes + 15) / 16);
    uint32_t heapBegin = (headerSeg + 1 + dataParagraphs) << 4;
    if (heapBegin + kMinimumHeap > end || dataParagraphs > 0xFFFF) return Segment();
    uint32_t heapEnd = end;
    // Comparing with the difference avoids an overflow, since heapBegin plus the default limit
    // would not fit 32 bits. The check above ensures that the difference is not negative.
    if (layout.maxHeapBytes < heapEnd - heapBegin) heapEnd = heapBegin + layout.maxHeapBytes;
    auto& h = m.mem().at<InstanceHeader>(Far(0, uint16_t(headerSeg)));
    std::memcpy(h.magic, kMagic, 4);
    h.psp = psp.value;
    h.dataParagraphs = uint16_t(dataParagraphs);
    h.heapBegin = heapBegin;
    h.heapEnd = heapEnd;
    auto ds = uint16_t(headerSeg + 1);
    m.mem().fill(uint32_t(ds) << 4, 0, size_t(dataParagraphs) * 16);
    ImageHeap::create(m.mem(), heapBegin, heapEnd);
    return Segment(ds);
}

bool Instance::active(const Machine& m) { return headerOf(m, m.dataSegment()) != nullptr; }

const InstanceHeader& Instance::header(const Machine& m) {
    const InstanceHeader* h = headerOf(m, m.dataSegment());
    // heap and psp come through here and throw as well; active is the test that does not.
    if (!h) throw std::logic_error("the current data segment belongs to no program instance");
    return *h;
}

ImageHeap& Instance::heap(Machine& m) { return ImageHeap::at(m.mem(), header(m).heapBegin); }

Segment Instance::psp(const Machine& m) { return Segment(header(m).psp); }

}  // namespace pc::dos
