#include <gtest/gtest.h>

#include "pc/image_heap.h"
#include "pc/machine.h"

namespace pc {
namespace {

TEST(MachineCore, HookedVectorChainsToThePreviousOne) {
    Machine m;
    std::vector<int> calls;
    Far first(0x0000, 0xF000), second(0x0010, 0x2000);
    m.defineEntry(first, [&](Machine&, Regs& r) { calls.push_back(1); r.a = 0x1111; }, Segment());
    m.setVector(0x60, first);
    Far saved = m.vector(0x60);
    m.defineEntry(second, [&, saved](Machine& mm, Regs& r) {
        calls.push_back(2);
        mm.callFar(saved, r);
    }, Segment(0x2000));
    m.setVector(0x60, second);
    Regs r;
    m.interrupt(0x60, r);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    EXPECT_EQ(r.ax(), 0x1111);
}

TEST(MachineCore, VectorWithoutEntryIsAnIret) {
    Machine m;
    Regs r;
    r.a = 0x1234;
    m.interrupt(0x61, r);
    EXPECT_EQ(r.ax(), 0x1234);
}

TEST(MachineCore, EntryRunsWithItsDataSegmentAndIfClear) {
    Machine m;
    m.setDataSegment(Segment(0x1000));
    Segment seen;
    bool ifSeen = true;
    m.defineEntry(Far(0, 0x3000), [&](Machine& mm, Regs&) {
        seen = mm.dataSegment();
        ifSeen = mm.interruptsEnabled();
    }, Segment(0x3000));
    m.setVector(0x62, Far(0, 0x3000));
    Regs r;
    m.interrupt(0x62, r);
    EXPECT_EQ(seen, Segment(0x3000));
    EXPECT_FALSE(ifSeen);
    EXPECT_EQ(m.dataSegment(), Segment(0x1000));
    EXPECT_TRUE(m.interruptsEnabled());
}

TEST(MachineCore, TickRaisedWithInterruptsOffArrivesAtSti) {
    Machine m;
    int ticks = 0;
    m.defineEntry(Far(0, 0xF100), [&](Machine& mm, Regs&) { ++ticks; mm.out(0x20, 0x20); }, Segment());
    m.setVector(0x08, Far(0, 0xF100));
    m.cli();
    m.tick();
    m.poll();
    EXPECT_EQ(ticks, 0);
    m.sti();
    EXPECT_EQ(ticks, 1);
}

TEST(MachineCore, NoSecondIrqUntilEndOfInterrupt) {
    Machine m;
    int ticks = 0;
    m.defineEntry(Far(0, 0xF100), [&](Machine&, Regs&) { ++ticks; }, Segment());  // never EOIs
    m.setVector(0x08, Far(0, 0xF100));
    m.tick(3);
    m.poll();
    EXPECT_EQ(ticks, 1);
    m.out(0x20, 0x20);
    m.poll();
    EXPECT_EQ(ticks, 2);
}

TEST(ImageHeapTest, FirstFitGranulesAndCoalescing) {
    Machine m;
    ImageHeap& h = ImageHeap::create(m.mem(), 0x10000, 0x10000 + 4096);
    uint32_t free0 = h.freeTotal();
    EXPECT_EQ(free0, h.largestFree());
    void* a = h.allocate(1);
    void* b = h.allocate(20);
    void* c = h.allocate(100);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(free0 - h.freeTotal(), ImageHeap::blockSize(1) + ImageHeap::blockSize(20) +
                                         ImageHeap::blockSize(100));
    EXPECT_EQ(ImageHeap::blockSize(1), 16u);
    EXPECT_EQ(ImageHeap::owner(b), &h);
    h.release(b);
    void* d = h.allocate(8);  // first fit reuses b's hole
    EXPECT_EQ(d, b);
    h.release(a);
    h.release(c);
    h.release(d);
    EXPECT_EQ(h.freeTotal(), free0);
    EXPECT_EQ(h.largestFree(), free0);
    EXPECT_EQ(h.allocate(8192), nullptr);
}

}  // namespace
}  // namespace pc

#include "pc/vector_hook.h"

namespace pc {
namespace {

TEST(VectorHookTest, PutsThePreviousVectorBackOnlyWhileStillItsOwn) {
    Machine m;
    std::vector<int> calls;
    Far bios(0x0000, 0xF000);
    m.defineEntry(bios, [&](Machine&, Regs&) { calls.push_back(0); }, Segment());
    m.setVector(0x61, bios);
    // The hook records live in program memory, as a program's data segment holds them.
    auto& ours = m.mem().at<VectorHook>(Far(0x0000, 0x2000));
    auto& later = m.mem().at<VectorHook>(Far(0x0000, 0x3000));
    ours = VectorHook{};
    later = VectorHook{};
    ours.install(m, 0x61, Far(0x0100, 0x2000), [&](Machine& mm, Regs& r) {
        calls.push_back(1);
        ours.chain(mm, r);
    });
    later.install(m, 0x61, Far(0x0100, 0x3000), [&](Machine& mm, Regs& r) {
        calls.push_back(2);
        later.chain(mm, r);
    });
    Regs r;
    m.interrupt(0x61, r);
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 0}));

    EXPECT_FALSE(ours.remove(m)) << "a later hook sits in front";
    EXPECT_EQ(m.vector(0x61), Far(0x0100, 0x3000));
    EXPECT_TRUE(m.hasEntry(Far(0x0100, 0x2000))) << "the later hook still chains to it";
    EXPECT_TRUE(later.remove(m));
    EXPECT_TRUE(ours.remove(m));
    EXPECT_EQ(m.vector(0x61), bios);
    EXPECT_FALSE(m.hasEntry(Far(0x0100, 0x2000)));
}

}  // namespace
}  // namespace pc
