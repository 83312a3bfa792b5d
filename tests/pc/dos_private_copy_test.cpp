// Host executables opened for writing: the writes go to a private copy that replaces the
// file in one rename on the last close, and is gone when the PC dies first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "dos_files_fixture.h"

namespace pc::dos::test {
namespace {

// Looks at the host directory from outside the PC. Inode, mode and the number of entries together
// tell a replaced file from one rewritten in place, and show whether a copy was left behind.
class PrivateCopyTest : public DosFilesTest {
protected:
    ino_t inode(const std::string& rel) const {
        struct stat st {};
        ::stat(host(rel).c_str(), &st);
        return st.st_ino;
    }
    mode_t modeOf(const std::string& rel) const {
        struct stat st {};
        ::stat(host(rel).c_str(), &st);
        // Drops the file type bits and keeps the permissions with setuid, setgid and sticky.
        return st.st_mode & 07777;
    }
    size_t entries() const {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(root_)) (void)e, ++n;
        return n;
    }
};

TEST_F(PrivateCopyTest, WritesReplaceTheExecutableWholeOnCloseKeepingItsMode) {
    hostFile("prog", "old program bytes");
    chmod(host("prog").c_str(), 0751);
    ino_t before = inode("prog");
    uint16_t h = open("D:\\PROG", 2);
    ASSERT_NE(h, 0xFFFF);
    // Seeks to offset 4 from the start of the file, so "NEW" covers the "pro" of "program".
    Regs s = ahRegs(0x42, 0);
    s.b = h;
    s.d = 4;
    dos(s);
    write(h, "NEW");
    EXPECT_EQ(hostContent("prog"), "old program bytes") << "the file changes only on close";
    // The read goes on at offset 7, right after the three written bytes.
    EXPECT_EQ(read(h, 20), "gram bytes") << "reads see the copy";
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(hostContent("prog"), "old NEWgram bytes");
    EXPECT_EQ(modeOf("prog"), 0751u);
    EXPECT_NE(inode("prog"), before) << "replaced by a rename, not rewritten";
    EXPECT_EQ(entries(), 1u) << "no copy left beside it";
}

TEST_F(PrivateCopyTest, AnUnwrittenCopyLeavesTheFileItself) {
    hostFile("prog", "bytes");
    chmod(host("prog").c_str(), 0755);
    ino_t before = inode("prog");
    uint16_t h = open("D:\\PROG", 2);
    ASSERT_NE(h, 0xFFFF);
    EXPECT_EQ(close(h), 0);
    // The same inode shows that no rename took place: opening for writing alone is no reason to
    // replace the file.
    EXPECT_EQ(inode("prog"), before);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PrivateCopyTest, ThePcDyingBeforeTheCloseLeavesTheOldFileAndNoCopy) {
    hostFile("prog", "old");
    chmod(host("prog").c_str(), 0755);
    {
        // A machine of its own on the heap, so that it can be destroyed inside the test while the
        // fixture's machine lives on. Being outside the fixture's helpers, it has to select drive
        // D: (DL = 3) and place its strings itself.
        auto other = std::make_unique<Machine>();
        boot(*other, settings());
        Regs r = ahRegs(0x0E);
        r.d = 3;
        other->interrupt(0x21, r);
        other->mem().writeString(Far(0x100, kBuf), "D:\\PROG");
        r = ahRegs(0x3D, 2);
        r.ds = kBuf;
        r.d = 0x100;
        other->interrupt(0x21, r);
        ASSERT_FALSE(r.cf());
        uint16_t h = r.ax();
        other->mem().writeString(Far(0x400, kBuf), "half", false);
        r = ahRegs(0x40);
        r.b = h;
        r.c = 4;
        r.ds = kBuf;
        r.d = 0x400;
        other->interrupt(0x21, r);
        ASSERT_FALSE(r.cf());
    }  // the machine goes without closing: as when its process is killed
    // All four bytes were accepted by the write, yet none may reach the file without a close.
    EXPECT_EQ(hostContent("prog"), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PrivateCopyTest, ADirectoryThatMayNotBeWrittenRefusesTheOpen) {
    hostFile("prog", "old");
    chmod(host("prog").c_str(), 0755);
    // The file itself stays writable. The open fails because the private copy needs a new entry in
    // the directory.
    chmod(root_.c_str(), 0555);
    Regs r = withPath(0x3D, "D:\\PROG", 2);
    // Write permission returns before the checks, since the directory's contents could not be
    // removed without it.
    chmod(root_.c_str(), 0755);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 5) << "access denied";
    EXPECT_EQ(hostContent("prog"), "old");
}

}  // namespace
}  // namespace pc::dos::test
