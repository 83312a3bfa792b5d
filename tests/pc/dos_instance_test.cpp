/*
 * Runs small programs through dos::exec on the booted PC and checks that what an instance owns,
 * its data object, heap and handler code, lives inside its DOS memory block. The lambdas and
 * counterMain run as the program's main, inside the machine, while the test bodies around them
 * check how the program ended. In a program Instance::create has to come first; data, heap and psp
 * then take just the machine and find the instance through the current data segment. That is why
 * an interrupt entry sees its own variables even while another program is running.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "pc/dos/arena.h"
#include "pc/dos/instance.h"
#include "pc/image_heap.h"

namespace pc::test {
namespace {

using dos::Instance;

// The link is a plain host pointer into the machine's memory, so a saved list is good again only
// when its bytes return to the same address.
struct Node : ImageObject {
    explicit Node(int v, Node* n) : value(v), next(n) {}
    int value;
    Node* next;
};

struct Shape : ImageObject {
    // The tests delete through a Shape pointer, which needs a virtual destructor. It also gives
    // the object a vtable pointer, which is part of the bytes copied out and back.
    virtual ~Shape() = default;
    virtual int area() const = 0;
    char label[8] = {};
};
struct Square : Shape {
    explicit Square(int s) : side(s) {}
    int area() const override { return side * side; }
    int side;
};
struct Rect : Shape {
    Rect(int w, int h) : w(w), h(h) {}
    int area() const override { return w * h; }
    int w, h;
};

struct GraphData {
    Node* head = nullptr;
    Shape* shape = nullptr;
    int count = 0;
};

int sum(const Node* n) {
    int s = 0;
    for (; n; n = n->next) s += n->value;
    return s;
}

using InstanceTest = DosTest;

TEST_F(InstanceTest, ImageSurvivesBeingCopiedOutScribbledOverAndCopiedBack) {
    addProgram("GRAPH.EXE", [](Machine& mm, dos::ProgramContext& ctx) {
        GraphData* d = Instance::create<GraphData>(mm, ctx.psp);
        EXPECT_NE(d, nullptr);
        if (!d) return 1;
        EXPECT_EQ(&Instance::data<GraphData>(mm), d);
        EXPECT_EQ(Instance::psp(mm), ctx.psp);
        ImageHeap& heap = Instance::heap(mm);
        // Each node goes in front, so the list runs from 20 down to 1; which half is dropped
        // further down depends on this order.
        for (int i = 1; i <= 20; ++i) {
            d->head = Instance::make<Node>(mm, i, d->head);
            ++d->count;
        }
        d->shape = Instance::make<Rect>(mm, 3, 7);
        EXPECT_TRUE(heap.contains(d->head) && heap.contains(d->shape));
        uint32_t freeBefore = heap.freeTotal();

        // The image: from the data segment to the end of the block, exactly as swapping takes it.
        uint32_t begin = uint32_t(mm.dataSegment().value) << 4;
        // The arena header counts the block in paragraphs of 16 bytes starting at the PSP. With a
        // PSP at 0x1000 and a size of 0x200, the end is 0x1200 << 4 = 0x12000.
        uint32_t end = (uint32_t(ctx.psp.value) + dos::arenaHeader(mm, ctx.psp).size) << 4;
        std::vector<uint8_t> saved(end - begin);
        mm.mem().copyOut(begin, saved.data(), saved.size());
        // Until the bytes are copied back, d, heap and the list must not be touched: their memory
        // holds nothing but 0xCC. The saved copy lives in host memory and is not affected.
        mm.mem().fill(begin, 0xCC, saved.size());
        mm.mem().copyIn(begin, saved.data(), saved.size());

        GraphData& back = Instance::data<GraphData>(mm);
        EXPECT_EQ(back.count, 20);
        // 1 + 2 + ... + 20 = 210. Walking the list proves the links survived, and the virtual call
        // after it (3 * 7 = 21) proves the same of the vtable pointer.
        EXPECT_EQ(sum(back.head), 210);
        EXPECT_EQ(back.shape->area(), 21);
        EXPECT_EQ(Instance::heap(mm).freeTotal(), freeBefore);
        // Still a working heap: replace the shape and drop half the list.
        delete back.shape;
        back.shape = Instance::make<Square>(mm, 5);
        // Takes off 20 down to 11 and leaves 1 to 10, which add up to 55. The next pointer is read
        // before the delete, as the node's memory belongs to the heap afterwards.
        for (int i = 0; i < 10; ++i) {
            Node* n = back.head;
            back.head = n->next;
            delete n;
        }
        EXPECT_EQ(back.shape->area(), 25);
        EXPECT_EQ(sum(back.head), 55);
        return 0;
    });
    dos::ExecResult res = dos::exec(m, "GRAPH.EXE", "");
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.exitCode, 0);
}

// An instance whose handler lies in its swapped region: the handler's code is bytes of the
// region, so it goes away with the region and comes back with it.
struct SwappedData {
    // Room for one entry's bytes, inside the data object so that copying the region moves the code
    // too.
    uint8_t handler[sizeof(EntryBytes)];
    int calls = 0;
};

TEST_F(InstanceTest, AnEntryInTheRegionTravelsWithItAndScribbledCodeStopsThePc) {
    addProgram("SWAPPED.EXE", [](Machine& mm, dos::ProgramContext& ctx) {
        SwappedData* d = Instance::create<SwappedData>(mm, ctx.psp);
        EXPECT_NE(d, nullptr);
        if (!d) return 1;
        // The data object starts at offset 0 of the data segment, so the member's offset in the
        // struct is also its offset in the far address.
        Far handler(uint16_t(offsetof(SwappedData, handler)), mm.dataSegment().value);
        // No data segment is named here, yet Instance::data in the handler needs this instance's;
        // the counts of 1 and 2 below depend on it.
        mm.addEntry("test", handler,
                    [](Machine& m2, Regs& r) { r.b = uint16_t(++Instance::data<SwappedData>(m2).calls); });
        Far before = mm.vector(0x61);
        mm.setVector(0x61, handler);

        uint32_t begin = uint32_t(mm.dataSegment().value) << 4;
        uint32_t end = (uint32_t(ctx.psp.value) + dos::arenaHeader(mm, ctx.psp).size) << 4;
        std::vector<uint8_t> saved(end - begin);
        mm.mem().copyOut(begin, saved.data(), saved.size());
        // From here to the copy back, d and the Instance calls are unusable. The vector still
        // points into the region, which is what sends the next interrupt into the 0xFF bytes.
        mm.mem().fill(begin, 0xFF, saved.size());
        Regs r;
        char where[16];
        std::snprintf(where, sizeof where, "%04X:%04X", handler.seg, handler.off);
        try {
            mm.interrupt(0x61, r);
            ADD_FAILURE() << "the scribbled handler ran";
        } catch (const MachineStopped& e) {
            EXPECT_EQ(e.at, handler);
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
        mm.mem().copyIn(begin, saved.data(), saved.size());
        mm.interrupt(0x61, r);
        // The saved bytes hold calls == 0, and the stopped call did not reach the counter, so this
        // is the first count.
        EXPECT_EQ(r.bx(), 1) << "the handler works again, with its own data segment";
        mm.interrupt(0x61, r);
        EXPECT_EQ(r.bx(), 2);
        // The block is given up when the program ends, so the vector must not go on pointing into
        // it.
        mm.setVector(0x61, before);
        return 0;
    });
    dos::ExecResult res = dos::exec(m, "SWAPPED.EXE", "");
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.exitCode, 0);
}

// One program, two instances: the first stays resident and answers INT 60h from its own
// data segment; the second runs beside it with its own.
struct CounterData {
    // The resident instance starts at 10 and the second at 100, so a count tells whose variables
    // were used.
    int counter = 0;
    int instance = 0;
    Segment seenDsInEntry;
};

constexpr uint8_t kCounterInt = 0x60;

// Both runs share this main. Whether INT 60h already leads to an entry decides the role: the first
// run installs one and stays resident, the second calls it and ends normally with 0.
int counterMain(Machine& m, dos::ProgramContext& ctx) {
    dos::InstanceLayout layout;
    layout.reserveParagraphs = 1;  // the resident entry lives right after the PSP
    layout.maxHeapBytes = 512;
    CounterData* d = Instance::create<CounterData>(m, ctx.psp, layout);
    if (!d) return 1;
    // The PSP takes 0x100 bytes, or 0x10 paragraphs. With a PSP at 0x1000 the entry is at
    // 1010:0000, the instance header at segment 0x1011 and the data at 0x1012.
    Far entry(0, uint16_t(ctx.psp.value + 0x10));
    if (!m.hasEntry(m.vector(kCounterInt))) {
        d->instance = 1;
        d->counter = 10;
        m.addEntry("test", entry, [](Machine& mm, Regs& r) {
            CounterData& mine = Instance::data<CounterData>(mm);
            mine.seenDsInEntry = mm.dataSegment();
            r.b = uint16_t(++mine.counter);
            r.c = uint16_t(mine.instance);
        });
        m.setVector(kCounterInt, entry);
        // Keep the PSP, the entry, the header, the data segment and the small heap.
        auto keep = uint16_t((Instance::header(m).heapEnd >> 4) - ctx.psp.value);
        // Function 31h takes the paragraphs to keep in DX, counted from the PSP, and ends the
        // program. A heap ending at 0x12340 with a PSP at 0x1000 keeps 0x1234 - 0x1000 = 0x234
        // paragraphs.
        Regs r = ahRegs(0x31);
        r.d = keep;
        m.interrupt(0x21, r);
        return 1;
    }
    d->instance = 2;
    d->counter = 100;
    Regs r;
    m.interrupt(kCounterInt, r);
    EXPECT_EQ(r.bx(), 11) << "the resident instance counts in its own data segment";
    EXPECT_EQ(r.cx(), 1);
    EXPECT_EQ(Instance::data<CounterData>(m).counter, 100);
    EXPECT_EQ(Instance::data<CounterData>(m).instance, 2);
    EXPECT_EQ(Instance::psp(m), ctx.psp) << "back to this instance after the entry";
    return 0;
}

TEST_F(InstanceTest, TwoInstancesSideBySideKeepTheirOwnVariables) {
    m.component<dos::ProgramRegistry>().addBuiltIn(
        "COUNTER.EXE", [] { return std::make_unique<LambdaProgram>(counterMain, 0, 0xFFFFF); });
    dos::ExecResult first = dos::exec(m, "COUNTER.EXE", "");
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.how, dos::Termination::Resident);
    dos::ExecResult second = dos::exec(m, "COUNTER.EXE", "");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.how, dos::Termination::Normal);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.psp, first.psp);

    // The resident instance's variables, read from its block.
    Regs r;
    m.interrupt(kCounterInt, r);
    // The resident counter went from 10 to 11 during the second run, and this call from outside
    // any program makes it 12.
    EXPECT_EQ(r.bx(), 12);
    Far entry = m.vector(kCounterInt);
    EXPECT_EQ(entry.seg, first.psp.value + 0x10);
    // Follows the layout by hand: PSP, one reserved paragraph for the entry, then the header, with
    // the data one paragraph further. A change to that layout has to be made here as well.
    auto headerSeg = uint16_t(first.psp.value + 0x10 + 1);
    auto& data = *reinterpret_cast<CounterData*>(m.mem().ptr(Far(0, uint16_t(headerSeg + 1))));
    EXPECT_EQ(data.counter, 12);
    EXPECT_EQ(data.seenDsInEntry.value, headerSeg + 1);
}

TEST_F(InstanceTest, TooSmallABlockGivesNoInstance) {
    addProgram("SMALL.EXE", [](Machine& mm, dos::ProgramContext& ctx) {
        // Function 4Ah resizes the block in ES to BX paragraphs. 0x12 paragraphs are 288 bytes,
        // which leaves 32 after the PSP, far too few for the 4096 bytes of Big.
        Regs shrink = ahRegs(0x4A);
        shrink.es = ctx.psp.value;
        shrink.b = 0x12;
        mm.interrupt(0x21, shrink);
        struct Big {
            char bytes[4096];
        };
        EXPECT_EQ(Instance::create<Big>(mm, ctx.psp), nullptr);
        // A failed create must leave no half-made instance behind; asking for its heap then throws
        // instead of returning a bad reference.
        EXPECT_FALSE(Instance::active(mm));
        EXPECT_THROW(Instance::heap(mm), std::logic_error);
        return 0;
    });
    EXPECT_TRUE(dos::exec(m, "SMALL.EXE", "").ok());
}

}  // namespace
}  // namespace pc::test
