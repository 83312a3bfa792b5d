#include <gtest/gtest.h>

#include "pc/boot.h"
#include "pc/dos/arena.h"
#include "pc/dos/exec.h"
#include "pc/dos/instance.h"
#include "pc/dos/program.h"
#include "resident/resident_part.h"

namespace resident {
namespace {

// A program laid out as MORVA is: resident part after the PSP, then its data segment.
struct LayoutProbe : pc::dos::Program {
    static inline pc::Segment psp, ds;
    static inline uint32_t heapBegin = 0;
    int main(pc::Machine& m, pc::dos::ProgramContext& ctx) override {
        pc::dos::InstanceLayout layout;
        layout.reserveParagraphs = kResidentParagraphs;
        auto* d = pc::dos::Instance::create<uint64_t>(m, ctx.psp, layout);
        if (!d) return 1;
        initKernelData(kernelData(m, ctx.psp));
        psp = ctx.psp;
        ds = m.dataSegment();
        heapBegin = pc::dos::Instance::header(m).heapBegin;
        return 0;
    }
};

TEST(KernelLayoutTest, KernelDataFollowsThePspAndTheSwappedRegionFollowsTheKernel) {
    pc::Machine m;
    pc::Settings s;
    s.drives[2].hostDir = "/";
    pc::boot(m, s);
    m.addComponent<pc::dos::ProgramRegistry>().addBuiltIn("PROBE.EXE", [] { return std::make_unique<LayoutProbe>(); });
    ASSERT_TRUE(pc::dos::exec(m, "C:\\PROBE.EXE", "").ok());

    pc::Segment psp = LayoutProbe::psp;
    EXPECT_EQ(kernelSegment(psp).value, psp.value + 0x10);
    // The swapped region starts with the instance header, the paragraph below the data segment.
    EXPECT_EQ(swappedRegionSegment(psp).value, LayoutProbe::ds.value - 1);
    EXPECT_GT(LayoutProbe::heapBegin, uint32_t(LayoutProbe::ds.value) << 4);
    KernelData& kd = kernelData(m, psp);
    EXPECT_EQ(kd.messageAttribute, 0x70);
    EXPECT_EQ(kd.messageRow, 24);
    EXPECT_EQ(uint16_t(kd.countdownStart), 36);
    EXPECT_EQ(uint16_t(kd.swapFileAttribute), 6);
    EXPECT_EQ(kd.fatalText.view(), kFatalSwapText);
    // The kernel's data lies at the first byte after the PSP, as other copies read it.
    EXPECT_EQ(m.mem().read8(pc::Far(offsetof(KernelData, messageAttribute), uint16_t(psp.value + 0x10))), 0x70);
}

}  // namespace
}  // namespace resident
