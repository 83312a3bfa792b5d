// Character devices, IOCTL, printers and the critical errors of a drive that is not ready.
#include <deque>

#include "dos_files_fixture.h"
#include "pc/bios/bios_data.h"
#include "pc/dos/exec.h"
#include "pc/dos/file_system.h"
#include "pc/dos/ioctl_ops.h"
#include "pc/dos/program.h"

namespace pc::dos::test {
namespace {

// The printers behind INT 17h: what reached each port, and the status a failing one gives.
struct FakePrinters {
    // Indexed by the port in DX, so LPT1 is 0.
    std::string printed[3];
    uint8_t failStatus = 0;  // 0: ready; else the INT 17h status of a failure
    int failures = 0;        // > 0: fail that many times, then work
};

// A: is a 1.44 MB diskette drive whose host directory does not exist yet.
class DosDeviceTest : public DosFilesTest {
protected:
    Settings settings() override {
        Settings s = DosFilesTest::settings();
        s.drives[0].hostDir = root_ + "/floppy";
        s.drives[0].diskClass = 3;
        return s;
    }
    // Puts recording handlers in place of the BIOS screen, keyboard and printer interrupts and of
    // INT 24h. Tests read what they collected in `screen`, `critical` and `printers`, and feed
    // them through `keys` and `answers`.
    void SetUp() override {
        DosFilesTest::SetUp();
        m.addEntry("test", Far(0x10, 0xF000), [this](Machine& mm, Regs& r) {
            if (r.ah() != 0x0E) return;
            screen.push_back(char(r.al()));
            uint16_t& pos = bda(mm).cursorPos[0];
            // CR clears the low byte, the column, and keeps the row in the high byte.
            pos = r.al() == '\r' ? uint16_t(pos & 0xFF00) : uint16_t(pos + 1);
        });
        m.setVector(0x10, Far(0x10, 0xF000));
        m.addEntry("test", Far(0x20, 0xF000), [this](Machine&, Regs& r) {
            if (r.ah() == 0x01) {
                // ZF set says no key is waiting. AH = 01h only looks at the key; AH = 00h also
                // removes it.
                r.setZf(keys.empty());
                if (!keys.empty()) r.a = keys.front();
            } else if (r.ah() == 0x00 && !keys.empty()) {
                r.a = keys.front();
                keys.pop_front();
            }
        });
        m.setVector(0x16, Far(0x20, 0xF000));
        m.addEntry("test", Far(0x30, 0xF000), [this](Machine&, Regs& r) {
            critical.push_back(Seen{r.ah(), r.al(), uint8_t(r.di)});
            // With no answer queued the handler says 3, fail, so an unexpected error cannot loop
            // on retry.
            uint8_t answer = answers.empty() ? 3 : answers.front();
            if (!answers.empty()) answers.pop_front();
            // Runs before the answer goes back, so a test can repair the drive in time for the
            // retry.
            if (onCritical) onCritical();
            r.a.setL(answer);
        });
        m.setVector(0x24, Far(0x30, 0xF000));
        m.addEntry("test", Far(0x40, 0xF000), [this](Machine&, Regs& r) {
            // The status is taken before the countdown. With failures = 1 the first print call
            // still returns the failure but clears failStatus, and the next one prints. With
            // failures = 0 the countdown does not move, and printing fails until the test changes
            // failStatus.
            uint8_t status = printers.failStatus ? printers.failStatus : 0x90;
            if (r.ah() == 0x00 && printers.failStatus && printers.failures > 0 && --printers.failures == 0)
                printers.failStatus = 0;
            else if (r.ah() == 0x00 && status == 0x90) printers.printed[r.dx() % 3].push_back(char(r.al()));
            r.a.setH(status);
        });
        m.setVector(0x17, Far(0x40, 0xF000));
    }
    void type(const std::string& s) {
        // Keys are not put in the queue here: one script step per character delivers it later,
        // when the machine runs its script, as while a read waits for input.
        for (char c : s) m.script().call([this, c](Machine&) { keys.push_back(uint8_t(c)); });
    }
    uint16_t info(uint16_t h) {
        Regs r = ahRegs(0x44, 0x00);
        r.b = h;
        r = dos(r);
        EXPECT_FALSE(r.cf());
        return r.dx();
    }

