// Host executables opened for writing: the writes go to a private copy that replaces the
// file in one rename on the last close, and is gone when the PC dies first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "dos_files_fixture.h"

namespace pc::dos::test {
namespace {

class PrivateCopyTest : public DosFilesTest {
protected:
    // stat follows links, so for a link this is the number of the file it leads to. A changed
    // number under the same name means another file was put there.
    ino_t inode(const std::string& rel) const {
        struct stat st {};
        ::stat(host(rel).c_str(), &st);
        return st.st_ino;
    }
    mode_t modeOf(const std::string& rel) const {
        struct stat st {};
        ::stat(host(rel).c_str(), &st);
        return st.st_mode & 07777;
    }
    // Counts the names directly in the root, links and directories included, without descending. A
    // copy left behind would show up as one too many.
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
    // Function 42h with AL 0 moves to an offset from the start, here 4. "NEW" then covers "pro",
    // and the position is 7, so the read that follows starts at "gram bytes".
    Regs s = ahRegs(0x42, 0);
    s.b = h;
    s.d = 4;
    dos(s);
    write(h, "NEW");
    EXPECT_EQ(hostContent("prog"), "old program bytes") << "the file changes only on close";
    EXPECT_EQ(read(h, 20), "gram bytes") << "reads see the copy";
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(hostContent("prog"), "old NEWgram bytes");
    EXPECT_EQ(modeOf("prog"), 0751u);
    EXPECT_NE(inode("prog"), before) << "replaced by a rename, not rewritten";
    EXPECT_EQ(entries(), 1u) << "no copy left beside it";
}

// Opening for writing is not enough to replace the file: without a write the close must keep the
// same inode.
TEST_F(PrivateCopyTest, AnUnwrittenCopyLeavesTheFileItself) {
    hostFile("prog", "bytes");
    chmod(host("prog").c_str(), 0755);
    ino_t before = inode("prog");
    uint16_t h = open("D:\\PROG", 2);
    ASSERT_NE(h, 0xFFFF);
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(inode("prog"), before);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PrivateCopyTest, ThePcDyingBeforeTheCloseLeavesTheOldFileAndNoCopy) {
    hostFile("prog", "old");
    chmod(host("prog").c_str(), 0755);
    {
        // A second PC on the same host directory, so that it can be destroyed while the fixture's
        // own lives on. The fixture's helpers take no machine argument, hence the calls spelled
        // out as registers.
        auto other = std::make_unique<Machine>();
        boot(*other, settings());
        Regs r = ahRegs(0x0E);
        // Function 0Eh counts drives from 0 for A:, so 3 selects D:.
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
    EXPECT_EQ(hostContent("prog"), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PrivateCopyTest, ADirectoryThatMayNotBeWrittenRefusesTheOpen) {
    hostFile("prog", "old");
    chmod(host("prog").c_str(), 0755);
    chmod(root_.c_str(), 0555);
    Regs r = withPath(0x3D, "D:\\PROG", 2);
    // Put back before the checks, because names cannot be removed from a directory without write
    // permission and a cleanup would fail.
    chmod(root_.c_str(), 0755);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax(), 5) << "access denied";
    EXPECT_EQ(hostContent("prog"), "old");
}

TEST_F(PrivateCopyTest, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
    std::filesystem::create_directory(host("real"));
    hostFile("real/prog", "old program bytes");
    chmod(host("real/prog").c_str(), 0750);
    // The link's text is relative to the directory the link is in. A rename onto the link's own
    // name would replace the link, so the new file has to take the target's name in real/.
    std::filesystem::create_symlink("real/prog", host("prog"));
    uint16_t h = open("D:\\PROG", 2);
    ASSERT_NE(h, 0xFFFF);
    write(h, "NEW");
    EXPECT_EQ(close(h), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(host("prog"))) << "the link is not replaced by a file";
    EXPECT_EQ(std::filesystem::read_symlink(host("prog")), "real/prog");
    EXPECT_EQ(hostContent("real/prog"), "NEW program bytes");
    EXPECT_EQ(modeOf("real/prog"), 0750u);
    EXPECT_EQ(entries(), 2u) << "nothing left beside the link";
    // entries() does not look into subdirectories, so the target's directory is counted
    // separately.
    size_t besideTarget = 0;
    for (auto& e : std::filesystem::directory_iterator(host("real"))) (void)e, ++besideTarget;
    EXPECT_EQ(besideTarget, 1u) << "nor beside the file";
}

// Another writer between the open and the close: the file as that writer left it stays, and
// the close says the copy could not be put in its place.
TEST_F(PrivateCopyTest, AFileChangedSinceTheCopyWasTakenIsNotReplaced) {
    // Each change leaves a different trace for the close to notice: another inode, a new
    // modification time, only a new change time, or another size. In all of them the other
    // writer's bytes must survive and not "NEW".
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* after;
    } cases[] = {
        {"replaced by a rename",
         [this] {
             hostFile("other", "theirs");
             chmod(host("other").c_str(), 0755);
             // The rename uses up the name "other", so one entry remains in the directory, as the
             // count after the close expects.
             std::rename(host("other").c_str(), host("prog").c_str());
         },
         "theirs"},
        {"written in place, same size",
         [this] {
             // "r+" overwrites from the start without truncating, so three bytes change while the
             // inode and the length of 17 stay the same.
             FILE* f = fopen(host("prog").c_str(), "r+");
             fputs("OLD", f);
             fclose(f);
         },
         "OLD program bytes"},
        {"written in place with its time put back",
         [this] {
             struct stat st {};
             ::stat(host("prog").c_str(), &st);
             FILE* f = fopen(host("prog").c_str(), "r+");
             fputs("xyz", f);
             fclose(f);
             // Access and modification times can be set back, but doing so itself updates the
             // inode's change time, which a caller cannot choose. Inode, size and modification
             // time look untouched here.
             struct timespec times[2] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, host("prog").c_str(), times, 0);
         },
         "xyz program bytes"},
        {"made longer",
         [this] {
             FILE* f = fopen(host("prog").c_str(), "a");
             fputs("!", f);
             fclose(f);
         },
         "old program bytes!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts every case from a new file, whatever the case before left under the name.
        std::filesystem::remove(host("prog"));
        hostFile("prog", "old program bytes");
        chmod(host("prog").c_str(), 0755);
        uint16_t h = open("D:\\PROG", 2);
        ASSERT_NE(h, 0xFFFF);
        // Without a write the close would leave the file alone anyway, and the case would prove
        // nothing.
        write(h, "NEW");
        c.change();
        EXPECT_EQ(close(h), 0x20) << "sharing violation";
        EXPECT_EQ(hostContent("prog"), c.after);
        EXPECT_EQ(entries(), 1u) << "the copy is gone";
    }
}

}  // namespace
}  // namespace pc::dos::test
