/*
 * Exercises the core on bare machines without booting a BIOS: interrupts and far calls, hardware
 * ticks, the heap kept in machine memory, vector hooks and the data segment scope. Code is
 * registered as a lambda and stands in memory as a few entry bytes; an interrupt follows the
 * vector to those bytes, and what they say decides which lambda runs and with which data segment.
 * The tests therefore put bytes at an address and point a vector at it before raising the
 * interrupt. Heap and hook records are also plain machine memory and are reached by address.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pc/image_heap.h"
#include "pc/machine.h"

namespace pc {
namespace {

TEST(MachineCore, HookedVectorChainsToThePreviousOne) {
    Machine m;
    std::vector<int> calls;
    // Far takes the offset first and the segment second, so these are F000:0000 and 2000:0010.
    Far first(0x0000, 0xF000), second(0x0010, 0x2000);
    m.addEntry(
        "test", first,
        [&](Machine&, Regs& r) {
            calls.push_back(1);
            r.a = 0x1111;
        },
        Segment());
    m.setVector(0x60, first);
    Far saved = m.vector(0x60);
    m.addEntry(
        "test", second,
        [&, saved](Machine& mm, Regs& r) {
            calls.push_back(2);
            mm.callFar(saved, r);
        },
        Segment(0x2000));
    m.setVector(0x60, second);
    Regs r;
    m.interrupt(0x60, r);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    EXPECT_EQ(r.ax(), 0x1111);
}

// What control finds at a vector's target decides what happens: an entry runs, a lone IRET
// returns at once, anything else stops the PC naming the address.
TEST(MachineCore, ControlReachingBytesRunsAnEntryReturnsAtAnIretOrStops) {
    struct Case {
        const char* what;
        // Puts the bytes under test at the address the vector will lead to.
        std::function<void(Machine&, Far)> place;
        bool stops;
        uint16_t ax;  // after the call, when it returns
    };
    const Case cases[] = {
        {"an entry", [](Machine& m, Far at) { m.addEntry("test", at, [](Machine&, Regs& r) { r.a = 0x5678; }); }, false,
         0x5678},
        {"a lone IRET", [](Machine& m, Far at) { m.mem().write8(at, kIretByte); }, false, 0x1234},
        {"zero bytes", [](Machine&, Far) {}, true, 0},
        {"scribbled code",
         [](Machine& m, Far at) {
             // The lambda stays registered while its bytes are overwritten, so running it anyway
             // would show that the memory is not what decides.
             m.addEntry("test", at, [](Machine&, Regs& r) { r.a = 0x5678; });
             m.mem().fill(at.linear(), 0xFF, sizeof(EntryBytes));
         },
         true, 0},
        {"an entry with one byte changed",
         [](Machine& m, Far at) {
             m.addEntry("test", at, [](Machine&, Regs& r) { r.a = 0x5678; });
             // Flips a single bit. An entry has to match as a whole, or damaged code would run as
             // if nothing had happened.
             m.mem().write8(at + 4, uint8_t(m.mem().read8(at + 4) ^ 1));
         },
         true, 0},
        {"an entry naming no registered program",
         [](Machine& m, Far at) {
             // The bytes are a well-formed entry, but nothing was registered under this code
             // reference in the new machine, so there is nothing to run.
             m.mem().at<EntryBytes>(at) = EntryBytes::make(CodeRef{7, 0}, Segment());
         },
         true, 0},
    };
    for (const Case& c : cases) {
        // A new machine for each case: the zero bytes case relies on untouched memory, and the
        // last one on an empty code registry.
        Machine m;
        Far at(0x0120, 0x3456);
        c.place(m, at);
        m.setVector(0x61, at);
        Regs r;
        // A marker that must come back unchanged through the lone IRET, while the entry overwrites
        // it with 0x5678.
        r.a = 0x1234;
        if (!c.stops) {
            m.interrupt(0x61, r);
            EXPECT_EQ(r.ax(), c.ax) << c.what;
            continue;
        }
        try {
            m.interrupt(0x61, r);
            ADD_FAILURE() << c.what << ": the PC went on";
        } catch (const MachineStopped& e) {
            EXPECT_EQ(e.at, at) << c.what;
            EXPECT_NE(std::string(e.what()).find("3456:0120"), std::string::npos) << c.what << ": " << e.what();
        }
        // The interrupt clears IF on its way in. It has to be set again when the call ends in an
        // exception too, or a caught stop would leave the machine with interrupts off.
        EXPECT_TRUE(m.interruptsEnabled()) << c.what << ": IF as before the call";
    }
}

TEST(MachineCore, AnEntryIsItsBytes) {
    Machine m;
    int calls = 0;
    Far at(0x0000, 0x5000), copy(0x0000, 0x6000);
    CodeRef code = m.addEntry(
        "test", at,
        [&](Machine& mm, Regs&) {
            ++calls;
            // 0x5100 is the segment of neither address, so it can only come from the entry's own
            // bytes, for the original and for the copy alike.
            EXPECT_EQ(mm.dataSegment(), Segment(0x5100));
        },
        Segment(0x5100));
    EXPECT_EQ(m.entryAt(at)->code(), code);
    // Bytes copied elsewhere are the same code with the same data segment.
    m.mem().copyIn(copy.linear(), m.mem().ptr(at), sizeof(EntryBytes));
    Regs r;
    m.callFar(copy, r);
    m.callFar(at, r);
    EXPECT_EQ(calls, 2);
}

TEST(MachineCore, EntryRunsWithItsDataSegmentAndIfClear) {
    Machine m;
    m.setDataSegment(Segment(0x1000));
    Segment seen;
    // Starts as true so that a handler that never ran fails the check below.
    bool ifSeen = true;
    m.addEntry(
        "test", Far(0, 0x3000),
        [&](Machine& mm, Regs&) {
            seen = mm.dataSegment();
            ifSeen = mm.interruptsEnabled();
        },
        Segment(0x3000));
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
    m.addEntry(
        "test", Far(0, 0xF100),
        [&](Machine& mm, Regs&) {
            ++ticks;
            // Writing 0x20 to port 0x20 is the end of interrupt command to the interrupt
            // controller.
            mm.out(0x20, 0x20);
        },
        Segment());
    m.setVector(0x08, Far(0, 0xF100));
    m.cli();
    m.tick();
    // Polling is where a waiting interrupt would be delivered; with IF clear it must stay pending
    // and not be lost. sti then delivers it without another poll.
    m.poll();
    EXPECT_EQ(ticks, 0);
    m.sti();
    EXPECT_EQ(ticks, 1);
}

TEST(MachineCore, NoSecondIrqUntilEndOfInterrupt) {
    Machine m;
    int ticks = 0;
    m.addEntry(
        "test", Far(0, 0xF100), [&](Machine&, Regs&) { ++ticks; }, Segment());  // never EOIs
    m.setVector(0x08, Far(0, 0xF100));
    // Several ticks are raised at once, yet just one gets through until the handler's interrupt is
    // ended. The test sends that command itself, and the next poll delivers one more.
    m.tick(3);
    m.poll();
    EXPECT_EQ(ticks, 1);
    m.out(0x20, 0x20);
    m.poll();
    EXPECT_EQ(ticks, 2);
}

TEST(ImageHeapTest, GranulesWithoutHeadersAndMergingWithBothNeighbours) {
    // Requests round up to whole granules of 8 bytes, and a request of 0 still takes one: 9
    // becomes 16 and 20 becomes 24.
    const std::pair<size_t, uint32_t> sizes[] = {{0, 8}, {1, 8}, {8, 8}, {9, 16}, {20, 24}, {256, 256}};
    for (auto [n, bytes] : sizes) EXPECT_EQ(ImageHeap::blockSize(n), bytes) << "request of " << n;

    Machine m;
    ImageHeap& h = ImageHeap::create(m.mem(), 0x10000, 0x10000 + 4096);
    // Measured instead of assumed to be 4096, because the heap's own bookkeeping takes part of the
    // range.
    uint32_t free0 = h.freeTotal();
    EXPECT_EQ(free0, h.largestFree());
    auto* a = static_cast<uint8_t*>(h.allocate(1));
    auto* b = static_cast<uint8_t*>(h.allocate(20));
    auto* c = static_cast<uint8_t*>(h.allocate(100));
    auto* d = static_cast<uint8_t*>(h.allocate(8));
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(b, a + 8);  // nothing in front of a block
    EXPECT_EQ(c, b + 24);
    EXPECT_EQ(free0 - h.freeTotal(), 8u + 24u + 104u + 8u);
    // Blocks carry no header, so the caller has to hand back the size it asked for.
    h.release(b, 20);
    h.release(d, 8);  // d merges with the free space behind it
    // Two separate free pieces exist now: the 24 bytes of b, and d joined with the rest. The
    // larger is everything but a, b and c (8 + 24 + 104).
    EXPECT_EQ(h.largestFree(), free0 - 8 - 24 - 104);
    h.release(c, 100);  // c merges with b in front and the space behind
    EXPECT_EQ(h.freeTotal(), free0 - 8);
    EXPECT_EQ(h.largestFree(), free0 - 8);
    // Asking for all that is free succeeds only if the pieces really became one block, and it
    // starts at b, right behind a.
    EXPECT_EQ(h.allocate(free0 - 8), b);
    h.release(b, free0 - 8);
    h.release(a, 1);
    EXPECT_EQ(h.largestFree(), free0);
    EXPECT_EQ(h.allocate(8192), nullptr);
    EXPECT_THROW(h.release(a, 8), std::logic_error);  // already free
    // 30 bytes alone would take 32; the 40 taken here include the tag. With it releaseTagged needs
    // neither the heap nor the size, just the pointer.
    void* t = h.allocateTagged(30);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(h.freeTotal(), free0 - 40);
    ImageHeap::releaseTagged(t);
    EXPECT_EQ(h.freeTotal(), free0);
}

// Random allocations and releases against a model of the live blocks: blocks never overlap,
// the free total is the heap less the live blocks, and the largest free block is the widest
// gap between them (free neighbours are always merged).
TEST(ImageHeapTest, FreeTotalAndLargestBlockStayExactUnderChurn) {
    for (uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        Machine m;
        ImageHeap& h = ImageHeap::create(m.mem(), 0x10000, 0x10000 + 96 * 1024);
        uint32_t arenaBytes = h.freeTotal();
        // Takes the whole heap once to learn where its usable memory starts, then gives it back.
        // This works because a new heap is a single free block.
        auto* arena = static_cast<uint8_t*>(h.allocate(arenaBytes));
        ASSERT_NE(arena, nullptr);
        h.release(arena, arenaBytes);
        std::map<uint8_t*, size_t> live;
        uint32_t x = seed;
        // A linear congruential generator, so that a seed repeats the same run. The lowest bits of
        // such a sequence repeat quickly, hence the shift by 8; the unsigned overflow wraps by
        // definition.
        auto next = [&] { return x = x * 1103515245u + 12345u, (x >> 8) & 0xFFFF; };
        for (int step = 0; step < 6000; ++step) {
            // Three in five steps allocate, so the heap tends to fill up and refusals occur too.
            // Testing for an empty map first also keeps the release branch from taking a remainder
            // by zero.
            if (live.empty() || next() % 5 < 3) {
                // About one request in seven may reach 1999 bytes; the others stay below 70 and
                // include 0.
                size_t n = next() % 7 == 0 ? next() % 2000 : next() % 70;
                auto* p = static_cast<uint8_t*>(h.allocate(n));
                if (!p) continue;
                ASSERT_TRUE(p >= arena && p + ImageHeap::blockSize(n) <= arena + arenaBytes) << "step " << step;
                // The first live block at or above p. Were p handed out twice, this would be p
                // itself, and the check would fail because a block has at least 8 bytes.
                auto after = live.lower_bound(p);
                if (after != live.end()) { ASSERT_LE(p + ImageHeap::blockSize(n), after->first) << "step " << step; }
                if (after != live.begin()) {
                    auto before = std::prev(after);
                    ASSERT_LE(before->first + ImageHeap::blockSize(before->second), p) << "step " << step;
                }
                // Keeps the size asked for, not the rounded one, since that is what release is
                // given later.
                live[p] = n;
            } else {
                auto it = live.begin();
                std::advance(it, next() % live.size());
                h.release(it->first, it->second);
                live.erase(it);
            }
            // The map is ordered by address, so one walk sees every gap. With 8-byte blocks at
            // offsets 0 and 32 the gap before the second is 32 - 8 = 24. The space behind the last
            // block is added after the loop.
            uint32_t used = 0, widest = 0;
            uint8_t* at = arena;
            for (auto [p, n] : live) {
                used += ImageHeap::blockSize(n);
                widest = std::max(widest, uint32_t(p - at));
                at = p + ImageHeap::blockSize(n);
            }
            widest = std::max(widest, uint32_t(arena + arenaBytes - at));
            ASSERT_EQ(h.freeTotal(), arenaBytes - used) << "step " << step;
            ASSERT_EQ(h.largestFree(), widest) << "step " << step;
        }
    }
}

// The bookkeeping lives in the heap's memory: a copy of the range put back restores it.
TEST(ImageHeapTest, CopyingTheRangeBackRestoresTheHeap) {
    Machine m;
    constexpr uint32_t kBegin = 0x10000, kSize = 8192;
    ImageHeap& h = ImageHeap::create(m.mem(), kBegin, kBegin + kSize);
    void* a = h.allocate(40);
    // Stays allocated between the 40-byte hole and the rest, so the hole is not merged away when a
    // is released.
    h.allocate(16);
    h.release(a, 40);
    std::vector<uint8_t> image(m.mem().ptr(kBegin), m.mem().ptr(kBegin) + kSize);
    uint32_t freeThen = h.freeTotal();
    // Records which address the heap picks from the saved state; after the copy back the same
    // request has to get the same answer.
    void* next = h.allocate(40);
    h.allocate(1000);
    std::memcpy(m.mem().ptr(kBegin), image.data(), kSize);
    ImageHeap& back = ImageHeap::at(m.mem(), kBegin);
    EXPECT_EQ(back.freeTotal(), freeThen);
    EXPECT_EQ(back.allocate(40), next);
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
    m.addEntry(
        "test", bios, [&](Machine&, Regs&) { calls.push_back(0); }, Segment());
    m.setVector(0x61, bios);
    // The hook records live in program memory, as a program's data segment holds them.
    auto& ours = m.mem().at<VectorHook>(Far(0x0000, 0x2000));
    auto& later = m.mem().at<VectorHook>(Far(0x0000, 0x3000));
    // The records are raw machine memory, so they are given a fresh value before install uses
    // them.
    ours = VectorHook{};
    later = VectorHook{};
    // The lambda refers to the record in machine memory, which must stay in place as long as the
    // hook can be called, since chain reads the previous vector from it.
    ours.install(m, 0x61, Far(0x0100, 0x2000), m.code().add("test", [&](Machine& mm, Regs& r) {
        calls.push_back(1);
        ours.chain(mm, r);
    }));
    later.install(m, 0x61, Far(0x0100, 0x3000), m.code().add("test", [&](Machine& mm, Regs& r) {
        calls.push_back(2);
        later.chain(mm, r);
    }));
    Regs r;
    m.interrupt(0x61, r);
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 0}));

    // Putting the BIOS vector back now would cut off the later hook as well. The refusal changes
    // nothing, and the same call succeeds once the later hook is gone.
    EXPECT_FALSE(ours.remove(m)) << "a later hook sits in front";
    EXPECT_EQ(m.vector(0x61), Far(0x0100, 0x3000));
    EXPECT_TRUE(later.remove(m));
    EXPECT_TRUE(ours.remove(m));
    EXPECT_EQ(m.vector(0x61), bios);
    EXPECT_TRUE(m.hasEntry(Far(0x0100, 0x2000))) << "unhooking leaves the code where it is";
}

TEST(VectorHookTest, ScopedHookUnhooksWhenTheScopeUnwindsOnlyWhileStillItsOwn) {
    Machine m;
    m.mem().write8(Far(0, 0xF000), kIretByte);
    m.setVector(0x62, Far(0, 0xF000));
    m.setVector(0x63, Far(0, 0xF000));
    Far record(0x0000, 0x2000), handler(0x0100, 0x2000);
    CodeRef code = m.code().add("test", [](Machine& mm, Regs& r) {
        r.a = 0xBEEF;
        // Finds its record by address instead of capturing it, so this must be the address passed
        // to the scoped hook as record.
        mm.mem().at<VectorHook>(Far(0x0000, 0x2000)).chain(mm, r);
    });
    try {
        ScopedVectorHook hook(m, record, 0x62, handler, code);
        Regs r;
        m.interrupt(0x62, r);
        // The chained call ends at a lone IRET, which leaves AX as the handler set it.
        EXPECT_EQ(r.ax(), 0xBEEF);
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(m.vector(0x62), Far(0, 0xF000)) << "unhooked by unwinding";

    Far later(0x0000, 0x7000);
    m.mem().write8(later, kIretByte);
    {
        // The same record and code serve again, which is possible because the first hook has
        // already been undone.
        ScopedVectorHook hook(m, record, 0x63, handler, code);
        m.setVector(0x63, later);  // someone hooks in front and never leaves
    }
    EXPECT_EQ(m.vector(0x63), later) << "a vector that is no longer ours stays as it is";
}

}  // namespace
}  // namespace pc

#include "pc/data_segment.h"

namespace pc {
namespace {

TEST(DataSegmentScopeTest, SwitchesForTheScopeAndBackAlsoWhenUnwinding) {
    Machine m;
    m.setDataSegment(Segment(0x1000));
    try {
        DataSegmentScope outer(m, Segment(0x2000));
        {
            // Each scope saves the segment it finds, so nested scopes must end in reverse order:
            // the inner one returns to 0x2000, the outer one to 0x1000.
            DataSegmentScope inner(m, Segment(0x3000));
            EXPECT_EQ(m.dataSegment(), Segment(0x3000));
            EXPECT_EQ(inner.saved(), Segment(0x2000));
        }
        EXPECT_EQ(m.dataSegment(), Segment(0x2000));
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(m.dataSegment(), Segment(0x1000));
}

}  // namespace
}  // namespace pc
