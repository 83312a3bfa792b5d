// Handle functions: create, open, read, write, seek, close, duplicate, date and time.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos_files_fixture.h"
#include "pc/dos/dos_names.h"
#include "pc/dos/file_system.h"

namespace pc::dos::test {
namespace {

using DosHandleTest = DosFilesTest;

// Drives the handle functions through INT 21h and checks results on both sides: registers and
// guest memory for DOS, file contents and links for the host. A handle is an index into the
// process's job file table, which has 20 entries with the first five taken at boot. Tests close a
// written handle before looking at the host file. The later part adds a drive on /proc and a pipe
// to check which files may be opened, and ends with transfers that wrap inside a segment.
TEST_F(DosHandleTest, CreateWriteSeekReadClose) {
    uint16_t h = create("D:\\DATA.TXT");
    EXPECT_EQ(write(h, "hello world").ax(), 11);
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(hostContent("data.txt"), "hello world");  // new names are lower case

    // Mode 2 gives read and write access; the reads in the loop and the truncating write after it
    // share this handle.
    h = open("d:\\data.txt", 2);
    struct Seek {
        uint8_t origin;
        int32_t offset;
        uint32_t expected;
        const char* then;
    } seeks[] = {
        {0, 6, 6, "world"},
        {1, -5, 6, "world"},
        {2, -11, 0, "hello"},
        {2, 4, 15, ""},
    };
    // The rows depend on each other, because each read moves the position. After "world" the
    // position is 11, so -5 from the current position gives 6; from the end, 11 - 11 = 0 and 11 +
    // 4 = 15. Seeking past the end succeeds and the read there returns nothing.
    for (const Seek& s : seeks) {
        SCOPED_TRACE(testing::Message() << "origin " << int(s.origin) << " offset " << s.offset);
        Regs r = ahRegs(0x42, s.origin);
        r.b = h;
        // The signed offset is split over CX:DX: -5 is 0xFFFFFFFB, so CX is 0xFFFF and DX 0xFFFB.
        // The new position comes back in DX:AX.
        r.c = uint16_t(uint32_t(s.offset) >> 16);
        r.d = uint16_t(s.offset);
        r = dos(r);
        ASSERT_FALSE(r.cf());
        EXPECT_EQ(uint32_t(r.dx()) << 16 | r.ax(), s.expected);
        EXPECT_EQ(read(h, 5), s.then);
    }
    // CX = 0 truncates at the current position.
    Regs r = ahRegs(0x42, 0);
    r.b = h;
    r.d = 5;
    dos(r);
    // An empty string makes CX zero, and the file is cut at position 5, which leaves "hello" of
    // "hello world".
    EXPECT_EQ(write(h, "").ax(), 0);
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(hostContent("data.txt"), "hello");
}

// The low bits of the open mode choose read (0), write (1) or both (2), and the wrong direction
// fails with 5. In 0x70 the sharing field, bits 4 to 6, holds 7, which is refused like access code
// 3.
TEST_F(DosHandleTest, AccessModesAndInvalidHandles) {
    hostFile("a.txt", "abc");
    uint16_t ro = open("A.TXT", 0);
    EXPECT_EQ(err(write(ro, "x")), 5) << "write through a read-only handle";
    uint16_t wo = open("A.TXT", 1);
    uint16_t e = 0;
    read(wo, 3, &e);
    EXPECT_EQ(e, 5) << "read through a write-only handle";
    EXPECT_EQ(err(withPath(0x3D, "A.TXT", 3)), 0x0C) << "access code 3";
    EXPECT_EQ(err(withPath(0x3D, "A.TXT", 0x70)), 0x0C) << "sharing mode 7";

    // 19 is the last slot of the table but not open, 99 and 0xFFFF lie beyond it, and the
    // read-only handle's number is stored here while still open. It turns invalid with the close
    // just before the loop.
    struct Bad {
        uint16_t handle;
    } bad[] = {{99}, {19}, {0xFFFF}, {ro}};
    EXPECT_EQ(close(ro), 0);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.handle);
        EXPECT_EQ(close(b.handle), 6);
        read(b.handle, 1, &e);
        EXPECT_EQ(e, 6);
        EXPECT_EQ(err(write(b.handle, "x")), 6);
        Regs r = ahRegs(0x42);
        r.b = b.handle;
        EXPECT_EQ(err(dos(r)), 6);
        r = ahRegs(0x45);
        r.b = b.handle;
        EXPECT_EQ(err(dos(r)), 6);
    }
    // The failed calls on other handles must not have disturbed this one.
    EXPECT_EQ(close(wo), 0);
}

