// A resident program and a foreground program on a headless PC, for the swap tests. The
// resident program lays out its block as MORVA does (PSP, resident part, swapped region),
// fills its region with an image pattern, swaps it out for the first time and stays
// resident keeping the PSP and the resident part. The foreground program then gets the
// freed memory, and a test runs the swap-in and swap-out around a "pop-up" inside it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../pc/dos_fixture.h"
#include "pc/dos/arena.h"
#include "resident/resident_part.h"
#include "resident/swap.h"

namespace resident::test {

struct SwapSetup {
    unsigned emsKb = 4096;
    bool useEms = true;
    uint32_t imageBytes = 5 * 16384 + 100;  // size of the swapped region
    uint16_t attribute = 6;
};

inline pc::Settings swapSettings(const std::string& dir, unsigned emsKb) {
    pc::Settings s = pc::test::dosSettings();
    s.drives[3].hostDir = dir;  // D: holds the swap files
    s.emsKb = emsKb;
    return s;
}

// A mkdtemp directory for the swap files, removed with everything in it.
struct SwapDir {
    SwapDir() {
        char tmpl[] = "/tmp/morva-swap-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
    }
    ~SwapDir() { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

class SwapTest : protected SwapDir, public pc::test::DosTest {
protected:
    explicit SwapTest(const SwapSetup& setup = {}) : DosTest(swapSettings(dir_, setup.emsKb)), setup_(setup) {}

    static uint8_t imageByte(uint32_t i, uint8_t seed) { return uint8_t((i * 31 + seed) ^ (i >> 9)); }

    // Starts the resident program; true when it went resident.
    bool goResident(std::string file1 = "D:\\MORSWAP1.$$$", std::string file2 = "D:\\MORSWAP2.$$$") {
        addProgram(
            "TSR.EXE",
            [=, this](pc::Machine& mm, pc::dos::ProgramContext& ctx) {
                psp = ctx.psp;
                KernelData& kd = kernelData(mm, psp);
                initKernelData(kd);
                kd.programPsp = psp.value;
                kd.arenaHeaderSegment = uint16_t(psp.value - 1);
                kd.blockSize = pc::dos::arenaHeader(mm, psp).size;
                kd.swapFileAttribute = setup_.attribute;
                kd.kernelFlags = kFlagMousePresent;
                fillImage(0x5A);
                result = firstSwapOut(mm, kd, setup_.useEms, file1, file2);
                if (result != SwapOutResult::Done) return 2;
                pc::Regs r = pc::ahRegs(0x31);
                r.d = kKeptParagraphs;
                mm.interrupt(0x21, r);
                return 3;
            },
            0, setup_.imageBytes + kResidentParagraphs * 16u);
        auto r = pc::dos::exec(m, "C:\\TSR.EXE", "");
        return r.ok() && r.how == pc::dos::Termination::Resident;
    }

    KernelData& kd() { return kernelData(m, psp); }
    uint32_t regionBegin() { return uint32_t(swappedRegionSegment(psp).value) << 4; }
    uint32_t regionSize() { return imageSizeOf(kd().blockSize); }
    std::vector<uint8_t> region() {
        std::vector<uint8_t> v(regionSize());
        m.mem().copyOut(regionBegin(), v.data(), v.size());
        return v;
    }
    void fillImage(uint8_t seed) {
        for (uint32_t i = 0; i < regionSize(); ++i) m.mem().ptr(regionBegin())[i] = imageByte(i, seed);
    }
    // The first offset where the region is not the image of `seed`; -1 when it all is.
    long firstMismatch(uint8_t seed) {
        for (uint32_t i = 0; i < regionSize(); ++i)
            if (m.mem().ptr(regionBegin())[i] != imageByte(i, seed)) return long(i);
        return -1;
    }

    // Runs `body` as the foreground program with the current PSP switched to the resident
    // program's around it, as the pop-up run does before it swaps.
    void inForeground(std::function<void(pc::Machine&, pc::Segment fgPsp)> body) {
        addProgram("FG.EXE", [=, this](pc::Machine& mm, pc::dos::ProgramContext& ctx) {
            body(mm, ctx.psp);
            return 0;
        });
        auto r = pc::dos::exec(m, "C:\\FG.EXE", "");
        ASSERT_TRUE(r.ok());
    }
    void asResident(std::function<void()> body) {
        pc::Regs get = pc::ahRegs(0x51);
        m.interrupt(0x21, get);
        pc::Regs set = pc::ahRegs(0x50);
        set.b = psp.value;
        m.interrupt(0x21, set);
        body();
        set.b = get.bx();
        m.interrupt(0x21, set);
    }

public:
    std::string hostFile(const std::string& name) const { return dir_ + "/" + name; }
    bool exists(const std::string& name) const {
        struct stat st;
        return lstat(hostFile(name).c_str(), &st) == 0;
    }
    unsigned hostMode(const std::string& name) const {
        struct stat st;
        return lstat(hostFile(name).c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0xFFFF;
    }

protected:
    SwapSetup setup_;
    pc::Segment psp;
    SwapOutResult result = SwapOutResult::NoMedium;
};

}  // namespace resident::test
