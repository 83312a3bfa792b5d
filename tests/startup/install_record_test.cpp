/*
 * Checks the search for a resident copy by name. The fixture writes two linked install records
 * into emulated memory and hooks INT 16h so that the identify call returns the newer one; the
 * search must then walk from there to the older. A separate test boots a machine with no such hook
 * and expects a null result.
 */
#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "resident/install_record.h"

namespace resident {
namespace {

// Two resident copies: the newest answers the direct call, the older is reached through
// the next field; each chains the call it does not answer.
struct FakeCopies : ::testing::Test {
    pc::Machine m;
    pc::Far newest{0x0100, 0x7000}, older{0x0100, 0x7100};
    void SetUp() override {
        pc::Settings s;
        s.drives[2].hostDir = "/";
        pc::boot(m, s);
        auto put = [&](pc::Far at, std::string_view name, pc::Far next) {
            // The name is kept 0x40 bytes past its record as a length byte and then the
            // characters, so OTHER 1.0 is stored as 9 followed by nine bytes.
            pc::Far nameAt = at + 0x40;
            m.mem().write8(nameAt, uint8_t(name.size()));
            m.mem().writeString(nameAt + 1, name, false);
            auto& rec = m.mem().at<InstallRecord>(at);
            rec = InstallRecord{};
            rec.name = nameAt;
            rec.version = kRecordVersion;
            rec.next = next;
        };
        // The older record has a null next field, which ends the chain.
        put(older, "OTHER 1.0", pc::Far());
        put(newest, "MORVA 2.0X", older);
        // The old vector must be read before setVector replaces it, because the hook passes on to
        // it every call other than the identify call.
        pc::Far saved = m.vector(0x16);
        pc::Far hook(0x0000, 0x7000);
        m.addEntry(
            "test", hook,
            [this, saved](pc::Machine& mm, pc::Regs& r) {
                if (r.ax() == kIdentifyDirect) {
                    r.a = 0x0F0F;
                    r.es = newest.seg;
                    r.di = newest.off;
                    return;
                }
                mm.callFar(saved, r);
            },
            pc::Segment());
        m.setVector(0x16, hook);
    }
};

TEST_F(FakeCopies, FindsByExactNameAlongTheChain) {
    EXPECT_EQ(findInstalledCopy(m, "OTHER 1.0"), older);
    EXPECT_EQ(findInstalledCopy(m, "MORVA 2.0X"), newest);
    // The name asked for is only the beginning of MORVA 2.0X, and a partial match does not count.
    EXPECT_TRUE(findInstalledCopy(m, "MORVA 2.0").isNull());
}

TEST(InstallRecordTest, NobodyAnswersWithoutResidentCopies) {
    pc::Machine m;
    pc::Settings s;
    s.drives[2].hostDir = "/";
    pc::boot(m, s);
    pc::bda(m).intraApp[0] = 0x55;
    EXPECT_TRUE(findInstalledCopy(m, "MORVA 2.0").isNull());
    EXPECT_EQ(pc::bda(m).intraApp[0], 0x55);  // the inter-application bytes are put back
}

}  // namespace
}  // namespace resident
