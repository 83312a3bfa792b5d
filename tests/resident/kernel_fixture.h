// A resident program built on the kernel, on a headless PC: it lays out its block as MORVA
// does, starts the kernel, registers a pop-up under Alt+Tab and its installation record, and
// stays resident keeping its whole block (no swapping). Its pop-up procedure records what it
// saw. A foreground program then runs whatever the test needs.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "../pc/dos_fixture.h"
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/dos/arena.h"
#include "pc/dos/instance.h"
#include "resident/kernel.h"
#include "resident/residency.h"

namespace resident::test {

constexpr uint16_t kAltTab = 0x080F;
constexpr pc::KeyPress kAltTabKey{0x0F, false, pc::mods::Alt};
constexpr char kName[] = "KTEST 1.0";

struct TsrData {
    uint8_t popupEntry[sizeof(pc::EntryBytes)];
    uint8_t remoteEntry[sizeof(pc::EntryBytes)];
    uint8_t powerOffEntry[sizeof(pc::EntryBytes)];
};

// What the pop-up procedure saw.
struct Seen {
    uint8_t inDos;
    uint16_t psp;
    uint16_t busyWord;
    bool ownDataSegment;
};

class KernelTest : public pc::test::DosTest {
protected:
    explicit KernelTest(pc::Settings s = pc::test::dosSettings()) : DosTest(std::move(s)) {}

    void SetUp() override { ASSERT_TRUE(startResident()); }

    bool startResident() {
        addProgram("TSR.EXE", [this](pc::Machine& mm, pc::dos::ProgramContext& ctx) {
            psp = ctx.psp;
            pc::dos::InstanceLayout layout{kResidentParagraphs, swapping ? 0xFFFFFFFF : 4096};
            if (!pc::dos::Instance::create<TsrData>(mm, psp, layout)) return 1;
            initKernelData(kernelData(mm, psp));
            if (!startKernel(mm, psp)) return 2;
            dataSeg = mm.dataSegment();
            pc::Far popup(uint16_t(offsetof(TsrData, popupEntry)), dataSeg.value);
            mm.addEntry("test", popup, [this](pc::Machine& m2, pc::Regs&) {
                seen.push_back(
                    {m2.mem().read8(kd().inDosPointer), currentPsp(), kd().busyWord, m2.dataSegment() == dataSeg});
                if (onPopup) onPopup();
            });
            pc::Far remote(uint16_t(offsetof(TsrData, remoteEntry)), dataSeg.value);
            mm.addEntry("test", remote, [](pc::Machine& m2, pc::Regs&) {
                remoteUnload(m2, kernelData(m2, pc::dos::Instance::psp(m2)));
            });
            StackPointer stack{0xFFFE, dataSeg.value};
            if (!registerPopup(kd(), kAltTab, popup, stack)) return 3;
            enablePopups(mm, kd());
            if (!registerInstallRecord(mm, psp, kName, remote, stack)) return 4;
            if (powerOff) {
                pc::Far procedure(uint16_t(offsetof(TsrData, powerOffEntry)), dataSeg.value);
                mm.addEntry("test", procedure, [this](pc::Machine&, pc::Regs& r) {
                    powerOffSeen.push_back(r);
                    if (onPowerOff) onPowerOff(r);
                });
                if (!registerPowerOffProcedure(mm, psp, procedure, stack)) return 7;
            }
            if (swapping) {
                uint16_t block = pc::dos::arenaHeader(mm, psp).size;
                goResident(mm, psp, block, 0, "C:\\NONE1", "C:\\NONE2", true, true);
                return 6;
            }
            pc::Regs r = pc::ahRegs(0x31);
            r.d = uint16_t((pc::dos::Instance::header(mm).heapEnd >> 4) - psp.value);
            mm.interrupt(0x21, r);
            return 5;
        });
        auto r = pc::dos::exec(m, "C:\\TSR.EXE", "");
        return r.ok() && r.how == pc::dos::Termination::Resident;
    }

    // Runs `body` as the foreground program.
    void foreground(std::function<void(pc::Machine&, pc::Segment)> body) {
        addProgram("FG.EXE", [=](pc::Machine& mm, pc::dos::ProgramContext& ctx) {
            body(mm, ctx.psp);
            return 0;
        });
        auto r = pc::dos::exec(m, "C:\\FG.EXE", "");
        ASSERT_TRUE(r.ok());
    }

    KernelData& kd() { return kernelData(m, psp); }
    uint16_t currentPsp() { return int21(0x51).bx(); }
    void idleUntil(const std::function<bool()>& done) {
        for (int guard = 0; guard < 10000 && !done(); ++guard) {
            m.sti();
            m.idle();
        }
    }
    // A vector that points into memory DOS has free (a handler left behind by a program).
    std::string vectorsIntoFreeMemory() {
        std::string bad;
        for (const pc::dos::ArenaBlock& b : pc::dos::walkArena(m).blocks) {
            if (b.owner != 0) continue;
            uint32_t begin = uint32_t(b.header.value + 1) << 4, end = begin + (uint32_t(b.paragraphs) << 4);
            for (int n = 0; n < 256; ++n) {
                uint32_t at = m.vector(uint8_t(n)).linear();
                if (at >= begin && at < end) bad += " " + std::to_string(n);
            }
        }
        return bad;
    }

    bool swapping = false;               // goes resident swapping its image to EMS (set in the constructor)
    bool powerOff = false;               // registers a power-off procedure (likewise)
    std::vector<pc::Regs> powerOffSeen;  // the registers each power-off procedure call got
    std::function<void(pc::Regs&)> onPowerOff;
    pc::Segment psp, dataSeg;
    std::vector<Seen> seen;
    std::function<void()> onPopup;
};

}  // namespace resident::test
