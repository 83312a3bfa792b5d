// Owner files: opened only when they are the user's own, renamed over one another in one
// step; the directory that keeps them is checked and held by one PC at a time.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "dos_files_fixture.h"
#include "pc/dos/owner_files.h"

namespace pc::dos::test {
namespace {

constexpr uint16_t kOwnerAttr = ownerfile::kAttributeBit;
constexpr uint8_t kOwnerRead = ownerfile::kOpenModeBit;
constexpr uid_t kOtherUser = 65534;

class OwnerFileTest : public DosFilesTest {
public:
    using DosFilesTest::host;

protected:
    ino_t inode(const std::string& rel) const {
        struct stat st {};
        ::lstat(host(rel).c_str(), &st);
        return st.st_ino;
    }
    // Function 56h, with bit 15 of CX for owner files.
    uint16_t rename(const std::string& from, const std::string& to, bool owner) {
        m.mem().writeString(Far(0x200, kBuf), to);
        m.mem().writeString(Far(0x100, kBuf), from);
        Regs q = ahRegs(0x56);
        q.ds = kBuf;
        q.d = 0x100;
        q.es = kBuf;
        q.di = 0x200;
        q.c = owner ? kOwnerAttr : 0;
        return err(dos(q));
    }
};

struct NotOurs {
    const char* name;
    void (*make)(OwnerFileTest&, const std::string& path);
    bool needsRoot;
    bool ownedByUser;  // a create over it replaces it (truncated, made owner-only)
};

const NotOurs kNotOurs[] = {
    {"readable by others", [](OwnerFileTest&, const std::string& p) { chmod(p.c_str(), 0644); }, false, true},
    {"writable by the group", [](OwnerFileTest&, const std::string& p) { chmod(p.c_str(), 0620); }, false, true},
    {"a second name (hard link)",
     [](OwnerFileTest& t, const std::string& p) { ::link(p.c_str(), t.host("other").c_str()); }, false, false},
    {"another user's", [](OwnerFileTest&, const std::string& p) { (void)!chown(p.c_str(), kOtherUser, kOtherUser); },
     true, false},
};

class OwnerFileNotOursTest : public OwnerFileTest, public ::testing::WithParamInterface<NotOurs> {};

// A file that is not the user's own is not opened as an owner file, nor truncated by an
// owner create unless the user owns it alone; opened the ordinary way it still is.
TEST_P(OwnerFileNotOursTest, IsNeitherOpenedNorTruncated) {
    const NotOurs& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "making another user's file needs the superuser";
    hostFile("swap", "foreign bytes");
    chmod(host("swap").c_str(), 0600);
    c.make(*this, host("swap"));
    EXPECT_EQ(err(withPath(0x3D, "D:\\SWAP", kOwnerRead)), 5) << c.name;
    EXPECT_EQ(err(withPath(0x3D, "D:\\SWAP", 2 | kOwnerRead)), 5) << c.name;
    Regs plain = withPath(0x3D, "D:\\SWAP", 0);
    ASSERT_FALSE(plain.cf()) << c.name;
    close(plain.ax());
    if (c.ownedByUser) return;
    EXPECT_EQ(err(withPath(0x3C, "D:\\SWAP", 0, kOwnerAttr)), 5) << c.name;
    EXPECT_EQ(hostContent("swap"), "foreign bytes") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnerFileNotOursTest, ::testing::ValuesIn(kNotOurs),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(OwnerFileTest, TheUsersOwnFileOpensAndACreateOverItMakesItPrivate) {
    hostFile("swap", "old");
    chmod(host("swap").c_str(), 0644);
    uint16_t h = create("D:\\SWAP", kOwnerAttr);  // created over: truncated, made owner-only
    write(h, "new");
    close(h);
    struct stat st {};
    ::stat(host("swap").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    h = open("D:\\SWAP", kOwnerRead);
    EXPECT_EQ(read(h, 10), "new");
    close(h);
}

// The owner rename replaces an existing file of the user's in one step (the name is never
// missing); the plain rename still refuses an existing name.
TEST_F(OwnerFileTest, TheOwnerRenameReplacesTheUsersFileInOneStep) {
    close(create("D:\\ONE", kOwnerAttr | 0x06));
    uint16_t h = create("D:\\TWO", kOwnerAttr | 0x06);
    write(h, "image");
    close(h);
    ino_t two = inode("two");
    EXPECT_EQ(rename("D:\\TWO", "D:\\ONE", false), 2) << "hidden: not found by the plain rename";
    EXPECT_EQ(rename("D:\\TWO", "D:\\ONE", true), 0);
    EXPECT_FALSE(hostExists("two"));
    EXPECT_EQ(inode("one"), two);
    EXPECT_EQ(hostContent("one"), "image");
    Regs a = withPath(0x43, "D:\\ONE", 0);
    EXPECT_EQ(a.cx() & 0x06, 0x06) << "the file keeps its own attributes";
}

TEST_F(OwnerFileTest, TheOwnerRenameRefusesALinkOrAnotherUsersFileAtEitherName) {
    hostFile("victim", "the user's own file");
    close(create("D:\\TWO", kOwnerAttr));
    std::filesystem::create_symlink(host("victim"), host("one"));
    EXPECT_EQ(rename("D:\\TWO", "D:\\ONE", true), 3);
    EXPECT_TRUE(std::filesystem::is_symlink(host("one")));
    std::filesystem::remove(host("one"));
    hostFile("one", "theirs");
    chmod(host("one").c_str(), 0666);
    if (geteuid() == 0) {
        (void)!chown(host("one").c_str(), kOtherUser, kOtherUser);
        EXPECT_EQ(rename("D:\\TWO", "D:\\ONE", true), 5);
        EXPECT_EQ(hostContent("one"), "theirs");
    }
    std::filesystem::remove(host("one"));
    std::filesystem::create_symlink(host("victim"), host("three"));
    EXPECT_EQ(rename("D:\\THREE", "D:\\ONE", true), 3) << "a link as the file moved";
    EXPECT_EQ(hostContent("victim"), "the user's own file");
}

struct DirectoryCase {
    const char* name;
    mode_t mode;
    bool otherOwner;
    ownerfile::Refusal expected;
};

const DirectoryCase kDirectories[] = {
    {"private", 0700, false, ownerfile::Refusal::None},
    {"readable by all", 0755, false, ownerfile::Refusal::None},
    {"group-writable", 0770, false, ownerfile::Refusal::SharedDirectory},
    {"writable by all", 0777, false, ownerfile::Refusal::SharedDirectory},
    {"writable by all, sticky", 01777, false, ownerfile::Refusal::SharedDirectory},
    {"another user's", 0755, true, ownerfile::Refusal::ForeignDirectory},
};

class OwnerDirectoryTest : public OwnerFileTest, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(OwnerDirectoryTest, OnlyADirectoryOnlyTheUserMayWriteIsHeld) {
    const DirectoryCase& c = GetParam();
    if (c.otherOwner && geteuid() != 0) GTEST_SKIP() << "making another user's directory needs the superuser";
    std::filesystem::create_directory(host("swap"));
    chmod(host("swap").c_str(), c.mode);
    if (c.otherOwner) (void)!chown(host("swap").c_str(), kOtherUser, kOtherUser);
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\SWAP\\MORSWAP1.$$$"), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, OwnerDirectoryTest, ::testing::ValuesIn(kDirectories),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(OwnerFileTest, AHoldRefusesWhatStandsAtTheNameWhenItIsNotTheUsers) {
    hostFile("victim", "x");
    std::filesystem::create_symlink(host("victim"), host("swap1"));
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\SWAP1"), ownerfile::Refusal::ForeignFile);
    std::filesystem::create_directory(host("swap2"));
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\SWAP2"), ownerfile::Refusal::ForeignFile);
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\NODIR\\SWAP1"), ownerfile::Refusal::Unreachable);
    hostFile("swap3", "ours");
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\SWAP3"), ownerfile::Refusal::None);
}

// One PC at a time holds a directory; a second is refused while the first lives, and takes
// it over once the first let go or is gone, here or in another process.
TEST_F(OwnerFileTest, ADirectoryIsHeldByOnePcAtATime) {
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::None);
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::None) << "again, the same PC";
    {
        Machine second;
        boot(second, settings());
        EXPECT_EQ(ownerfile::holdDirectory(second, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::InUse);
        EXPECT_EQ(ownerfile::holdDirectory(second, "D:\\.\\OTHER"), ownerfile::Refusal::InUse) << "any name in it";
        ownerfile::releaseDirectory(m, "D:\\MORSWAP1.$$$");
        EXPECT_EQ(ownerfile::holdDirectory(second, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::None);
        EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::InUse);
    }
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::None) << "the holder ended";
    ownerfile::releaseDirectory(m, "D:\\MORSWAP1.$$$");

    // A PC of another process that holds the directory and dies without letting go.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
        char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::InUse) << "its process lives";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ownerfile::holdDirectory(m, "D:\\MORSWAP1.$$$"), ownerfile::Refusal::None) << "taken over";
}

}  // namespace
}  // namespace pc::dos::test
