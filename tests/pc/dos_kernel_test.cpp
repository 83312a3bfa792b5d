/*
 * Checks the DOS kernel through INT 21h as a program would use it: registers go in, the interrupt
 * runs, and the registers or the memory they point to are compared. The fixture's int21 takes its
 * registers by value and returns the changed copy, so a test can compare the two. The version
 * tests boot a machine of their own for each version, because the version is fixed by the settings
 * given to boot. The last test needs no machine and only parses the version setting.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "dos_fixture.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/process.h"

namespace pc::test {
namespace {

using KernelTest = DosTest;

TEST_F(KernelTest, UnknownFunctionsAnswerAlZeroAndChangeNothingElse) {
    for (uint8_t ah : {uint8_t(0x18), uint8_t(0x6D), uint8_t(0x9F), uint8_t(0xFE)}) {
        for (bool carry : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "AH=" << std::hex << int(ah) << " CF=" << carry);
            Regs in = ahRegs(ah, 0x55);
            in.b = 0x1111;
            in.c = 0x2222;
            in.d = 0x3333;
            in.si = 0x4444;
            in.es = 0x5555;
            // Carry is tried both ways, since a handler that sets or clears it would pass with one
            // of the two. For AH=18h, AX goes in as 1855h and comes out as 1800h.
            in.setCf(carry);
            Regs out = int21(in);
            EXPECT_EQ(out.ax(), uint16_t(ah << 8));
            EXPECT_EQ(out.bx(), 0x1111);
            EXPECT_EQ(out.cx(), 0x2222);
            EXPECT_EQ(out.dx(), 0x3333);
            EXPECT_EQ(out.si, 0x4444);
            EXPECT_EQ(out.es, 0x5555);
            EXPECT_EQ(out.cf(), carry);
        }
    }
}

TEST_F(KernelTest, VectorsDtaAndPsp) {
    // Function 25h takes the vector in DS:DX, while 35h returns it in ES:BX.
    Regs set = ahRegs(0x25, 0x60);
    set.ds = 0x1234;
    set.d = 0x5678;
    int21(set);
    Regs get = int21(0x35, 0x60);
    EXPECT_EQ(Far(get.bx(), get.es), Far(0x5678, 0x1234));

    Regs dta = ahRegs(0x1A);
    dta.ds = 0x2000;
    dta.d = 0x10;
    int21(dta);
    Regs gotDta = int21(0x2F);
    EXPECT_EQ(Far(gotDta.bx(), gotDta.es), Far(0x10, 0x2000));

    // Functions 62h and 51h must give the same PSP, and a change through 50h must show in the
    // kernel's own record as well as in the next call. The kernel stores the value as given: 4321h
    // is no real program.
    uint16_t root = int21(0x62).bx();
    EXPECT_EQ(int21(0x51).bx(), root);
    Regs setPsp = ahRegs(0x50);
    setPsp.b = 0x4321;
    int21(setPsp);
    EXPECT_EQ(int21(0x62).bx(), 0x4321);
    EXPECT_EQ(dos::currentPsp(m).value, 0x4321);
}

TEST_F(KernelTest, SwappableDataAreaSizes) {
    Regs r = int21(0x5D, 0x06);
    ASSERT_FALSE(r.cf());
    EXPECT_EQ(Far(r.si, r.ds), Far(dos::kSdaOffset, dos::kDosDataSeg));
    EXPECT_EQ(r.cx(), sizeof(dos::SwappableData)) << "CX: swapped while in DOS, the whole area";
    EXPECT_EQ(r.dx(), 0x18) << "DX: swapped always";
    EXPECT_GT(r.cx(), r.dx());
}

TEST_F(KernelTest, ExtendedErrorOfTheLastFailingCall) {
    // No block of FFFFh paragraphs can exist in 1 MB, so the allocation is sure to fail with error
    // 8, and function 59h must still report it afterwards.
    Regs big = ahRegs(0x48);
    big.b = 0xFFFF;
    int21(big);
    Regs e = ahRegs(0x59);
    e.b = 0;
    e = int21(e);
    EXPECT_EQ(e.ax(), 8);
    EXPECT_EQ(e.bh(), 0x01) << "class: out of resource";
    EXPECT_EQ(e.ch(), 0x05) << "locus: memory";
}

TEST_F(KernelTest, DateAndTimeFollowTheClock) {
    std::time_t fixed = 1700000000;  // a Tuesday in November 2023 (UTC)
    // The clock reads `fixed` by reference and stands still, so the seconds cannot move on between
    // setting the time and reading it back.
    m.component<bios::Bios>().setClock([&] { return fixed; });
    std::tm tm{};
    // The expected values go through the host's local time zone as well, so the test holds in
    // whichever zone it runs.
    localtime_r(&fixed, &tm);
    Regs d = int21(0x2A);
    EXPECT_EQ(d.cx(), tm.tm_year + 1900);
    EXPECT_EQ(d.dh(), tm.tm_mon + 1);
    EXPECT_EQ(d.dl(), tm.tm_mday);
    // Both sides count weekdays from Sunday as 0, so no adjustment is needed, unlike the year and
    // the month.
    EXPECT_EQ(d.al(), tm.tm_wday);
    Regs t = int21(0x2C);
    EXPECT_EQ(t.ch(), tm.tm_hour);
    EXPECT_EQ(t.cl(), tm.tm_min);
    EXPECT_EQ(t.dh(), tm.tm_sec);

    struct Case {
        uint16_t year;
        uint8_t month, day, al;
    } dates[] = {{1999, 12, 31, 0},  {2024, 2, 29, 0},   {2023, 2, 29, 0xFF},
                 {1979, 1, 1, 0xFF}, {2100, 1, 1, 0xFF}, {2000, 13, 1, 0xFF}};
    // The cases cover the leap day, its absence in 2023, the years just outside 1980 to 2099, and
    // month 13. A refused date has nothing to read back, so it stops after AL.
    for (const Case& c : dates) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << int(c.month) << "-" << int(c.day));
        Regs s = ahRegs(0x2B);
        s.c = c.year;
        // Month in DH, day in DL: February 29 gives 021Dh.
        s.d = uint16_t(c.month << 8 | c.day);
        EXPECT_EQ(int21(s).al(), c.al);
        if (c.al) continue;
        Regs back = int21(0x2A);
        EXPECT_EQ(back.cx(), c.year);
        EXPECT_EQ(back.dx(), s.dx());
    }
    Regs st = ahRegs(0x2D);
    st.c = 0x0C1E;  // 12:30
    // DH holds the seconds and DL the hundredths, so this is 5 seconds and 0 hundredths.
    st.d = 0x0500;
    EXPECT_EQ(int21(st).al(), 0);
    Regs now = int21(0x2C);
    EXPECT_EQ(now.cx(), 0x0C1E);
    EXPECT_EQ(now.dh(), 5);
    st.c = 0x1800;  // 24:00
    EXPECT_EQ(int21(st).al(), 0xFF);
}

// INT 21h E3h, subfunction 46h (the bindery object ID of the logged-in user), with its
// request and reply buffers at 3000h. Returns the object ID of the reply; `al` gets AL.
uint32_t askBinderyObjectId(Machine& m, uint8_t& al) {
    // Both buffers begin with a length word that does not count itself. The request has 1 byte,
    // the subfunction at offset 2; the reply has 5, so the four bytes of the ID at offset 3 end
    // it.
    Far request(0, 0x3000), reply(0x10, 0x3000);
    m.mem().write16(request, 1);
    m.mem().write8(request + 2, 0x46);
    m.mem().write16(reply, 5);
    m.mem().write32(reply + 3, 0);
    Regs r = ahRegs(0xE3);
    r.ds = r.es = 0x3000;
    r.si = 0;
    r.di = 0x10;
    m.interrupt(0x21, r);
    al = r.al();
    return m.mem().read32(reply + 3);
}

TEST_F(KernelTest, NetwareCallWithoutAShell) {
    // AL starts as FFh so that the 0 expected below has to come from the call.
    uint8_t al = 0xFF;
    EXPECT_EQ(askBinderyObjectId(m, al), 0u) << "no shell: the object ID stays cleared";
    EXPECT_EQ(al, 0);
}

class NetwareKernelTest : public DosTest {
protected:
    // The login setting is passed to the base constructor, since that constructor boots the
    // machine; changing it in the body would come too late.
    NetwareKernelTest()
        : DosTest([] {
              Settings s = dosSettings();
              s.netwareLogin = true;
              return s;
          }()) {}
};

TEST_F(NetwareKernelTest, LoggedInShellGivesAnObjectId) {
    uint8_t al = 0xFF;
    EXPECT_NE(askBinderyObjectId(m, al), 0u);
    EXPECT_EQ(al, 0);
}

// Version, where the flags lie, and the functions each version has.
struct VersionCase {
    uint8_t major, minor;
    uint16_t inDosOffset;
    int criticalDelta;      // critical-error flag relative to in-DOS
    uint8_t trueVersionAl;  // 3306h: AL after (FFh: not there)
    bool hasPsp62;
};

class VersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, ReportsTheSettingAndPlacesTheFlags) {
    const VersionCase& c = GetParam();
    Machine m;
    boot(m, dosSettings(c.major, c.minor));
    Regs v = ahRegs(0x30);
    m.interrupt(0x21, v);
    EXPECT_EQ(v.al(), c.major);
    EXPECT_EQ(v.ah(), c.minor);
    Regs f = ahRegs(0x34);
    m.interrupt(0x21, f);
    EXPECT_EQ(f.es, dos::kDosDataSeg);
    EXPECT_EQ(f.bx(), c.inDosOffset);
    Far critical = dos::criticalErrorAddress(m);
    // Compared as signed ints, because the critical-error flag lies one byte before the in-DOS
    // flag in some versions and one byte after it in 2.11.
    EXPECT_EQ(int(critical.off) - int(f.bx()), c.criticalDelta);
    // The flags are live bytes at those addresses.
    uint8_t seenInDos = 0, seenCritical = 0xEE;
    // The flags have to be read while a call is in progress, so a probe function is hooked in as
    // F0h. The starting values 0 and EEh are both wrong answers, which shows that the probe really
    // ran.
    m.component<dos::Kernel>().setFunction(0xF0, [&](Machine& mm, Regs&) {
        seenInDos = mm.mem().read8(Far(f.bx(), f.es));
        seenCritical = mm.mem().read8(critical);
    });
    Regs probe = ahRegs(0xF0);
    m.interrupt(0x21, probe);
    EXPECT_EQ(seenInDos, 1);
    EXPECT_EQ(seenCritical, 0);
    Regs t = ahRegs(0x33, 0x06);
    m.interrupt(0x21, t);
    EXPECT_EQ(t.al(), c.trueVersionAl);
    // The major version is in the low byte here: 5.0 gives 0005h.
    if (c.trueVersionAl != 0xFF) { EXPECT_EQ(t.bx(), uint16_t(c.minor << 8 | c.major)); }
    Regs p = ahRegs(0x62);
    // 1234h marks BX. A version without function 62h leaves it standing, while the others
    // overwrite it with the PSP.
    p.b = 0x1234;
    m.interrupt(0x21, p);
    EXPECT_EQ(p.bx() != 0x1234, c.hasPsp62);
}

INSTANTIATE_TEST_SUITE_P(
    Dos, VersionTest,
    ::testing::Values(VersionCase{5, 0, 0x19C, -1, 0x06, true}, VersionCase{3, 30, 0x19C, -1, 0xFF, true},
                      VersionCase{3, 0, 0x19C, -1, 0xFF, true},  // in-DOS at 019Ch: the flag before it
                      VersionCase{2, 11, 0x19B, +1, 0xFF, false}));

}  // namespace
}  // namespace pc::test

namespace pc::test {
namespace {

// The minor version counts hundredths, so "3.1" means 3.10 and gives minor 10, not 1. A missing
// minor part is 0.
TEST(DosVersionSetting, ReadsAsDosWritesVersions) {
    struct Case {
        const char* value;
        bool ok;
        uint8_t major, minor;
    } cases[] = {{"5.0", true, 5, 0}, {"3.30", true, 3, 30}, {"3.1", true, 3, 10}, {"2.11", true, 2, 11},
                 {"6", true, 6, 0},   {"1.0", false, 0, 0},  {"x", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string error;
        // The lookup answers for VPC_DOS alone and gives null for other names, so the environment
        // of the test run has no influence.
        auto s = Settings::fromEnvironment(
            error, [&](const char* n) -> const char* { return std::string(n) == "VPC_DOS" ? c.value : nullptr; });
        ASSERT_EQ(s.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("VPC_DOS"), std::string::npos);
            continue;
        }
        EXPECT_EQ(s->dosMajor, c.major);
        EXPECT_EQ(s->dosMinor, c.minor);
    }
}

}  // namespace
}  // namespace pc::test
