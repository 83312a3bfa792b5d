/*
 * Calls the DOS memory functions of INT 21h on an emulated machine and compares both the returned
 * registers and the chain of arena headers left in its memory. The first fixture wraps allocate,
 * free and resize, and renders the chain as text, so a test can state a layout as one string.
 * Within a test a call works on the chain that earlier calls left, so their order matters. The
 * last test boots a machine of its own for DOS 5 and DOS 3 and checks how a resident program's
 * blocks are classified and named.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "dos_fixture.h"
#include "pc/dos/arena.h"
#include "pc/dos/memory_map.h"
#include "pc/dos/process.h"

namespace pc::test {
namespace {

using dos::Error;

class ArenaTest : public DosTest {
protected:
    // The chain from the first block after the command interpreter's: "owner:size" items,
    // owner "-" for free, "P" for the current PSP.
    std::string chainAfterBoot() {
        std::ostringstream out;
        dos::ArenaWalk w = dos::walkArena(m);
        EXPECT_TRUE(w.intact);
        // Blocks 0 and 1 are the command interpreter and its environment, as the boot test
        // establishes. Sizes are in paragraphs and leave out each block's header, which takes one
        // more.
        for (size_t i = 2; i < w.blocks.size(); ++i) {
            const auto& b = w.blocks[i];
            if (i > 2) out << ' ';
            if (b.owner == 0) out << '-';
            else if (b.owner == dos::currentPsp(m).value) out << 'P';
            else out << std::hex << b.owner;
            out << ':' << std::hex << b.paragraphs;
        }
        return out.str();
    }
    // Takes the last block whatever its owner, so it is the free total only while the end of the
    // chain is the one free block, as right after boot.
    uint16_t freeAfterBoot() { return dos::walkArena(m).blocks.back().paragraphs; }

    Regs alloc(uint16_t paragraphs) {
        Regs r = ahRegs(0x48);
        r.b = paragraphs;
        return int21(r);
    }
    Regs release(uint16_t seg) {
        Regs r = ahRegs(0x49);
        r.es = seg;
        return int21(r);
    }
    Regs resize(uint16_t seg, uint16_t paragraphs) {
        Regs r = ahRegs(0x4A);
        r.es = seg;
        r.b = paragraphs;
        return int21(r);
    }
};

TEST_F(ArenaTest, BootLeavesTheCommandInterpreterAndNearly600KFree) {
    dos::MemoryMap map = dos::memoryMap(m);
    ASSERT_TRUE(map.intact);
    ASSERT_EQ(map.blocks.size(), 3u);
    Segment root = dos::currentPsp(m);
    EXPECT_EQ(map.blocks[0].kind, dos::BlockKind::Program);
    EXPECT_EQ(map.blocks[0].ownerName, "COMMAND");
    EXPECT_EQ(map.blocks[0].owner, root.value);
    EXPECT_EQ(map.blocks[1].kind, dos::BlockKind::Environment);
    EXPECT_EQ(map.blocks[1].owner, root.value);
    EXPECT_EQ(map.blocks[2].kind, dos::BlockKind::Free);
    const auto walk = dos::walkArena(m);
    const auto& last = walk.blocks.back();
    EXPECT_EQ(last.type, 'Z');
    EXPECT_EQ(last.header.value + last.paragraphs + 1, 0xA000);  // ends at 640 KB
    EXPECT_EQ(map.conventionalBytes, 640u * 1024);
    EXPECT_GT(map.largestFreeBytes, 595u * 1024);
    EXPECT_LT(map.largestFreeBytes, 610u * 1024);
    EXPECT_EQ(dos::pspAt(m, root).parent, root.value);  // the command interpreter is its own parent
}

TEST_F(ArenaTest, AllocateResizeFreeKeepTheChain) {
    uint16_t total = freeAfterBoot();
    Regs a = alloc(0x100);
    ASSERT_FALSE(a.cf());
    Regs b = alloc(0x200);
    ASSERT_FALSE(b.cf());
    EXPECT_EQ(b.ax(), a.ax() + 0x101);
    std::ostringstream rest;
    // Each allocation splits the free block and spends one paragraph on a new header, so two are
    // lost besides the 0x300 handed out.
    rest << std::hex << (total - 0x100 - 0x200 - 2);
    EXPECT_EQ(chainAfterBoot(), "P:100 P:200 -:" + rest.str());

    struct Step {
        const char* what;
        std::function<Regs()> op;
        std::string chain;
    };
    auto hex = [](unsigned v) {
        std::ostringstream o;
        o << std::hex << v;
        return o.str();
    };
    // The steps run in this order and each expects the chain the one before left. Shrinking a from
    // 0x100 to 0x80 frees 0x80, of which one paragraph becomes the hole's header: 0x7f. Taking
    // 0x40 from the 0x100 hole leaves 0x100 - 0x40 - 1 = 0xbf. Releasing b joins nothing yet;
    // without the merge in the last step, the 0x300 would come from the last free block and not
    // lie right after the 0x40.
    std::vector<Step> steps = {
        {"shrink a", [&] { return resize(a.ax(), 0x80); }, "P:80 -:7f P:200 -:" + rest.str()},
        {"grow a into the hole", [&] { return resize(a.ax(), 0x100); }, "P:100 P:200 -:" + rest.str()},
        {"free a", [&] { return release(a.ax()); }, "-:100 P:200 -:" + rest.str()},
        {"first fit takes the hole", [&] { return alloc(0x40); }, "P:40 -:bf P:200 -:" + rest.str()},
        {"free b: neighbours merge on the next walk", [&] { return release(b.ax()); },
         "P:40 -:bf -:200 -:" + rest.str()},
        {"allocation merges adjacent free blocks", [&] { return alloc(0x300); },
         "P:40 P:300 -:" + hex(total - 0x40 - 0x300 - 2)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Regs r = s.op();
        EXPECT_FALSE(r.cf()) << "AX=" << r.ax();
        EXPECT_EQ(chainAfterBoot(), s.chain);
    }
}

TEST_F(ArenaTest, ErrorCodesAsDosGivesThem) {
    uint16_t total = freeAfterBoot();
    Regs big = alloc(0xFFFF);
    EXPECT_TRUE(big.cf());
    EXPECT_EQ(big.ax(), 8);
    EXPECT_EQ(big.bx(), total);

    Regs bad = release(0x2000);  // no arena header in front of it
    EXPECT_TRUE(bad.cf());
    EXPECT_EQ(bad.ax(), 9);
    Regs badResize = resize(0x2000, 1);  // resizing takes a bad header as a broken chain
    EXPECT_TRUE(badResize.cf());
    EXPECT_EQ(badResize.ax(), 7);

    Regs a = alloc(0x100);
    Regs b = alloc(0x100);
    release(b.ax());
    // Growing past what follows: error 8, BX = the most it can have, and the block is left
    // at that size (DOS's behaviour).
    Regs grow = resize(a.ax(), 0xFFFF);
    EXPECT_TRUE(grow.cf());
    EXPECT_EQ(grow.ax(), 8);
    // a's header stands where the header of the one free block stood, so taking everything behind
    // it gives total again, with no paragraph lost.
    EXPECT_EQ(grow.bx(), total);
    EXPECT_EQ(uint16_t(dos::arenaHeader(m, Segment(a.ax())).size), total);
    EXPECT_FALSE(resize(a.ax(), 0x100).cf());

    // A header overwritten by a stray program: the next walk reports the arena trashed.
    Regs c = alloc(0x10);
    dos::arenaHeader(m, Segment(c.ax())).type = 'X';
    // The block taken for c stands between a and the free memory, so the search must pass its
    // broken header to reach space.
    Regs trashed = alloc(0x2000);
    EXPECT_TRUE(trashed.cf());
    EXPECT_EQ(trashed.ax(), 7);
    Regs growInto = resize(a.ax(), 0x200);  // must walk over the broken header
    EXPECT_TRUE(growInto.cf());
    EXPECT_EQ(growInto.ax(), 7);
    EXPECT_FALSE(dos::walkArena(m).intact);
    EXPECT_FALSE(dos::memoryMap(m).intact);
}

TEST_F(ArenaTest, ResizeGivesTheBlockToTheCurrentProcess) {
    Regs a = alloc(0x100);
    ASSERT_FALSE(a.cf());
    dos::arenaHeader(m, Segment(a.ax())).owner = 0x1234;  // another program's block
    Regs r = resize(a.ax(), 0x80);
    ASSERT_FALSE(r.cf());
    EXPECT_EQ(r.ax(), a.ax()) << "AX = ES on success";
    EXPECT_EQ(uint16_t(dos::arenaHeader(m, Segment(a.ax())).owner), dos::currentPsp(m).value);
}

TEST_F(ArenaTest, BestAndLastFitStrategies) {
    // The one-paragraph blocks stay allocated and keep the two holes from merging with each other
    // or with the free memory above.
    Regs a = alloc(0x100), sep1 = alloc(1), b = alloc(0x40), sep2 = alloc(1);
    release(a.ax());
    release(b.ax());
    Regs set = ahRegs(0x58, 0x01);
    set.b = 1;  // best fit
    ASSERT_FALSE(int21(set).cf());
    // The holes are 0x100 at a and 0x40 at b. First fit would take a's; best fit takes the
    // smallest that holds 0x20.
    EXPECT_EQ(alloc(0x20).ax(), b.ax());
    set.b = 2;  // last fit: the top of the last block that fits
    ASSERT_FALSE(int21(set).cf());
    Regs top = alloc(0x10);
    EXPECT_EQ(top.ax() + 0x10, 0xA000);
    EXPECT_EQ(int21(0x58, 0x00).ax(), 2);
    set.b = 7;
    Regs badSet = int21(set);
    EXPECT_TRUE(badSet.cf());
    EXPECT_EQ(badSet.ax(), 1);
    (void)sep1;
    (void)sep2;
}

}  // namespace
}  // namespace pc::test

namespace pc::test {
namespace {

// The memory map names owners from the arena name (DOS 4+) or the environment's program
// path (DOS 3), and tells program, environment and data blocks apart.
class MemoryMapTest : public ::testing::TestWithParam<uint8_t> {};

TEST_P(MemoryMapTest, ListsAResidentProgramWithItsBlocks) {
    Machine m;
    boot(m, dosSettings(GetParam(), GetParam() == 3 ? 30 : 0));
    m.component<dos::ProgramRegistry>().addBuiltIn("KEEPER.EXE", [] {
        return std::make_unique<LambdaProgram>(
            [](Machine& mm, dos::ProgramContext& ctx) {
                // A program is loaded into all free memory, so it must shrink its own block before
                // function 48h can find room.
                Regs shrink = ahRegs(0x4A);
                shrink.es = ctx.psp.value;
                shrink.b = 0x80;
                mm.interrupt(0x21, shrink);
                Regs more = ahRegs(0x48);
                more.b = 0x20;
                mm.interrupt(0x21, more);
                Regs r = ahRegs(0x31);
                r.d = 0x80;
                mm.interrupt(0x21, r);
                return 0;
            },
            0, 0xFFFFF);
    });
    ASSERT_TRUE(dos::exec(m, "C:\\UTIL\\KEEPER.EXE", "").ok());
    dos::MemoryMap map = dos::memoryMap(m);
    ASSERT_TRUE(map.intact);
    std::vector<std::pair<dos::BlockKind, std::string>> got;
    for (const auto& b : map.blocks)
        if (b.kind != dos::BlockKind::Free) got.push_back({b.kind, b.ownerName});
    using K = dos::BlockKind;
    // The list is in address order. The loader allocates the environment before the program, and
    // the 0x20 paragraphs requested later lie above both.
    std::vector<std::pair<dos::BlockKind, std::string>> want = {{K::Program, "COMMAND"},
                                                                {K::Environment, "COMMAND"},
                                                                {K::Environment, "KEEPER"},
                                                                {K::Program, "KEEPER"},
                                                                {K::Data, "KEEPER"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(map.freeBytes, map.largestFreeBytes) << "one free block above the resident one";
    EXPECT_EQ(map.largestFreeBytes, dos::freeConventionalMemory(m).largestBytes);
}

INSTANTIATE_TEST_SUITE_P(Dos, MemoryMapTest, ::testing::Values(uint8_t(5), uint8_t(3)));

}  // namespace
}  // namespace pc::test
