/*
 * Checks the expanded memory driver through INT 67h, and its two block copy routines directly. The
 * fixture boots a PC with a chosen amount of expanded memory, and its helpers allocate pages, map
 * them into the four 16 KB windows of the page frame and fill or compare a window. The tests write
 * through one window and read through another after remapping, which shows that the bytes belong
 * to the logical page and not to the window. Status is in AH after a call, with 0 for success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pc/boot.h"
#include "pc/drivers/device_header.h"
#include "pc/drivers/ems.h"
#include "pc/drivers/page_copy.h"

namespace pc::drivers {
namespace {

class EmsTest : public ::testing::Test {
protected:
    void SetUp() override { bootWith(64); }  // 4 pages of 16 KB
    // Replaces the whole machine, so handles and memory pointers from before the call are no
    // longer good. SetUp boots with 64 KB first, and a test needing more calls this again.
    void bootWith(unsigned kb) {
        m = std::make_unique<Machine>();
        Settings s;
        s.emsKb = kb;
        boot(*m, s);
    }
    // Returns the registers after the call. BX carries a page count or logical page and DX the
    // handle; functions that take a buffer in ES or DS set up their registers themselves.
    Regs ems(uint8_t ah, uint8_t al = 0, uint16_t bx = 0, uint16_t dx = 0) {
        Regs r = ahRegs(ah, al);
        r.b = bx;
        r.d = dx;
        m->interrupt(0x67, r);
        return r;
    }
    uint16_t allocate(uint16_t pages) {
        Regs r = ems(0x43, 0, pages);
        EXPECT_EQ(r.ah(), 0x00) << "allocating " << pages << " pages";
        return r.dx();
    }
    void map(uint8_t physical, uint16_t logical, uint16_t handle) {
        EXPECT_EQ(ems(0x44, physical, logical, handle).ah(), 0x00)
            << "mapping logical " << logical << " of handle " << handle << " at " << int(physical);
    }
    // The four windows fill the segment exactly: window 3 starts at C000h and its last byte is at
    // FFFFh. Physical page 4 would wrap around to 0.
    Far frame(int physical, uint16_t off = 0) { return Far(uint16_t(physical * 0x4000 + off), kPageFrameSeg); }
    void fillFrame(int physical, uint8_t v) { m->mem().fill(frame(physical).linear(), v, kEmsPageSize); }
    bool frameIs(int physical, uint8_t v) {
        const uint8_t* p = m->mem().ptr(frame(physical));
        for (uint32_t i = 0; i < kEmsPageSize; ++i)
            if (p[i] != v) return false;
        return true;
    }
    std::unique_ptr<Machine> m;
};

TEST_F(EmsTest, DetectedByVectorDeviceNameFrameAndVersion) {
    Far v = m->vector(0x67);
    EXPECT_FALSE(v.isNull());
    // CFh is the opcode of IRET, so the vector must not lead to a handler that merely returns.
    EXPECT_NE(m->mem().read8(v), 0xCF);
    // Programs find the driver by taking the segment of the INT 67h vector and comparing the
    // device name at offset 10 of the header there.
    EXPECT_EQ(std::memcmp(m->mem().ptr(Far(0x000A, v.seg)), "EMMXXXX0", 8), 0);
    EXPECT_TRUE(m->mem().at<DeviceHeader>(Far(0, v.seg)).attribute & kCharacterDevice);
    EXPECT_TRUE(emsPresent(*m));
    EXPECT_EQ(ems(0x40).ah(), 0x00);
    Regs f = ems(0x41);
    EXPECT_EQ(f.ah(), 0x00);
    EXPECT_EQ(f.bx(), 0xE000);
    Regs ver = ems(0x46);
    EXPECT_EQ(ver.ah(), 0x00);
    // The version is in BCD, so 40h is 4.0.
    EXPECT_EQ(ver.al(), 0x40);
    Regs c = ems(0x42);
    // 64 KB make 4 pages, all of them free: BX counts the free pages and DX the total.
    EXPECT_EQ(c.bx(), 4);
    EXPECT_EQ(c.dx(), 4);
}

TEST_F(EmsTest, PagesKeepTheirBytesAcrossRemapping) {
    uint16_t h = allocate(3);
    EXPECT_NE(h, 0);
    EXPECT_EQ(ems(0x42).bx(), 1);
    for (uint16_t page = 0; page < 3; ++page) {
        map(0, page, h);
        EXPECT_TRUE(frameIs(0, 0x00)) << "fresh page " << page << " is zeroed";
        fillFrame(0, uint8_t(0xA0 + page));
        // Marks the last two bytes of the window, so a page copied short would be noticed.
        m->mem().write16(frame(0, 0x3FFE), uint16_t(0x1234 + page));
    }
    // Every page reads back through any physical page, the last one written included.
    for (uint16_t page = 0; page < 3; ++page) {
        // Pages 0, 1 and 2 go to windows 3, 2 and 1. None returns to window 0, where it was
        // written.
        int phys = 3 - page;
        map(uint8_t(phys), page, h);
        SCOPED_TRACE(testing::Message() << "logical " << page << " at physical " << phys);
        EXPECT_EQ(m->mem().read16(frame(phys, 0x3FFE)), 0x1234 + page);
        EXPECT_EQ(m->mem().read8(frame(phys, 0)), 0xA0 + page);
    }
    // Unmapping writes the frame back too.
    map(1, 2, h);
    m->mem().write8(frame(1, 5), 0x77);
    // Logical page FFFFh unmaps the window. The byte written just before has to reach the page at
    // that moment, as the next map reads it through window 0.
    EXPECT_EQ(ems(0x44, 1, 0xFFFF, h).ah(), 0x00);
    map(0, 2, h);
    EXPECT_EQ(m->mem().read8(frame(0, 5)), 0x77);
}

TEST_F(EmsTest, HandlesOwnSeparatePagesAndReleaseThem) {
    uint16_t a = allocate(1), b = allocate(2);
    EXPECT_NE(a, b);
    map(0, 0, a);
    fillFrame(0, 0x11);
    map(0, 0, b);
    // Page 0 of b is not page 0 of a: the window shows zeros, not the 11h just written there.
    EXPECT_TRUE(frameIs(0, 0x00));
    fillFrame(0, 0x22);
    map(1, 0, a);
    EXPECT_TRUE(frameIs(1, 0x11));

    EXPECT_EQ(ems(0x4B).bx(), 3);  // the system handle 0 counts
    EXPECT_EQ(ems(0x4C, 0, 0, b).bx(), 2);
    // Function 4Dh fills ES:DI with four bytes per handle, number first and then page count.
    // Handle 0 comes first, so a is at offset 4, its count at 6, and the count of b at 10.
    Regs r = ahRegs(0x4D);
    r.es = 0x2000;
    r.di = 0;
    m->interrupt(0x67, r);
    EXPECT_EQ(r.ah(), 0x00);
    EXPECT_EQ(r.bx(), 3);
    EXPECT_EQ(m->mem().read16(Far(4, 0x2000)), a);
    EXPECT_EQ(m->mem().read16(Far(6, 0x2000)), 1);
    EXPECT_EQ(m->mem().read16(Far(10, 0x2000)), 2);

    EXPECT_EQ(ems(0x45, 0, 0, a).ah(), 0x00);
    // Of 4 pages b still holds 2, so releasing a brings the free count from 1 to 2.
    EXPECT_EQ(ems(0x42).bx(), 2);
    EXPECT_EQ(ems(0x44, 0, 0, a).ah(), 0x83);  // released
    uint16_t c = allocate(2);
    map(2, 1, c);
    EXPECT_TRUE(frameIs(2, 0x00)) << "a released page comes back zeroed";
}

TEST_F(EmsTest, ReallocateGrowsKeepingBytesAndShrinksUnmapping) {
    uint16_t h = allocate(1);
    map(0, 0, h);
    fillFrame(0, 0x5A);
    // Function 51h takes the new page count in BX. The page already there keeps its 5Ah although
    // window 0 was mapped when the handle grew.
    Regs r = ems(0x51, 0, 3, h);
    EXPECT_EQ(r.ah(), 0x00);
    EXPECT_EQ(r.bx(), 3);
    map(1, 2, h);
    fillFrame(1, 0x6B);
    map(0, 0, h);
    EXPECT_TRUE(frameIs(0, 0x5A));
    EXPECT_EQ(ems(0x51, 0, 1, h).ah(), 0x00);
    // Logical page 2 went away when the handle shrank to one page, so it is out of range now.
    EXPECT_EQ(ems(0x44, 2, 2, h).ah(), 0x8A);
    EXPECT_EQ(ems(0x42).bx(), 3);
    // Nine pages are more than the 4 that exist. The refused call must leave the handle with its
    // one page.
    EXPECT_EQ(ems(0x51, 0, 9, h).ah(), 0x87);
    EXPECT_EQ(ems(0x4C, 0, 0, h).bx(), 1);
}

TEST_F(EmsTest, SaveAndRestorePageMapPerHandle) {
    uint16_t h = allocate(4);
    // All four pages pass through window 0, and page p ends up filled with 10h + p. The fill value
    // later tells which page a window shows.
    for (uint16_t p = 0; p < 4; ++p) {
        map(0, p, h);
        fillFrame(0, uint8_t(0x10 + p));
    }
    map(0, 2, h);
    map(3, 1, h);
    EXPECT_EQ(ems(0x47, 0, 0, h).ah(), 0x00);
    // A handle can hold one saved map at a time, and while it does, its release is refused with
    // 86h. The restore further down uses the map up, so a second restore gives 8Eh and the release
    // then succeeds.
    EXPECT_EQ(ems(0x47, 0, 0, h).ah(), 0x8D);
    EXPECT_EQ(ems(0x45, 0, 0, h).ah(), 0x86);
    map(0, 3, h);
    map(3, 0, h);
    m->mem().write8(frame(0, 9), 0xEE);  // lands in page 3
    EXPECT_EQ(ems(0x48, 0, 0, h).ah(), 0x00);
    // Back to the saved map: window 0 shows page 2 (12h) and window 3 shows page 1 (11h).
    EXPECT_TRUE(frameIs(0, 0x12));
    EXPECT_TRUE(frameIs(3, 0x11));
    EXPECT_EQ(ems(0x48, 0, 0, h).ah(), 0x8E);
    // The restore took page 3 out of window 0, and the byte written there must have been kept.
    map(1, 3, h);
    EXPECT_EQ(m->mem().read8(frame(1, 9)), 0xEE);
    EXPECT_EQ(ems(0x45, 0, 0, h).ah(), 0x00);
}

TEST_F(EmsTest, GetAndSetWholePageMap) {
    uint16_t h = allocate(2);
    map(1, 1, h);
    fillFrame(1, 0x31);
    Regs size = ems(0x4E, 0x03);
    EXPECT_EQ(size.ah(), 0x00);
    // Four windows at four bytes each, a handle word and a logical page word. An unmapped window
    // has FFFFh as its handle, and window 1 has its entry at offset 4.
    EXPECT_EQ(size.al(), 16);
    Regs get = ahRegs(0x4E, 0x00);
    get.es = 0x3000;
    m->interrupt(0x67, get);
    EXPECT_EQ(get.ah(), 0x00);
    EXPECT_EQ(m->mem().read16(Far(0, 0x3000)), 0xFFFF);
    EXPECT_EQ(m->mem().read16(Far(4, 0x3000)), h);
    EXPECT_EQ(m->mem().read16(Far(6, 0x3000)), 1);

    map(1, 0, h);
    Regs set = ahRegs(0x4E, 0x01);
    set.ds = 0x3000;
    m->interrupt(0x67, set);
    EXPECT_EQ(set.ah(), 0x00);
    EXPECT_TRUE(frameIs(1, 0x31));

    // Offset 8 is the entry of window 2. A single bad handle makes the call refuse the map with
    // A3h.
    m->mem().write16(Far(8, 0x3000), 0x00FE);  // no such handle
    m->mem().write16(Far(10, 0x3000), 0x0000);
    set = ahRegs(0x4E, 0x01);
    set.ds = 0x3000;
    m->interrupt(0x67, set);
    EXPECT_EQ(set.ah(), 0xA3);
    EXPECT_EQ(ems(0x4E, 0x07).ah(), 0x8F);
}

// The windows hold copies, so two of them can differ while they show the same page. Unmapping must
// put back only what changed in each: if window 1 were stored whole after window 0, it would wipe
// out the AAh at offset 100.
TEST_F(EmsTest, OnePageMappedTwiceMergesWritesOfBothCopies) {
    uint16_t h = allocate(2);
    map(0, 0, h);
    map(1, 0, h);
    m->mem().write8(frame(0, 100), 0xAA);
    m->mem().write8(frame(1, 200), 0xBB);
    map(0, 1, h);
    map(1, 1, h);
    map(2, 0, h);
    EXPECT_EQ(m->mem().read8(frame(2, 100)), 0xAA);
    EXPECT_EQ(m->mem().read8(frame(2, 200)), 0xBB);
}

// The exchange a resident program makes at each pop-up: every logical page in turn through
// physical page 0, swapped with conventional memory. Twice gives both sides back.
TEST_F(EmsTest, SwapStyleExchangeThroughOneFramePageRoundTrips) {
    // 3 * 16384 + 1000 = 50152 bytes, so the fourth page is exchanged for its first 1000 bytes
    // only.
    constexpr uint32_t kRegion = 0x10000, kBytes = 3 * kEmsPageSize + 1000;  // a part page last
    bootWith(256);
    uint16_t h = allocate(4);
    for (uint16_t page = 0; page < 4; ++page) {
        map(0, page, h);
        fillFrame(0, uint8_t(0xE0 + page));
    }
    // i * 7 alone repeats every 256 bytes and would make all pages look alike; the i / 251 term
    // makes them differ, so a mixed-up page shows.
    for (uint32_t i = 0; i < kBytes; ++i) *m->mem().ptr(kRegion + i) = uint8_t(i * 7 + i / 251);
    std::vector<uint8_t> image(m->mem().ptr(kRegion), m->mem().ptr(kRegion) + kBytes);
    map(1, 2, h);  // another physical page shows page 2 while page 0 cycles
    // An ASSERT in here leaves only the lambda, not the test. The save and the restore around the
    // loop give window 0 its old page back after it has shown all four.
    auto exchange = [&] {
        ASSERT_EQ(ems(0x47, 0, 0, h).ah(), 0x00);
        for (uint32_t done = 0, page = 0; done < kBytes; done += kEmsPageSize, ++page) {
            map(0, uint16_t(page), h);
            uint32_t n = std::min(kEmsPageSize, kBytes - done);
            uint8_t* f = m->mem().ptr(frame(0));
            uint8_t* region = m->mem().ptr(kRegion + done);
            for (uint32_t i = 0; i < n; ++i) std::swap(f[i], region[i]);
        }
        ASSERT_EQ(ems(0x48, 0, 0, h).ah(), 0x00);
    };
    exchange();
    for (uint16_t page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const uint32_t n = std::min(kEmsPageSize, kBytes - page * kEmsPageSize);
        EXPECT_EQ(*m->mem().ptr(kRegion + page * kEmsPageSize), 0xE0 + page) << "the region holds the page";
        // Uses window 2, because window 0 was just restored and window 1 is still to be checked as
        // it stands.
        map(2, page, h);
        EXPECT_EQ(std::memcmp(m->mem().ptr(frame(2)), image.data() + page * kEmsPageSize, n), 0)
            << "the page holds the region";
        if (n < kEmsPageSize) {
            // Byte 1000 of page 3 lies behind the part that was swapped and still has its fill
            // value E3h.
            EXPECT_EQ(m->mem().read8(frame(2, uint16_t(n))), 0xE0 + page) << "past the region: the page's own";
        }
    }
    EXPECT_EQ(std::memcmp(m->mem().ptr(frame(1)), image.data() + 2 * kEmsPageSize, kEmsPageSize), 0)
        << "physical page 1 shows page 2 as exchanged through physical page 0";
    // Swapping is its own inverse, so a second pass restores both the region and the pages.
    exchange();
    EXPECT_EQ(std::memcmp(m->mem().ptr(kRegion), image.data(), kBytes), 0);
    for (uint16_t page = 0; page < 4; ++page) {
        map(3, page, h);
        EXPECT_TRUE(frameIs(3, uint8_t(0xE0 + page))) << page;
    }
}

// Each byte of the frame goes to `out` and is replaced by the byte of `in`, which is only read.
// The buffers are one byte longer than n, so the extra byte shows a write past the end, and n = 0
// still has something to check.
TEST(EmsPageCopy, RotateMovesTheFrameOutAndThePageInForAnyLength) {
    for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(100), size_t(16383), size_t(kEmsPageSize)}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> out(n + 1, 0x11), frame(n + 1), in(n + 1);
        for (size_t i = 0; i <= n; ++i) {
            // Frame and page get different patterns, so a byte taken from the wrong side does not
            // pass as right.
            frame[i] = uint8_t(i * 3 + 1);
            in[i] = uint8_t(i * 5 + 2);
        }
        const std::vector<uint8_t> frameBefore = frame, inBefore = in;
        rotateThroughFrame(out.data(), frame.data(), in.data(), n);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(out[i], frameBefore[i]) << i;
            ASSERT_EQ(frame[i], inBefore[i]) << i;
        }
        EXPECT_EQ(out[n], 0x11) << "nothing written past n";
        EXPECT_EQ(frame[n], frameBefore[n]);
        EXPECT_EQ(in, inBefore);
    }
}

TEST(EmsPageCopy, ExchangeSwapsTwoBlocksForAnyLengthAndAlignment) {
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(9), size_t(100), size_t(16383), size_t(kEmsPageSize)})
        for (size_t shift : {size_t(0), size_t(3)}) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " shift " << shift);
            // With shift 3 the two blocks start at different alignments. The bytes before and
            // after the block in a, and the one after it in b, must keep their values.
            std::vector<uint8_t> a(n + shift + 1), b(n + 1);
            for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 3 + 1);
            for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 5 + 2);
            const std::vector<uint8_t> aBefore = a, bBefore = b;
            exchangeBlocks(a.data() + shift, b.data(), n);
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(a[shift + i], bBefore[i]) << i;
                ASSERT_EQ(b[i], aBefore[shift + i]) << i;
            }
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + long(shift), aBefore.begin())) << "nothing before a";
            EXPECT_EQ(a[shift + n], aBefore[shift + n]) << "nothing written past n";
            EXPECT_EQ(b[n], bBefore[n]);
        }
}

TEST_F(EmsTest, StatusCodes) {
    // Takes 2 of the 4 pages, which separates two errors: a request for 5 is more than exist
    // (87h), and one for 3 is merely more than are free (88h).
    uint16_t h = allocate(2);
    struct Case {
        const char* what;
        uint8_t ah, al;
        uint16_t bx, dx;
        uint8_t status;
    };
    const Case cases[] = {
        {"map with a bad handle", 0x44, 0, 0, 0x77, 0x83},
        {"release a bad handle", 0x45, 0, 0, 0x77, 0x83},
        {"save with a bad handle", 0x47, 0, 0, 0x77, 0x83},
        {"restore with a bad handle", 0x48, 0, 0, 0x77, 0x83},
        {"pages of a bad handle", 0x4C, 0, 0, 0x77, 0x83},
        {"handle number beyond the table", 0x44, 0, 0, 0x1234, 0x83},
        {"more pages than exist", 0x43, 0, 5, 0, 0x87},
        {"more pages than are free", 0x43, 0, 3, 0, 0x88},
        {"zero pages", 0x43, 0, 0, 0, 0x89},
        {"logical page out of range", 0x44, 0, 2, h, 0x8A},
        {"physical page 4", 0x44, 4, 0, h, 0x8B},
        {"undefined function", 0x60, 0, 0, 0, 0x84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ems(c.ah, c.al, c.bx, c.dx).ah(), c.status);
    }
    EXPECT_EQ(ems(0x42).bx(), 2) << "failed calls allocate nothing";
}

TEST_F(EmsTest, HandleTableAndSaveAreaRunOut) {
    // 4096 KB are 256 pages, so with one page per handle the handle table is meant to fill up
    // before the pages do.
    bootWith(4096);
    std::vector<uint16_t> handles;
    // Starts at 1 because the system handle 0 already takes a place in the table.
    for (int i = 1; i < Ems::kMaxHandles; ++i) handles.push_back(allocate(1));
    EXPECT_EQ(ems(0x43, 0, 1).ah(), 0x85);
    // Each save is for another handle, as a second one for the same handle would give 8Dh instead.
    // The next handle finds no slot left and gets 8Ch until a restore frees one.
    for (int i = 0; i < Ems::kSaveSlots; ++i) EXPECT_EQ(ems(0x47, 0, 0, handles[size_t(i)]).ah(), 0x00);
    EXPECT_EQ(ems(0x47, 0, 0, handles[Ems::kSaveSlots]).ah(), 0x8C);
    EXPECT_EQ(ems(0x48, 0, 0, handles[0]).ah(), 0x00);
    EXPECT_EQ(ems(0x47, 0, 0, handles[Ems::kSaveSlots]).ah(), 0x00);
}

TEST(EmsAbsent, NoDriverWhenTheSettingIsZero) {
    std::string error;
    auto s = Settings::fromEnvironment(
        error, [](const char* n) -> const char* { return std::strcmp(n, "VPC_EMS") == 0 ? "0" : nullptr; });
    // Stops here if the setting was refused, since *s below needs a value.
    ASSERT_TRUE(s) << error;
    Machine m;
    boot(m, *s);
    EXPECT_FALSE(emsPresent(m));
    EXPECT_FALSE(m.hasEntry(m.vector(0x67)));
    EXPECT_NE(std::memcmp(m.mem().ptr(Far(0x000A, m.vector(0x67).seg)), "EMMXXXX0", 8), 0);
    // With a driver, AH would come back as 0 for function 40h. Keeping its value shows that the
    // vector still leads to a handler that leaves it alone.
    Regs r = ahRegs(0x40);
    m.interrupt(0x67, r);
    EXPECT_EQ(r.ah(), 0x40) << "nobody answered";
}

}  // namespace
}  // namespace pc::drivers