    struct Seen {
        uint8_t ah, al, code;
    };
    std::string screen;
    std::deque<uint16_t> keys;
    std::vector<Seen> critical;
    std::deque<uint8_t> answers;
    std::function<void()> onCritical;
    FakePrinters printers;
};

TEST_F(DosDeviceTest, DevicesOpenByNameInAnyDirectory) {
    hostFile("sub/x.txt");
    // In the device word bit 7 marks a character device, which CON, NUL, PRN and AUX all have. An
    // extension or a closing colon does not stop a name from matching, but the directory in front
    // of it must exist. EMMXXXX0 is no device as long as no EMS is configured.
    struct Case {
        const char* path;
        uint16_t info;  // 0: not a device
    } cases[] = {
        {"CON", 0x80D3},   {"con.txt", 0x80D3}, {"SUB\\NUL", 0x8084}, {"D:\\SUB\\NUL.DAT", 0x8084},
        {"PRN", 0xA0C0},   {"LPT3:", 0xA0C0},   {"AUX", 0x80C0},      {"EMMXXXX0", 0},
        {"NODIR\\NUL", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Regs r = withPath(0x3D, c.path, 2);
        if (!c.info) {
            EXPECT_TRUE(r.cf());
            continue;
        }
        ASSERT_FALSE(r.cf()) << r.ax();
        EXPECT_EQ(info(r.ax()), c.info);
        close(r.ax());
    }
}

class DosEmsDeviceTest : public DosDeviceTest {
protected:
    Settings settings() override {
        Settings s = DosDeviceTest::settings();
        s.emsKb = 256;
        return s;
    }
};

TEST_F(DosEmsDeviceTest, EmmDeviceWhileEmsIsPresent) {
    // The detection sequence of an EMS user: open, IOCTL device info, output status, remote.
    uint16_t h = open("EMMXXXX0", 2);
    EXPECT_EQ(info(h) & 0x80, 0x80) << "a character device";
    Regs r = ahRegs(0x44, 0x07);
    r.b = h;
    EXPECT_EQ(dos(r).al(), 0xFF) << "ready";
    r = ahRegs(0x44, 0x0A);
    r.b = h;
    r = dos(r);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.dx() & 0x8000, 0) << "local";
    EXPECT_EQ(close(h), 0);
}

TEST_F(DosDeviceTest, IoctlOnFilesAndDrives) {
    hostFile("f.txt", "ab");
    uint16_t h = open("F.TXT", 2);
    // For a file the low bits are the drive, 3 for D:, and bit 6 stands as long as nothing was
    // written: 0x40 | 3 = 0x43, and 3 after the write.
    EXPECT_EQ(info(h), 0x0043) << "drive D:, not written";
    Regs r = ahRegs(0x44, 0x06);
    r.b = h;
    EXPECT_EQ(dos(r).al(), 0xFF) << "input before end of file";
    read(h, 2);
    EXPECT_EQ(dos(r).al(), 0x00) << "at end of file";
    write(h, "c");
    EXPECT_EQ(info(h), 0x0003);
    r = ahRegs(0x44, 0x07);
    r.b = h;
    EXPECT_EQ(dos(r).al(), 0xFF);
    r = ahRegs(0x44, 0x05);
    r.b = h;
    EXPECT_EQ(err(dos(r)), 1);
    close(h);
    r = ahRegs(0x44, 0x00);
    r.b = h;
    EXPECT_EQ(err(dos(r)), 6);

    // BL is 1 for A:, 3 for C:, 4 for D: and 0 for the default drive, which is D: here and so
    // gives the same values. C: is not a drive here.
    struct Drive {
        uint8_t bl;
        uint16_t removable;  // AX of 4408h, 0xFFFF: error 0Fh
        uint8_t deviceType;
        uint16_t sectorsPerTrack;  // 18 tells a 1.44 MB drive from other type-7 drives
        uint8_t fats;              // 2: not a RAM disk
    } drives[] = {{1, 0, 0x07, 18, 2}, {4, 1, 0x05, 63, 2}, {0, 1, 0x05, 63, 2}, {3, 0xFFFF, 0, 0, 0}};
    for (const Drive& d : drives) {
        SCOPED_TRACE(int(d.bl));
        r = ahRegs(0x44, 0x08);
        r.b = d.bl;
        r = dos(r);
        if (d.removable == 0xFFFF) {
            EXPECT_EQ(err(r), 0x0F);
            continue;
        }
        EXPECT_EQ(r.ax(), d.removable);
        r = ahRegs(0x44, 0x0D);
        r.b = d.bl;
        // CH = 08h names a disk drive and CL = 60h asks for its parameters.
        r.c = 0x0860;
        r.ds = kBuf;
        r.d = 0x500;
        m.mem().write8(Far(0x500, kBuf), 0);
        ASSERT_FALSE(dos(r).cf());
        const DeviceParameters& p = m.mem().at<DeviceParameters>(Far(0x500, kBuf));
        EXPECT_EQ(p.deviceType, d.deviceType);
        EXPECT_EQ(uint16_t(p.bpb.bytesPerSector), 512);
        EXPECT_EQ(p.bpb.sectorsPerTrack, d.sectorsPerTrack);
        EXPECT_EQ(p.bpb.fats, d.fats);
    }
}

TEST_F(DosDeviceTest, ConsoleOutputThroughTeletypeAndInputThroughTheKeyboard) {
    // AX counts the 6 bytes handed in, not the 11 characters that reach the screen: the tab at
    // column 2 becomes 6 blanks.
    EXPECT_EQ(write(1, "ab\tc\r\n").ax(), 6) << "standard output of the first process";
    EXPECT_EQ(screen, "ab      c\r\n") << "tabs to the next multiple of 8";
    screen.clear();

    // The backspace takes back the x, shown as backspace, blank, backspace. CR ends the line,
    // which is stored with LF added: 4 bytes, of which the first read takes 3 and the second the
    // last.
    type("hx\by\r");
    EXPECT_EQ(read(0, 3), "hy\r") << "an edited line";
    EXPECT_EQ(screen, "hx\b \by\r\n") << "echoed";
    EXPECT_EQ(read(0, 10), "\n") << "the rest of the line";

    Regs r = ahRegs(0x44, 0x01);  // binary mode: keys as they come, no echo
    r.b = 0;
    // Bit 7 marks a device, bit 5 selects binary mode.
    r.d = 0x00A0;
    ASSERT_FALSE(dos(r).cf());
    EXPECT_EQ(info(0) & 0x20, 0x20);
    screen.clear();
    type("q\r");
    EXPECT_EQ(read(0, 2), "q\r");
    EXPECT_EQ(screen, "");

    EXPECT_THROW(read(0, 1), ScriptExhausted) << "waits for a key the script does not have";
}

TEST_F(DosDeviceTest, PrinterOutputAndPrinterErrors) {
    uint16_t h = create("LPT2");
    EXPECT_EQ(write(h, "page").ax(), 4);
    close(h);
    EXPECT_EQ(printers.printed[1], "page");

    // The DOS error of a failed write is the INT 24h code plus 0x13: 0x02 gives 0x15, 0x09 gives
    // 0x1C and 0x0A gives 0x1D.
    struct Case {
        const char* what;
        uint8_t status;  // INT 17h status of the failing printer
        int failures;
        uint8_t answer;
        uint16_t error;  // of the write, 0: all bytes taken
        std::string printed;
        uint8_t code;  // INT 24h error code
    } cases[] = {
        {"retry succeeds", 0x01, 1, 1, 0, "xy", 0x02},     {"ignore pretends it printed", 0x30, 0, 0, 0, "", 0x09},
        {"fail: not ready", 0x01, 0, 3, 0x15, "", 0x02},   {"fail: out of paper", 0x30, 0, 3, 0x1C, "", 0x09},
        {"fail: write fault", 0x08, 0, 3, 0x1D, "", 0x0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printers.printed[0].clear();
        printers.failStatus = c.status;
        printers.failures = c.failures;
        critical.clear();
        // Two copies, so that a second error in the same write gets the same answer rather than
        // the handler's default 3.
        answers = {c.answer, c.answer};
        h = open("PRN", 1);
        Regs r = write(h, "xy");
        close(h);
        EXPECT_EQ(err(r), c.error);
        if (!c.error) { EXPECT_EQ(r.ax(), 2); }
        EXPECT_EQ(printers.printed[0], c.printed);
        ASSERT_FALSE(critical.empty());
        EXPECT_EQ(critical[0].ah & 0x80, 0x80) << "character device";
        EXPECT_EQ(critical[0].ah & 0x38, 0x38) << "ignore, retry and fail allowed";
        EXPECT_EQ(critical[0].code, c.code);
    }
    printers.failStatus = 0;
    h = open("LPT1", 1);
    Regs r = ahRegs(0x44, 0x07);
    r.b = h;
    EXPECT_EQ(dos(r).al(), 0xFF);
    // The handle stays open; the status call must notice the change at the printer.
    printers.failStatus = 0x30;
    EXPECT_EQ(dos(r).al(), 0x00);
    close(h);
}

// A program that creates a file on the diskette drive A:.
class DiskettePrograms : public Program {
public:
    // The 7 is returned only if INT 21h comes back, which an abort prevents.
    int main(Machine& m, ProgramContext&) override {
        m.mem().writeString(Far(0x100, 0x6000), "A:\\NEW.TXT");
        Regs r = ahRegs(0x3C);
        r.ds = 0x6000;
        r.d = 0x100;
        m.interrupt(0x21, r);
        return 7;
    }
};

TEST_F(DosDeviceTest, MissingDisketteDirectoryIsDriveNotReady) {
    struct Case {
        const char* what;
        std::deque<uint8_t> answers;
        bool makeDirectory;  // the handler "inserts the diskette"
        uint16_t error;
        size_t calls;
    } cases[] = {
        {"fail", {3}, false, 0x15, 1},
        {"ignore is not allowed: fail", {0}, false, 0x15, 1},
        {"retry, then fail", {1, 3}, false, 0x15, 2},
        {"retry after inserting", {1}, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must start without the directory, which the handler of the last case creates.
        std::filesystem::remove_all(host("floppy"));
        critical.clear();
        answers = c.answers;
        onCritical = [&] {
            if (c.makeDirectory) hostFile("floppy/disk.txt", "on disk");
        };
        Regs r = withPath(0x3D, "A:\\DISK.TXT");
        EXPECT_EQ(err(r), c.error);
        if (!r.cf()) {
            EXPECT_EQ(read(r.ax(), 10), "on disk");
            close(r.ax());
        }
        ASSERT_EQ(critical.size(), c.calls);
        EXPECT_EQ(critical[0].ah & 0x80, 0) << "disk error";
        // 0x10 | 0x08: the bit for ignore, 0x20, is clear, which is why answer 0 counts as fail.
        EXPECT_EQ(critical[0].ah & 0x38, 0x18) << "retry and fail allowed";
        EXPECT_EQ(critical[0].al, 0) << "drive A:";
        EXPECT_EQ(critical[0].code, 0x02) << "drive not ready";
    }
    onCritical = nullptr;
    std::filesystem::remove_all(host("floppy"));
    answers = {3};
    Regs r = ahRegs(0x36);
    r.d = 1;
    EXPECT_EQ(dos(r).ax(), 0xFFFF);
    // Answer 2 is abort, so the call is made from a program of its own, which can be ended without
    // touching the first process.
    answers = {2};
    m.component<ProgramRegistry>().addBuiltIn("WRITER.EXE", [] { return std::make_unique<DiskettePrograms>(); });
    ExecResult ended = exec(m, "D:\\WRITER.EXE", "");
    ASSERT_TRUE(ended.ok());
    EXPECT_EQ(ended.how, Termination::CriticalError) << "abort ends the program";
    EXPECT_FALSE(hostExists("floppy/new.txt"));

    // Creating a file in it brings the directory back, and with it the drive is ready.
    hostFile("floppy/x");
    r = ahRegs(0x36);
    r.d = 1;
    r = dos(r);
    EXPECT_EQ(r.ax(), 1);
    EXPECT_EQ(r.dx(), 2847) << "the clusters of a 1.44 MB diskette";
}

}  // namespace
}  // namespace pc::dos::test
