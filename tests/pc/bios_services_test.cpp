/*
 * Exercises the disk, serial, print screen, equipment, memory size and system services through
 * their interrupts. Tests swap in small handlers of their own, some chaining to the old vector, to
 * watch a service from outside or to play the device it talks to. Time passes only as far as the
 * host script supplies ticks. Drive settings are applied by reboot(), which rewrites the vectors,
 * so a hook has to be installed after it.
 */
#include <string>

#include "bios_fixture.h"
#include "pc/bios/video.h"

namespace pc::test {
namespace {

class ServicesTest : public BiosTest {
protected:
    // Two diskette drives of different kinds plus C:, which INT 13h must not count as a diskette
    // or report as a fixed disk.
    Settings withDiskettes() {
        Settings s;
        s.drives[0] = DriveMapping{"/tmp", 3};  // 1.44 MB
        s.drives[1] = DriveMapping{"/tmp", 0};  // 360 KB
        s.drives[2] = DriveMapping{"/", -1};
        return s;
    }
    // A guard like the resident kernel's: marks the service busy while it runs.
    void guard(uint8_t intNo, bool& busy) {
        // The old vector is copied into the handler, but the flag is held by reference and must
        // outlive every call that can reach the hook. If the service throws, the flag stays set
        // until a later call finishes.
        Far old = m.vector(intNo);
        // Sixteen bytes for each interrupt number keep the entry points apart: INT 13h gets offset
        // 0130h.
        Far at(uint16_t(intNo * 16), 0x2500);
        m.addEntry(
            "test", at,
            [&busy, old](Machine& mm, Regs& r) {
                busy = true;
                mm.callFar(old, r);
                busy = false;
            },
            Segment());
        m.setVector(intNo, at);
    }
};

TEST_F(ServicesTest, BusyServiceIdlesWithInterruptsOnForTheTicksAsked) {
    m.setVector(0x17, bios::rom::iret);  // print screen goes to a printer that takes everything
    for (uint8_t intNo : {0x13, 0x14, 0x25, 0x26, 0x05}) {
        SCOPED_TRACE(int(intNo));
        bool busy = false;
        guard(intNo, busy);
        int ticksWhileBusy = 0;
        // Adding the flag counts only the ticks that arrive while the service is running.
        m.addEntry(
            "test", Far(0, 0x2600), [&](Machine&, Regs&) { ticksWhileBusy += busy; }, Segment());
        m.setVector(0x1C, Far(0, 0x2600));
        m.component<bios::Bios>().setBusyTicks(intNo, 3);
        host.ticks(1);
        host.ticks(1);
        host.ticks(1);
        host.ticks(1);  // left over: the call returns after the third
        // Interrupts start disabled, so ticks can only be counted if the service enables them
        // itself, and the caller's state must be back on return.
        m.cli();
        call(intNo, 0x0000);
        EXPECT_FALSE(m.interruptsEnabled()) << "the caller's IF comes back";
        EXPECT_EQ(ticksWhileBusy, 3);
        EXPECT_EQ(host.size(), 1u);
        // The fourth tick has to go, or the next call would use it before running out of script.
        host.clear();
        m.sti();
        EXPECT_THROW(call(intNo, 0x0000), ScriptExhausted) << "without ticks it keeps waiting";
        m.component<bios::Bios>().setBusyTicks(intNo, 0);
        call(intNo, 0x0000);  // immediate again
    }
}

TEST_F(ServicesTest, DisketteDrivesFromTheSettings) {
    reboot(withDiskettes());
    Regs a = call(0x13, 0x0800, 0, 0, 0x0000);
    EXPECT_FALSE(a.cf());
    // CH is the last cylinder and CL the sectors per track: 4F12h means 79 and 18. DX=0102h gives
    // last head 1 and two drives. The second drive's 2709h means cylinder 39 and 9 sectors.
    EXPECT_EQ(a.bl(), 4);
    EXPECT_EQ(a.cx(), 0x4F12);
    EXPECT_EQ(a.dx(), 0x0102);
    EXPECT_EQ(Far(a.di, a.es), m.vector(0x1E));
    Regs b = call(0x13, 0x0800, 0, 0, 0x0001);
    EXPECT_EQ(b.bl(), 1);
    EXPECT_EQ(b.cx(), 0x2709);
    EXPECT_EQ(call(0x13, 0x1500, 0, 0, 0x0000).ah(), 0x02) << "change line";
    EXPECT_EQ(call(0x13, 0x1500, 0, 0, 0x0001).ah(), 0x01);
    // Bit 0 says that diskettes exist and bits 6 and 7 hold their number less one, so two drives
    // give 41h.
    EXPECT_EQ(bda(m).equipment & 0xC1, 0x41) << "two diskette drives";

    EXPECT_FALSE(call(0x13, 0x0000, 0, 0, 0x0000).cf());
    Regs rd = call(0x13, 0x0201, 0x0000, 0x0001, 0x0000);
    EXPECT_TRUE(rd.cf());
    EXPECT_EQ(rd.ax(), 0x8000) << "no sectors reachable: time-out, nothing transferred";
    // AH=01h reports on the operation before it, so this call must directly follow the failed
    // read.
    EXPECT_EQ(call(0x13, 0x0100, 0, 0, 0x0000).ah(), 0x80) << "last status";
    Regs hd = call(0x13, 0x0800, 0, 0, 0x0080);
    EXPECT_TRUE(hd.cf());
    EXPECT_EQ(hd.dl(), 0) << "no fixed disks";
    Regs bad = call(0x13, 0x4200, 0, 0, 0x0000);
    EXPECT_TRUE(bad.cf());
    EXPECT_EQ(bad.ah(), 0x01);

    reboot(Settings{});
    Regs none = call(0x13, 0x0800, 0, 0, 0x0000);
    EXPECT_EQ(none.dl(), 0);
    EXPECT_EQ(none.bl(), 0);
    EXPECT_EQ(call(0x13, 0x1500, 0, 0, 0x0000).ah(), 0x00);
    EXPECT_EQ(bda(m).equipment & 0x01, 0);
}

TEST_F(ServicesTest, AbsoluteDiskAccessFailsWithDosCodesAndKeepsTheOtherFlags) {
    reboot(withDiskettes());
    for (uint8_t intNo : {0x25, 0x26}) {
        SCOPED_TRACE(int(intNo));
        Regs r;
        r.a = 0x0002;  // C:
        r.c = 1;
        // These flags are set beforehand to show that the service changes carry and leaves them
        // alone.
        r.flags = flag::ZF | flag::IF;
        m.interrupt(intNo, r);
        EXPECT_TRUE(r.cf());
        EXPECT_EQ(r.ax(), 0x8002) << "drive not ready";
        EXPECT_EQ(r.flags & (flag::ZF | flag::IF), flag::ZF | flag::IF);
        r.a = 0x0007;  // H: does not exist
        m.interrupt(intNo, r);
        EXPECT_EQ(r.ax(), 0x0101) << "unknown unit";
    }
}

TEST_F(ServicesTest, PrintScreenSendsTheTextScreenToPrinterZero) {
    std::string printed;
    uint8_t status = 0x90;
    m.addEntry(
        "test", Far(0, 0x2700),
        [&](Machine&, Regs& r) {
            // Only characters printed on printer 0 are collected. The status comes from a variable
            // held by reference, so the later steps can make the same printer fail.
            if (r.ah() == 0 && r.dx() == 0) printed += char(r.al());
            r.a.setH(status);
        },
        Segment());
    m.setVector(0x17, Far(0, 0x2700));
    bios::writeCell(m, Row(0), Col(0), bios::Cell{'H', 0x07});
    bios::writeCell(m, Row(24), Col(79), bios::Cell{'z', 0x07});
    call(0x05, 0x0000);
    // A leading CR and LF, then 25 rows of 80 characters with CR and LF each: 2 + 25 * 82 = 2052.
    ASSERT_EQ(printed.size(), 2u + 25 * 82);
    EXPECT_EQ(printed.substr(0, 4), "\r\nH ");
    EXPECT_EQ(printed.substr(printed.size() - 3), "z\r\n");
    // The byte at 0050:0000 holds the outcome: 00h after a full print, FFh after an error.
    EXPECT_EQ(m.mem().read8(Far(0, 0x50)), 0x00);

    printed.clear();
    status = 0x29 & 0x20;  // out of paper
    call(0x05, 0x0000);
    EXPECT_EQ(printed, "\r") << "stops at the first failure";
    EXPECT_EQ(m.mem().read8(Far(0, 0x50)), 0xFF);

    // While printing, a second request (e.g. from a timer hook) returns at once.
    status = 0x90;
    printed.clear();
    // One busy tick makes INT 1Ch fire while the print is still under way, which is when the
    // nested request is made.
    m.component<bios::Bios>().setBusyTicks(0x05, 1);
    int nested = 0;
    m.addEntry(
        "test", Far(0, 0x2800),
        [&](Machine& mm, Regs&) {
            ++nested;
            Regs r;
            mm.interrupt(0x05, r);
        },
        Segment());
    m.setVector(0x1C, Far(0, 0x2800));
    host.ticks(1);
    call(0x05, 0x0000);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(printed.size(), 2u + 25 * 82) << "one copy of the screen";
}

TEST_F(ServicesTest, SmallServicesAnswer) {
    EXPECT_EQ(call(0x11, 0).ax(), bda(m).equipment);
    EXPECT_EQ(call(0x12, 0).ax(), 640);
    for (uint16_t ax : {0x0000, 0x0100, 0x0241, 0x0300}) {
        SCOPED_TRACE(ax);
        EXPECT_EQ(call(0x14, ax).ah() & 0x80, 0x80) << "no serial port: time-out";
    }
    Regs cfg = call(0x15, 0xC000);
    EXPECT_FALSE(cfg.cf());
    // ES:BX points to the configuration table, with the model byte at offset 2 and the first
    // feature byte at offset 5.
    Far table(cfg.bx(), cfg.es);
    EXPECT_EQ(m.mem().read8(table + 2), 0xFC);
    EXPECT_EQ(m.mem().read8(table + 5) & 0x10, 0x10) << "keyboard intercept supported";
    Regs r;
    r.a = 0x4F1E;
    // Carry set on return means the key is to be processed. The default intercept has to hand back
    // both carry and the scan code unchanged.
    r.setCf(true);
    m.interrupt(0x15, r);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.al(), 0x1E);
    Regs unknown = call(0x15, 0x2400);
    EXPECT_TRUE(unknown.cf());
    EXPECT_EQ(unknown.ah(), 0x86);
    EXPECT_EQ(m.mem().read8(Far(0xFFFE, 0xF000)), 0xFC);
}

}  // namespace
}  // namespace pc::test