// Create (3Ch) empties an existing file only when it is not hidden, system or read-only; asking
// for hidden and system in CX, as every call here does, does not lift the refusal. Create new
// (5Bh) fails with 0x50 on any existing name. A refused call must leave the old contents alone.
TEST_F(DosHandleTest, CreatingAnExistingFileAgain) {
    struct Case {
        const char* name;
        uint8_t attrs;   // given to the existing file
        uint8_t ah;      // 3Ch create or 5Bh create new
        uint16_t error;  // 0: truncated and opened
    } cases[] = {
        {"normal", 0x00, 0x3C, 0},       {"archive", 0x20, 0x3C, 0},  {"hidden", 0x02, 0x3C, 5},
        {"system", 0x04, 0x3C, 5},       {"swapfile", 0x06, 0x3C, 5}, {"readonly", 0x01, 0x3C, 5},
        {"createnew", 0x00, 0x5B, 0x50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(c.name) + ".$$$";
        hostFile(name, "old contents");
        ASSERT_EQ(err(withPath(0x43, name, 1, c.attrs)), 0);
        Regs r = withPath(c.ah, name, 0, 0x06);
        EXPECT_EQ(err(r), c.error);
        if (!r.cf()) close(r.ax());
        EXPECT_EQ(hostContent(name), c.error ? "old contents" : "");
    }
    // The swap-file sequence: attributes set to normal first, then the create succeeds and the
    // new file carries hidden and system.
    ASSERT_EQ(err(withPath(0x43, "swapfile.$$$", 1, 0)), 0);
    Regs r = withPath(0x3C, "swapfile.$$$", 0, 0x06);
    ASSERT_FALSE(r.cf());
    close(r.ax());
    // The mask ignores other bits, such as archive, that the new file may carry.
    EXPECT_EQ(withPath(0x43, "SWAPFILE.$$$", 0).cx() & 0x06, 0x06);
}

// A link takes its name for create new, owner file or not, whether it leads to a file or
// nowhere: 50h, and neither the link nor what it leads to is touched. Create (3Ch) of an owner
// file refuses the link as path not found.
TEST_F(DosHandleTest, ANameALinkTakesIsTakenForCreateNew) {
    hostFile("target.txt", "old contents");
    // CX 0x8000 is what marks an owner file in these calls. One link points into a directory that
    // does not exist, so even a target that could not be created must give 50h for create new.
    struct Case {
        const char* name;
        const char* leadsTo;
        uint8_t ah;
        uint16_t cx;
        uint16_t error;
    } cases[] = {
        {"nowhere.sav", "missing.txt", 0x5B, 0x0000, 0x50},      {"nowhere.sa1", "missing.txt", 0x5B, 0x8000, 0x50},
        {"nowhere.sa2", "gone/missing.txt", 0x5B, 0x8000, 0x50}, {"file.sav", "target.txt", 0x5B, 0x0000, 0x50},
        {"file.sa1", "target.txt", 0x5B, 0x8000, 0x50},          {"owner.sav", "missing.txt", 0x3C, 0x8000, 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host creates a link without checking its target, which is how the dangling ones come
        // about.
        ASSERT_EQ(symlink(c.leadsTo, host(c.name).c_str()), 0);
        Regs r = withPath(c.ah, c.name, 0, c.cx);
        EXPECT_EQ(err(r), c.error);
        if (!r.cf()) close(r.ax());
        // is_symlink() looks at the link itself, so it holds for dangling links too and fails if
        // the call replaced the link with a file.
        EXPECT_TRUE(std::filesystem::is_symlink(host(c.name)));
    }
    // Had a create followed a dangling link, this file would now exist.
    EXPECT_FALSE(std::filesystem::exists(host("missing.txt")));
    EXPECT_EQ(hostContent("target.txt"), "old contents");
}

// Function 45h returns a second handle to the same open file. Reads through either one advance a
// single position, and the file stays open until the last handle to it is closed.
TEST_F(DosHandleTest, DuplicatesShareThePositionAndCloseIndependently) {
    hostFile("d.txt", "0123456789");
    uint16_t h = open("D.TXT");
    Regs r = ahRegs(0x45);
    r.b = h;
    uint16_t copy = dos(r).ax();
    EXPECT_NE(copy, h);
    EXPECT_EQ(read(h, 3), "012");
    EXPECT_EQ(read(copy, 3), "345");
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(read(copy, 3), "678");

    r = ahRegs(0x46);  // force handle 15 onto the same file
    r.b = copy;
    r.c = 15;
    EXPECT_EQ(err(dos(r)), 0);
    // Nine bytes were read through the other two handles, so the forced one continues with the
    // tenth.
    EXPECT_EQ(read(15, 1), "9");
    r.c = 20;
    // The table holds handles 0 to 19, which makes 20 the first invalid target.
    EXPECT_EQ(err(dos(r)), 6) << "target beyond the job file table";
    EXPECT_EQ(close(copy), 0);
    EXPECT_EQ(close(15), 0);
}

// Twenty entries less the five standard handles leave 15 opens; the next one fails with 4. The
// loop allows 20 tries so that it meets the failure and still ends if none comes.
TEST_F(DosHandleTest, TooManyHandles) {
    hostFile("f.txt");
    std::vector<uint16_t> handles;  // handles 0-4 are the standard ones
    for (int i = 0; i < 20; ++i) {
        Regs r = withPath(0x3D, "F.TXT");
        if (r.cf()) {
            EXPECT_EQ(r.ax(), 4);
            break;
        }
        handles.push_back(r.ax());
    }
    EXPECT_EQ(handles.size(), 15u);
    EXPECT_EQ(handles[0], 5);
    EXPECT_EQ(err(withPath(0x3D, "F.TXT")), 4);
    // This empties the whole table of the current process, so the next open gets handle 0 instead
    // of 5.
    closeAllHandles(m, Segment(psp_));
    EXPECT_EQ(close(handles[0]), 6);
    EXPECT_EQ(close(1), 6) << "the standard handles are closed too";
    EXPECT_EQ(withPath(0x3D, "F.TXT").ax(), 0) << "the lowest free handle";
}

// Bit 7 of the open mode (0x80) keeps a handle from being passed to a child process.
TEST_F(DosHandleTest, ChildInheritsAllButNoInheritHandles) {
    hostFile("f.txt");
    uint16_t shared = open("F.TXT", 0x00);
    uint16_t privateHandle = open("F.TXT", 0x80);
    constexpr uint16_t kChild = 0x3000;
    m.mem().write16(Far(0x32, kChild), 20);
    m.mem().writeFar(Far(0x34, kChild), Far(0x18, kChild));
    inheritHandles(m, Segment(psp_), Segment(kChild));
    // Equal table bytes mean that parent and child refer to the same open file; 0xFF marks an
    // unused entry.
    EXPECT_EQ(m.mem().read8(Far(uint16_t(0x18 + shared), kChild)), m.mem().read8(Far(uint16_t(0x18 + shared), psp_)));
    EXPECT_EQ(m.mem().read8(Far(uint16_t(0x18 + privateHandle), kChild)), 0xFF);
    closeAllHandles(m, Segment(kChild));
    // Closing the child's handles must only drop its share of the file.
    EXPECT_EQ(read(shared, 1), "x") << "the parent's handle survives the child's exit";
}

// A stamp set with 57h after a write must survive the close. Time packs hours, minutes and seconds
// halved, so 13:45:30 ends in 15 and gives 0x6DAF; the date counts years from 1980, so 4 July 2021
// gives 0x52E4.
TEST_F(DosHandleTest, DateAndTimeKeptAfterClose) {
    uint16_t h = create("STAMP.TXT");
    write(h, "abc");
    Regs r = ahRegs(0x57, 1);
    r.b = h;
    r.c = uint16_t((13 << 11) | (45 << 5) | 15);  // 13:45:30
    r.d = uint16_t(((2021 - 1980) << 9) | (7 << 5) | 4);
    ASSERT_FALSE(dos(r).cf());
    EXPECT_EQ(close(h), 0);

    // Opening the file again makes the stamp come from the stored file and not from the handle
    // that set it.
    h = open("STAMP.TXT");
    r = ahRegs(0x57, 0);
    r.b = h;
    r = dos(r);
    EXPECT_EQ(r.cx(), (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(r.dx(), ((2021 - 1980) << 9) | (7 << 5) | 4);
    r = ahRegs(0x57, 2);
    r.b = h;
    EXPECT_EQ(err(dos(r)), 1) << "subfunction 2";
    close(h);
    r = ahRegs(0x57, 0);
    r.b = h;
    EXPECT_EQ(err(dos(r)), 6) << "closed handle";
}

// Function 5Ah creates a file with a name of its own choosing and appends that name to the path in
// the caller's buffer: "D:\\" is 3 characters and the name 8, so 11 in all.
TEST_F(DosHandleTest, UniqueAndNewFiles) {
    m.mem().writeString(Far(0x100, kBuf), "D:\\");
    Regs r = ahRegs(0x5A);
    r.ds = kBuf;
    r.d = 0x100;
    r = dos(r);
    ASSERT_FALSE(r.cf());
    std::string full = m.mem().readString(Far(0x100, kBuf));
    EXPECT_EQ(full.size(), 3u + 8u) << full;
    close(r.ax());
    // Dropping the first three characters removes the drive and backslash; new files get
    // lower-case names on the host.
    EXPECT_TRUE(hostExists(lowerAscii(full.substr(3))));
}

}  // namespace
}  // namespace pc::dos::test

namespace pc::dos::test {
namespace {

// Drive E: is the host's /proc: its "regular" files act as devices (a read of /proc/kmsg waits
// for the next kernel message), so DOS opens none of them, nor pipes or device nodes.
class DosSpecialFilesTest : public DosFilesTest {
protected:
    // The base setup calls this before it boots, so E: exists from the start. Extending the base
    // settings keeps D: on the temporary directory.
    Settings settings() override {
        Settings s = DosFilesTest::settings();
        s.drives[4].hostDir = "/proc";
        return s;
    }
};

// Open (3Dh) and create (3Ch) must both refuse anything special with error 5. Opening a pipe on
// the host can wait for a partner at the other end, so a wrong answer here may show up as a hang.
// PLAIN.TXT is the control that still opens.
TEST_F(DosSpecialFilesTest, OnlyRegularFilesOpen) {
    ASSERT_EQ(mkfifo(host("pipe").c_str(), 0600), 0);
    hostFile("plain.txt", "plain");
    struct Case {
        const char* path;
        uint8_t ah, al;
        uint16_t error;
    } cases[] = {
        {"E:\\KMSG", 0x3D, 0, 5},   {"E:\\SELF\\STATUS", 0x3D, 0, 5}, {"E:\\UPTIME", 0x3D, 0, 5},
        {"E:\\UPTIME", 0x3C, 0, 5}, {"D:\\PIPE", 0x3D, 0, 5},         {"D:\\PIPE", 0x3D, 1, 5},
        {"D:\\PIPE", 0x3C, 0, 5},   {"D:\\PLAIN.TXT", 0x3D, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " AH=" << std::hex << int(c.ah));
        Regs r = withPath(c.ah, c.path, c.al);
        EXPECT_EQ(err(r), c.error);
        if (!r.cf()) close(r.ax());
    }
}

// A buffer that runs past the end of its segment wraps to its start, as on the 8086, both
// when the bytes are written and when they are read back.
TEST_F(DosHandleTest, ABufferWrapsInsideItsSegment) {
    std::string text;
    // The letters run A to Z and then A to N, so bytes that land in the wrong place show up in the
    // comparison.
    for (int i = 0; i < 40; ++i) text += char('A' + i % 26);
    // At 0xFFF0, 16 bytes fit before the wrap and 24 continue from offset 0; at 0xFFFF only one
    // fits. 0x0400 is the plain case without a wrap.
    for (uint16_t at : {uint16_t(0xFFF0), uint16_t(0xFFFF), uint16_t(0x0400)}) {
        SCOPED_TRACE(testing::Message() << "offset " << std::hex << at);
        // The cast to 16 bits makes the test's own addressing wrap: 0xFFF0 + 16 becomes 0.
        for (size_t i = 0; i < text.size(); ++i) m.mem().write8(Far(uint16_t(at + i), kBuf), uint8_t(text[i]));
        uint16_t h = create("D:\\WRAP.BIN");
        Regs r = ahRegs(0x40);
        r.b = h;
        r.c = uint16_t(text.size());
        r.ds = kBuf;
        r.d = at;
        EXPECT_EQ(dos(r).ax(), text.size());
        EXPECT_EQ(close(h), 0);
        EXPECT_EQ(hostContent("wrap.bin"), text);

        // Clearing the buffer ensures that the text compared at the end came from the file and is
        // not left over from the write.
        for (size_t i = 0; i < text.size(); ++i) m.mem().write8(Far(uint16_t(at + i), kBuf), 0);
        h = open("D:\\WRAP.BIN", 0);
        r = ahRegs(0x3F);
        r.b = h;
        r.c = uint16_t(text.size());
        r.ds = kBuf;
        r.d = at;
        EXPECT_EQ(dos(r).ax(), text.size());
        EXPECT_EQ(close(h), 0);
        std::string back;
        for (size_t i = 0; i < text.size(); ++i) back += char(m.mem().read8(Far(uint16_t(at + i), kBuf)));
        EXPECT_EQ(back, text);
    }
}

}  // namespace
}  // namespace pc::dos::test
