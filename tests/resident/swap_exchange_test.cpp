/*
 * Sends a resident program through its first swap-out and then through complete pop-up exchanges,
 * with the image kept in EMS or in swap files on drive D:. goResident must succeed before kd() is
 * used, because it records the PSP from which kd() finds the kernel data. The exchanges run inside
 * inForeground, so the swapped region then holds another program's memory, and asResident wraps
 * the swaps to switch the current PSP. Further tests follow swap file 1's attribute and host mode,
 * and the release of the medium.
 */
#include <sys/stat.h>

#include <fstream>

#include "pc/drivers/mouse.h"
#include "swap_fixture.h"

namespace resident::test {
namespace {

// These are seeds, not expected bytes: imageByte mixes the first two with the offset. kImage must
// equal the 0x5A that goResident fills the region with, or the first swap-in check fails.
constexpr uint8_t kImage = 0x5A, kChanged = 0x77, kForeground = 0xA5;

// The name appears only in failure messages, since gtest accepts no spaces or commas in a test's
// own name.
struct ExchangeCase {
    const char* name;
    bool ems;
    uint32_t bytes;
};

class ExchangeTest : public SwapTest, public ::testing::WithParamInterface<ExchangeCase> {
protected:
    // With 0 KB of EMS the disk is the only medium left, even though the use-EMS switch stays on
    // in both kinds of case.
    ExchangeTest() : SwapTest(SwapSetup{GetParam().ems ? 4096u : 0u, true, GetParam().bytes, 6}) {}
};

// Gives -1 for equal vectors. When one is the beginning of the other, the shorter length counts as
// the difference: sizes 3 and 5 with equal first bytes give 3.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

// The foreground fills its memory, the image comes in, is changed and goes out; the
// foreground's memory, vectors, mouse handler and the arena header come back each time and
// the next swap-in finds the changed image.
TEST_P(ExchangeTest, ForegroundAndImageBothSurvive) {
    const ExchangeCase& c = GetParam();
    ASSERT_TRUE(goResident()) << c.name;
    ASSERT_EQ(kd().emsMode, c.ems ? 1 : 0) << c.name;
    ASSERT_EQ(uint32_t(kd().imageSize), c.bytes) << c.name;
    // Read before the foreground changes vector 60h, this is the value that each swap-in has to
    // put back for the resident program.
    const pc::Far residentVector60 = kd().savedVectorTable[0x60];
    auto& mouse = m.component<pc::drivers::Mouse>();

    inForeground([&](pc::Machine& mm, pc::Segment fg) {
        // The first 0x10 paragraphs are the foreground's PSP, which DOS still needs, so the fill
        // starts 256 bytes in and ends where the arena header says the block ends.
        uint32_t begin = uint32_t(fg.value + 0x10) << 4;
        uint32_t end = uint32_t(fg.value + pc::dos::arenaHeader(mm, fg).size) << 4;
        for (uint32_t a = begin; a < end; ++a) *mm.mem().ptr(a) = uint8_t(a * 13 + kForeground);
        mm.setVector(0x60, pc::Far(0x5678, 0x1234));
        // Mouse function 0Ch installs an event handler at ES:DX with the event mask in CX. It must
        // be gone while the image is in, or the driver could call into memory that has been
        // swapped away.
        pc::Regs h;
        h.a = 0x000C;
        h.c = 0x001F;
        h.es = 0x4321;
        h.d = 0x0010;
        mm.interrupt(0x33, h);
        const std::vector<uint8_t> foreground = region();
        // A reference into the PC's memory, so later reads follow each exchange. The type and size
        // are copied because swap-in enlarges the block to blockSize and swap-out has to shrink it
        // to these values again.
        auto& arena = pc::dos::arenaHeader(mm, psp);
        const uint8_t arenaType = arena.type;
        const uint16_t arenaSize = arena.size;

        // Round one finds the 0x5A image from goResident, and fillImage then replaces it with
        // 0x77. Round two passes only if the first swap-out stored that change.
        for (uint8_t expected : {kImage, kChanged}) {
            asResident([&] { swapIn(mm, kd()); });
            EXPECT_EQ(firstMismatch(expected), -1) << c.name << " image " << int(expected);
            EXPECT_EQ(arena.type, 0x5A) << c.name;
            EXPECT_EQ(uint16_t(arena.size), uint16_t(kd().blockSize)) << c.name;
            EXPECT_EQ(mm.vector(0x60), residentVector60) << c.name;
            EXPECT_TRUE(mouse.state().handler.isNull()) << c.name;
            fillImage(kChanged);  // the editor's text changed during the pop-up
            asResident([&] { swapOut(mm, kd()); });
            EXPECT_EQ(firstDifference(region(), foreground), -1) << c.name;
            EXPECT_EQ(arena.type, arenaType) << c.name;
            EXPECT_EQ(uint16_t(arena.size), arenaSize) << c.name;
            EXPECT_EQ(mm.vector(0x60), pc::Far(0x5678, 0x1234)) << c.name;
            EXPECT_EQ(mouse.state().handler, pc::Far(0x0010, 0x4321)) << c.name;
            EXPECT_EQ(mouse.state().eventMask, 0x001F) << c.name;
        }
    });
    if (!c.ems) {
        EXPECT_FALSE(exists("morswap2.$$$")) << c.name;
        // After the last swap-out only file 1 remains, exactly as long as the image. The DOS name
        // appears in lower case on the host.
        EXPECT_EQ(std::filesystem::file_size(hostFile("morswap1.$$$")), c.bytes) << c.name;
    }
    // The arena chain is whole again: DOS still finds its largest free block.
    pc::Regs r = int21([] {
        pc::Regs a = pc::ahRegs(0x48);
        // No block of FFFFh paragraphs can exist, so the request must fail. Error 8 means DOS
        // walked the whole chain; a damaged arena header would give error 7 instead.
        a.b = 0xFFFF;
        return a;
    }());
    EXPECT_EQ(r.ax(), 8) << c.name;  // not enough memory, BX = the largest block
}

// The sizes fall on and beside the transfer units. 6 * 16384 + 48 leaves three paragraphs for a
// seventh page, and 400000 is 24 full pages plus 6784 bytes, or 12 full disk pieces plus the same
// rest.
INSTANTIATE_TEST_SUITE_P(Media, ExchangeTest,
                         ::testing::Values(ExchangeCase{"EMS, pages of 16384 exactly", true, 6 * 16384},
                                           ExchangeCase{"EMS, a short last page", true, 6 * 16384 + 48},
                                           ExchangeCase{"EMS, a large image", true, 400000},
                                           ExchangeCase{"disk, pieces of 32768 exactly", false, 4 * 32768},
                                           ExchangeCase{"disk, 16384 past a piece", false, 4 * 32768 + 16384},
                                           ExchangeCase{"disk, a large image", false, 400000}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

class SwapDiskTest : public SwapTest {
protected:
    explicit SwapDiskTest(SwapSetup s = SwapSetup{0, true, 3 * 16384, 6}) : SwapTest(s) {}
};

TEST_F(SwapDiskTest, WithoutEmsSwitchTheDiskIsUsedThoughEmsIsFree) {
    // "/E": the use-EMS switch is off while the driver has pages free.
    setup_ = SwapSetup{4096, false, 3 * 16384, 6};
    pc::Regs before = pc::ahRegs(0x42);
    m.interrupt(0x67, before);
    ASSERT_TRUE(goResident());
    EXPECT_EQ(kd().diskMode, 1);
    EXPECT_EQ(kd().emsMode, 0);
    pc::Regs after = pc::ahRegs(0x42);
    m.interrupt(0x67, after);
    EXPECT_EQ(after.bx(), before.bx());
    EXPECT_TRUE(exists("morswap1.$$$"));
}

struct AttributeCase {
    uint16_t attribute;
    uint16_t expected;  // hidden and system bits of swap file 1 after each exchange
};

class SwapAttributeTest : public SwapTest, public ::testing::WithParamInterface<AttributeCase> {
protected:
    SwapAttributeTest() : SwapTest(SwapSetup{0, true, 2 * 16384, GetParam().attribute}) {}
};

// Swap file 1 keeps the swap-file attribute ("/A": normal) after every exchange, and is
// owner-only even under an umask that lets everybody read.
TEST_P(SwapAttributeTest, SwapFileOneKeepsItsAttributeAndStaysPrivate) {
    mode_t old = umask(0);
    ASSERT_TRUE(goResident());
    auto attributes = [&] {
        pc::Regs r = pc::ahRegs(0x43, 0x00);
        // DS:DX points at the name inside the resident kernel data, so the query uses the very
        // path the swaps use.
        r.ds = kernelSegment(psp).value;  // the name as the kernel keeps it
        r.d = offsetof(KernelData, swapFile1);
        m.interrupt(0x21, r);
        // The mask keeps hidden (2) and system (4) and drops others such as archive. A failed call
        // gives FFFFh, which matches neither expected value.
        return r.cf() ? 0xFFFF : (r.cx() & 6);
    };
    EXPECT_EQ(attributes(), GetParam().expected);
    EXPECT_EQ(hostMode("morswap1.$$$"), 0600u);
    inForeground([&](pc::Machine& mm, pc::Segment) {
        for (int popup = 0; popup < 2; ++popup) {
            asResident([&] { swapIn(mm, kd()); });
            EXPECT_EQ(attributes(), GetParam().expected) << "pop-up " << popup;
            // hostMode gives FFFFh for a missing file, so this also shows that file 1 still exists
            // while the image is in memory.
            EXPECT_EQ(hostMode("morswap1.$$$"), 0600u) << "pop-up " << popup;
            asResident([&] { swapOut(mm, kd()); });
            EXPECT_EQ(attributes(), GetParam().expected) << "after pop-up " << popup;
            EXPECT_EQ(hostMode("morswap1.$$$"), 0600u) << "after pop-up " << popup;
        }
    });
    umask(old);
}

INSTANTIATE_TEST_SUITE_P(Attributes, SwapAttributeTest, ::testing::Values(AttributeCase{6, 6}, AttributeCase{0, 0}));

TEST_F(SwapDiskTest, ReleaseDeletesBothFilesAndEmsGivesItsPagesBack) {
    ASSERT_TRUE(goResident());
    // Without this check the test could pass on a file that was never made.
    ASSERT_TRUE(exists("morswap1.$$$"));
    releaseMedium(m, kd());
    EXPECT_FALSE(exists("morswap1.$$$"));
    EXPECT_FALSE(exists("morswap2.$$$"));
    EXPECT_EQ(kd().swappingActive, 0);
}

class SwapEmsTest : public SwapTest {
protected:
    SwapEmsTest() : SwapTest(SwapSetup{4096, true, 10 * 16384, 6}) {}
    // EMS function 42h returns the number of unallocated pages in BX.
    uint16_t freePages() {
        pc::Regs r = pc::ahRegs(0x42);
        m.interrupt(0x67, r);
        return r.bx();
    }
};

TEST_F(SwapEmsTest, ReleaseGivesThePagesBack) {
    uint16_t before = freePages();
    ASSERT_TRUE(goResident());
    // The image is 10 * 16384 bytes, so it takes exactly ten pages with no partly filled one.
    EXPECT_EQ(freePages(), before - 10);
    EXPECT_TRUE(swapFile1Present(m, kd()));  // no file to check in EMS mode
    releaseMedium(m, kd());
    EXPECT_EQ(freePages(), before);
}

TEST_F(SwapDiskTest, ADeletedSwapFileOneIsNoticedBeforeAnyExchange) {
    ASSERT_TRUE(goResident());
    EXPECT_TRUE(swapFile1Present(m, kd()));
    std::filesystem::remove(hostFile("morswap1.$$$"));
    EXPECT_FALSE(swapFile1Present(m, kd()));
}

}  // namespace
}  // namespace resident::test
