// Bytes the PC did not write never become its image or the foreground's memory: what comes
// in from a swap file must match the seal taken when it went out, swap file 1's name is
// never missing during an exchange, and one PC at a time holds a swap directory.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "swap_fixture.h"

namespace resident::test {
namespace {

constexpr pc::KeyPress kCtrlAltDel{0x53, true, pc::mods::Ctrl | pc::mods::Alt};
constexpr uint8_t kImage = 0x5A, kChanged = 0xC3, kForeground = 0x77, kForeign = 0x21;

long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

class SwapForeignTest : public SwapTest {
protected:
    SwapForeignTest() : SwapTest(SwapSetup{0, false, 3 * 32768 + 4096, 6}) {}

    // Another image (another PC's, or one made up) put at swap file 1's name, as the same
    // user could: a new private file of the right size.
    void substituteSwapFile1() {
        std::string path = hostFile("morswap1.$$$");
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary).write(foreignImage().data(), std::streamsize(regionSize()));
        chmod(path.c_str(), 0600);
    }
    // The bytes of the file now at swap file 1's name overwritten where they are.
    void overwriteSwapFile1() {
        std::fstream f(hostFile("morswap1.$$$"), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(regionSize() / 2);
        f.write(foreignImage().data(), 64);
    }
    std::vector<char> foreignImage() {
        std::vector<char> bytes(regionSize());
        for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = char(imageByte(i, kForeign));
        return bytes;
    }
    void fillForeground(pc::Machine& mm, pc::Segment fg) {
        uint32_t begin = uint32_t(fg.value + 0x10) << 4;
        uint32_t end = uint32_t(fg.value + pc::dos::arenaHeader(mm, fg).size) << 4;
        for (uint32_t a = begin; a < end; ++a) *mm.mem().ptr(a) = uint8_t(a * 13 + kForeground);
    }
    // Runs an exchange expected to meet the foreign file: it must end in the fatal stop.
    bool stops(std::function<void()> exchange) {
        host.key(kCtrlAltDel);
        try {
            asResident(exchange);
        } catch (const pc::MachineRestart& r) { return r.afterStop && kd().swapErrorCode == kSwapFileFailed; }
        return false;
    }
};

// Between pop-ups another file is put at swap file 1's name: the pop-up reads the image back
// from the file this PC wrote, never the one at the name, and the text is all there.
TEST_F(SwapForeignTest, AForeignSwapFile1BetweenPopupsIsNeverRead) {
    ASSERT_TRUE(goResident());
    for (int popup = 0; popup < 2; ++popup) {
        substituteSwapFile1();
        inForeground([&](pc::Machine& mm, pc::Segment fg) {
            fillForeground(mm, fg);
            std::vector<uint8_t> foreground = region();
            asResident([&] { swapIn(mm, kd()); });
            EXPECT_EQ(firstMismatch(popup == 0 ? kImage : kChanged), -1) << "pop-up " << popup;
            fillImage(kChanged);
            asResident([&] { swapOut(mm, kd()); });
            EXPECT_EQ(region(), foreground) << "pop-up " << popup;
        });
    }
    EXPECT_FALSE(m.stopped());
}

// Bytes changed in the file itself between pop-ups: the swap-in meets bytes it did not seal.
// They are never taken for the image; the foreground's memory is put back as it was and the
// PC stops.
TEST_F(SwapForeignTest, ChangedSwapBytesBetweenPopupsAreNeverRun) {
    ASSERT_TRUE(goResident());
    overwriteSwapFile1();
    std::vector<uint8_t> foreground;
    size_t program = 0;  // where the foreground's program memory starts in the region
    bool stopped = false;
    inForeground([&](pc::Machine& mm, pc::Segment fg) {
        fillForeground(mm, fg);
        foreground = region();
        program = (uint32_t(fg.value + 0x10) << 4) - regionBegin();
        stopped = stops([&] { swapIn(mm, kd()); });
    });
    EXPECT_TRUE(stopped);
    // (The foreground's PSP before it changed when the program was ended by the restart.)
    std::vector<uint8_t> now = region();
    now.erase(now.begin(), now.begin() + long(program));
    foreground.erase(foreground.begin(), foreground.begin() + long(program));
    EXPECT_EQ(firstDifference(now, foreground), -1) << "the foreground's memory is back, not the foreign bytes";
    EXPECT_EQ(kd().imageInMemory, 0) << "the image is not in memory";
}

// During a pop-up the file holding the foreground's memory is changed: the swap-out meets
// bytes it did not seal. The image stays in memory whole (the text is not lost) and the PC
// stops.
TEST_F(SwapForeignTest, ChangedSwapBytesDuringAPopupLeaveTheImageInMemory) {
    ASSERT_TRUE(goResident());
    bool stopped = false;
    inForeground([&](pc::Machine& mm, pc::Segment fg) {
        fillForeground(mm, fg);
        asResident([&] { swapIn(mm, kd()); });
        ASSERT_EQ(firstMismatch(kImage), -1);
        fillImage(kChanged);
        overwriteSwapFile1();
        stopped = stops([&] { swapOut(mm, kd()); });
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(firstMismatch(kChanged), -1) << "the changed image is whole in memory";
    EXPECT_EQ(kd().imageInMemory, 1);
}

// The exchange takes swap file 2 over swap file 1 in one rename: no delete, so no moment in
// which another file could be put at swap file 1's name.
TEST_F(SwapForeignTest, TheExchangeNeverDeletesSwapFile1) {
    ASSERT_TRUE(goResident());
    std::vector<std::string> calls;
    inForeground([&](pc::Machine& mm, pc::Segment fg) {
        fillForeground(mm, fg);
        // The exchange runs on the resident program's vector table, kept aside meanwhile.
        pc::Far dos = kd().savedVectorTable[0x21];
        pc::Far watch(0, 0x9000);  // beyond the swapped region
        mm.addEntry("test", watch, [&calls, dos](pc::Machine& m2, pc::Regs& r) {
            if (r.ah() == 0x41 || r.ah() == 0x56) {
                pc::Far name(r.dx(), r.ds);
                calls.push_back((r.ah() == 0x41 ? "delete " : "rename ") + m2.mem().readString(name));
            }
            m2.callFar(dos, r);
        });
        kd().savedVectorTable[0x21] = watch;
        for (int i = 0; i < 2; ++i) {
            asResident([&] { swapIn(mm, kd()); });
            asResident([&] { swapOut(mm, kd()); });
        }
        kd().savedVectorTable[0x21] = dos;
    });
    EXPECT_EQ(calls, std::vector<std::string>(4, "rename D:\\MORSWAP2.$$$"));
}

// Two PCs with one swap path: the second is refused while the first holds it, and may use
// it once the first has let it go (the unload releases the medium).
TEST_F(SwapForeignTest, OnePcAtATimeHoldsASwapDirectory) {
    ASSERT_TRUE(goResident());
    pc::Machine second;
    pc::boot(second, swapSettings(dir_, 0));
    KernelData& other = second.mem().at<ResidentPart>(pc::Far(0, 0x2000)).kernel;
    initKernelData(other);
    EXPECT_EQ(checkSwapPath(second, other, "D:\\MORSWAP1.$$$"), SwapPathCheck::InUse);
    EXPECT_TRUE(exists("morswap1.$$$")) << "the first PC's image is untouched";
    releaseMedium(m, kd());
    EXPECT_EQ(checkSwapPath(second, other, "D:\\MORSWAP1.$$$"), SwapPathCheck::Ok);
}

}  // namespace
}  // namespace resident::test
