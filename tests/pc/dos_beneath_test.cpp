// Host paths opened beneath a drive's root, by the kernel's lookup and by the component walk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pc/dos/beneath.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;

// The parameter picks the lookup: false lets the kernel resolve the path, true forces the walk
// component by component. Both must give the same results.
class BeneathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        walkWithoutOpenat2(GetParam());
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/beneath-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        root = base + "/root";
        fs::create_directories(root + "/a/b");
        fs::create_directories(base + "/out");
        std::ofstream(root + "/a/b/in.txt") << "inside";
        std::ofstream(base + "/out/secret.txt") << "secret";
    }
    void TearDown() override {
        // The switch lives outside the fixture, so it is put back for whatever runs next in this
        // process.
        walkWithoutOpenat2(false);
        fs::remove_all(base);
    }
    // The target is stored as given. A relative one is resolved from the directory that holds the
    // link, not from root.
    void link(const std::string& target, const std::string& at) {
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + at).c_str()), 0) << at;
    }
    // The content read through openBeneath, or "errno N".
    std::string readThrough(const std::string& rel) {
        int fd = openBeneath(root, root + "/" + rel, O_RDONLY);
        if (fd < 0) return "errno " + std::to_string(errno);
        char buf[32];
        ssize_t n = read(fd, buf, sizeof buf);
        close(fd);
        // A failed read returns -1, which as a size_t would be a huge length; it becomes an empty
        // string here.
        return std::string(buf, size_t(std::max<ssize_t>(n, 0)));
    }
    std::string base, root;
};

TEST_P(BeneathTest, SymlinksAreFollowedOnlyWhileTheyStayInside) {
    link("a/b/in.txt", "rel.txt");
    // Absolute targets are judged by where they lead: this one points under root and must open,
    // while absesc.txt points outside and must give EXDEV.
    link(root + "/a/b/in.txt", "abs.txt");
    link("../b/in.txt", "a/up.txt");
    link("b", "a/sub");
    link(root + "/a", "absdir");
    link("../out/secret.txt", "esc.txt");
    link(base + "/out/secret.txt", "absesc.txt");
    link(base + "/out", "outdir");
    // From a, the first .. is root and the second is base, so the path leaves root halfway
    // although it starts inside.
    link("a/../../out/secret.txt", "dotdot.txt");
    link("loop1", "loop2");
    link("loop2", "loop1");
    link("nothing", "dangling.txt");
    const std::string exdev = "errno " + std::to_string(EXDEV);
    struct Case {
        const char* rel;
        std::string expect;
    } cases[] = {
        {"a/b/in.txt", "inside"},
        {"rel.txt", "inside"},
        {"abs.txt", "inside"},
        {"a/up.txt", "errno " + std::to_string(ENOENT)},  // a/../b/in.txt: there is no b beside a
        {"a/sub/in.txt", "inside"},
        {"absdir/b/in.txt", "inside"},
        {"a/b/../../a/b/in.txt", "inside"},
        {"esc.txt", exdev},
        {"absesc.txt", exdev},
        {"outdir/secret.txt", exdev},
        {"dotdot.txt", exdev},
        {"../out/secret.txt", exdev},
        {"loop1", "errno " + std::to_string(ELOOP)},
        {"dangling.txt", "errno " + std::to_string(ENOENT)},
    };
    for (const Case& c : cases) EXPECT_EQ(readThrough(c.rel), c.expect) << c.rel;

    ParentDir p = openParentBeneath(root, root + "/outdir/secret.txt");
    EXPECT_FALSE(p.ok()) << "the parent of a name is opened beneath the root too";
    ParentDir q = openParentBeneath(root, root + "/absdir/b/in.txt");
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q.name, "in.txt");
    // O_EXCL makes the open fail if the name exists, so success means the file was created by this
    // call.
    int fd = openBeneath(root, root + "/a/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(fs::exists(root + "/a/new.txt"));
}

TEST_P(BeneathTest, ARaceOfDirectoryAndSymlinkNeverReachesOutside) {
    // Both directories hold a secret.txt, so either path finds a file at any moment and only the
    // content tells which side was reached.
    std::ofstream(root + "/a/secret.txt") << "inside";
    link(base + "/out", "swap");
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps the two names in one step, so neither is ever missing. A lookup that
    // checks a name and then opens it by path again could be caught between the two.
    std::thread flipper([&] {
        while (!stop) renameat2(AT_FDCWD, (root + "/a").c_str(), AT_FDCWD, (root + "/swap").c_str(), RENAME_EXCHANGE);
    });
    int outside = 0, inside = 0;
    for (int i = 0; i < 10000; ++i) {
        std::string got = readThrough(i % 2 ? "a/secret.txt" : "swap/secret.txt");
        if (got == "secret") ++outside;
        if (got == "inside") ++inside;
    }
    stop = true;
    // The thread uses root, so it must have ended before the fixture removes the directory.
    flipper.join();
    EXPECT_EQ(outside, 0);
    // Without this the test would also pass if every open failed.
    EXPECT_GT(inside, 0);
}

INSTANTIATE_TEST_SUITE_P(Dos, BeneathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "KernelLookup"; });

}  // namespace
}  // namespace pc::dos
