/*
 * Checks how the first swap-out picks a medium, and when it finds none or fails on the one it
 * picked. The disk tests boot without EMS; some put a hook in front of INT 21h that fakes single
 * DOS answers, which has to be in place before goResident starts the program. That program leaves
 * firstSwapOut's answer in result, where the tests read it. The EMS tests start no program and
 * call the driver checks directly on kernel data laid at segment 2000h.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "swap_fixture.h"

namespace resident::test {
namespace {

// A hook in front of DOS, in a block of its own below everything the tests start, that may
// answer a call itself (true) or pass it on.
void hookDos(pc::Machine& m, std::function<bool(pc::Regs&)> answer) {
    // One paragraph from DOS gives the hook an address that no program loaded later can overwrite.
    pc::Regs r = pc::ahRegs(0x48);
    r.b = 1;
    m.interrupt(0x21, r);
    ASSERT_FALSE(r.cf());
    pc::Far at(0, r.ax());
    pc::Far previous = m.vector(0x21);
    m.addEntry(
        "swap tests", at,
        [answer, previous](pc::Machine& mm, pc::Regs& regs) {
            // When answer returns true, DOS never sees the call and the caller gets the registers
            // as answer left them.
            if (!answer(regs)) mm.callFar(previous, regs);
        },
        pc::Segment());
    m.setVector(0x21, at);
}

// A DOS path "D:\" + directories + "\MORSWAP1.$$$" of exactly `length` characters, with the
// directories made on the host.
std::string nameOfLength(const std::string& hostRoot, size_t length, const std::string& file) {
    // Each part is a backslash and up to eight letters. For length 67 and a 12-character file
    // name, 52 characters remain: five parts of 9 and one of 7. The length must leave either
    // nothing or at least 2 here.
    std::string dos = "D:", host = hostRoot;
    size_t rem = length - dos.size() - 1 - file.size();  // for the "\NAME" parts
    for (char letter = 'A'; rem > 0; ++letter) {
        // A remainder of 1 would be a backslash with no name after it. With 10 left the part
        // therefore takes 8, not 9, which leaves 2 for a last one-letter directory.
        size_t take = rem <= 9 ? rem : (rem - 9 >= 2 ? 9 : rem - 2);
        std::string part(take - 1, letter);
        dos += "\\" + part;
        host += "/" + part;
        std::filesystem::create_directory(host);
        rem -= take;
    }
    return dos + "\\" + file;
}

class SwapNoEmsTest : public SwapTest {
protected:
    SwapNoEmsTest() : SwapTest(SwapSetup{0, true, 16400, 6}) {}
};

TEST_F(SwapNoEmsTest, SwapNamesOfUpTo67CharactersAreUsed) {
    struct Case {
        size_t length;
        SwapOutResult expected;
    };
    for (Case c : {Case{67, SwapOutResult::Done}, Case{68, SwapOutResult::NoMedium}}) {
        std::string file1 = nameOfLength(dir_, c.length, "MORSWAP1.$$$");
        // Cuts the five characters "1.$$$" and adds "2.$$$", so both names have the same length.
        std::string file2 = file1.substr(0, file1.size() - 5) + "2.$$$";
        ASSERT_EQ(file1.size(), c.length);
        bool resident = goResident(file1, file2);
        EXPECT_EQ(result, c.expected) << file1;
        EXPECT_EQ(resident, c.expected == SwapOutResult::Done) << file1;
        // Releasing the medium deletes the swap files, so the next case starts without leftovers.
        if (resident) releaseMedium(m, kd());
    }
}

TEST_F(SwapNoEmsTest, FreeSpaceOfExactlyTwiceTheImageIsNotEnough) {
    struct Case {
        uint16_t freeBytes;
        SwapOutResult expected;
    };
    // The hook holds this by reference, so each case changes the answer without installing another
    // hook.
    uint16_t freeBytes = 0;
    hookDos(m, [&](pc::Regs& r) {
        if (r.ah() != 0x36) return false;
        // Function 36h gives free space as AX * CX * BX. With two factors of 1, BX is the free
        // space in bytes, so the limit of 2 * 16400 = 32800 can be met to the byte.
        r.a = 1;          // sectors per cluster
        r.c = 1;          // bytes per sector
        r.b = freeBytes;  // free clusters
        r.d = 0xFFFF;
        return true;
    });
    for (Case c : {Case{2 * 16400 - 1, SwapOutResult::NoMedium}, Case{2 * 16400, SwapOutResult::NoMedium},
                   Case{2 * 16400 + 1, SwapOutResult::Done}}) {
        freeBytes = c.freeBytes;
        bool resident = goResident();
        EXPECT_EQ(result, c.expected) << "free " << c.freeBytes;
        // A refusal for lack of space must come before swap file 1 is created.
        EXPECT_EQ(exists("morswap1.$$$"), resident) << "free " << c.freeBytes;
        if (resident) releaseMedium(m, kd());
    }
}

TEST_F(SwapNoEmsTest, AnInvalidDriveOffersNoSpace) {
    EXPECT_FALSE(goResident("Q:\\MORSWAP1.$$$", "Q:\\MORSWAP2.$$$"));
    EXPECT_EQ(result, SwapOutResult::NoMedium);
}

TEST_F(SwapNoEmsTest, ARefusedWriteFailsTheFirstSwapOut) {
    hookDos(m, [](pc::Regs& r) {
        if (r.ah() != 0x40) return false;
        // Error 5 is access denied. The medium had already been chosen by then, so the result is
        // Failed and not NoMedium.
        r.a = 5;
        r.setCf(true);
        return true;
    });
    EXPECT_FALSE(goResident());
    EXPECT_EQ(result, SwapOutResult::Failed);
}

TEST_F(SwapNoEmsTest, AShortWriteFailsTheFirstSwapOut) {
    hookDos(m, [](pc::Regs& r) {
        if (r.ah() != 0x40) return false;
        // DOS reports a full disk this way: carry clear, but fewer bytes in AX than CX asked for.
        // The carry flag alone is not enough to accept a write.
        r.a = uint16_t(r.cx() - 1);
        r.setCf(false);
        return true;
    });
    EXPECT_FALSE(goResident());
    EXPECT_EQ(result, SwapOutResult::Failed);
}

struct DriverCase {
    const char* name;
    unsigned emsKb;
    bool iretAt67;
    bool expected;
};

class EmsDriverTest : public SwapTest, public ::testing::WithParamInterface<DriverCase> {
protected:
    EmsDriverTest() : SwapTest(SwapSetup{GetParam().emsKb, true, 16384, 6}) {}
};

TEST_P(EmsDriverTest, TheDriverChecks) {
    const DriverCase& c = GetParam();
    if (c.iretAt67) {
        // The vector is not null and can be called without harm, yet no EMS driver answers behind
        // it, so it must not count as one.
        pc::Far iretOnly(0, 0x9000);  // a vector whose handler is a lone IRET, as with no driver
        m.mem().write8(iretOnly, 0xCF);
        m.setVector(0x67, iretOnly);
    }
    pc::Far at(0, 0x2000);
    KernelData& kd = m.mem().at<ResidentPart>(at).kernel;
    initKernelData(kd);
    EXPECT_EQ(emsDriverPresent(m, kd), c.expected) << c.name;
    EXPECT_EQ(emsUsable(m, kd, 0x1000, true), c.expected) << c.name;
    // With the use-EMS switch off the answer is no, whether or not a driver is there.
    EXPECT_FALSE(emsUsable(m, kd, 0x1000, false)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, EmsDriverTest,
                         ::testing::Values(DriverCase{"driver present", 4096, false, true},
                                           DriverCase{"no driver", 0, false, false},
                                           DriverCase{"INT 67h is an IRET", 4096, true, false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(EmsCapacityTest, TooFewFreePagesRefuseEms) {
    pc::Machine m;
    pc::Settings s = pc::test::dosSettings();
    s.emsKb = 64;  // four pages
    pc::boot(m, s);
    KernelData& kd = m.mem().at<ResidentPart>(pc::Far(0, 0x2000)).kernel;
    initKernelData(kd);
    // Adds the paragraphs that stay resident, so that exactly `bytes` are left to swap. 65536
    // bytes fill the four pages; 16 more would need a fifth.
    auto blockFor = [](uint32_t bytes) { return uint16_t(kKeptParagraphs + bytes / 16); };
    EXPECT_TRUE(emsUsable(m, kd, blockFor(4 * 16384), true));
    EXPECT_FALSE(emsUsable(m, kd, blockFor(4 * 16384 + 16), true));
}

}  // namespace
}  // namespace resident::test
