// Find first / find next, attributes, directories and free space.
#include <sys/stat.h>

#include "dos_files_fixture.h"
#include "pc/dos/dos_names.h"
#include "pc/dos/dos_time.h"
#include "pc/dos/file_system.h"
#include "pc/dos/find_ops.h"

namespace pc::dos::test {
namespace {

// Runs the DOS search, attribute, directory and free-space calls against a small tree of host
// files and checks the registers and data blocks they leave. The setup creates that tree through
// the host and then marks two files through DOS, and the expected name lists below depend on
// exactly those entries. The search helper issues a find first and repeats find next until carry
// is set; the only link between those calls is the data block at the current DTA. Other tests call
// the directory listing function directly and compare it with the same tree.
class DosFindTest : public DosFilesTest {
protected:
    // The base setup has to run first: it creates the temporary root that hostFile() writes into
    // and boots the machine that answers the attribute calls.
    void SetUp() override {
        DosFilesTest::SetUp();
        hostFile("a.txt", "aaaa");
        hostFile("b.doc", "bb");
        hostFile("hid.txt");
        hostFile("sys.bin");
        hostFile(".profile");
        hostFile("sub/inner.txt");
        hostFile("noext");
        // Function 43h with AL=1 replaces the whole attribute set, so this file ends up as 0x02
        // alone, without the archive bit 0x20 that the untouched A.TXT reports.
        ASSERT_EQ(err(withPath(0x43, "HID.TXT", 1, 0x02)), 0);
        ASSERT_EQ(err(withPath(0x43, "SYS.BIN", 1, 0x04)), 0);
    }

    // Every name find first/next returns, in order, and the error that ended the search.
    std::vector<std::string> find(const std::string& pattern, uint16_t mask, uint16_t* end = nullptr) {
        std::vector<std::string> names;
        Regs r = withPath(0x4E, pattern, 0, mask);
        while (!r.cf()) {
            // This refers straight into guest memory, and the next call overwrites the block, so
            // the name is copied into the vector before the search goes on.
            const FindData& fd = m.mem().at<FindData>(dta());
            names.push_back(fd.name);
            // Find next gets no path or mask; it continues from the block at the DTA, which must
            // therefore stay put during the loop.
            r = dos(ahRegs(0x4F));
        }
        if (end) *end = r.ax();
        return names;
    }
    using Names = std::vector<std::string>;
};

// Plain files match under any of these masks without the volume bit, while hidden (0x02), system
// (0x04) and directory (0x10) entries need their own bit: 0x16 is all three and yields all seven
// entries. An exact name gets no exception, so HID.TXT with mask 0 finds nothing. A lone "*" has
// no extension part and matches only NOEXT and SUB. A search that runs dry ends with 0x12, a
// missing directory with 3 and an illegal character with 2.
TEST_F(DosFindTest, MasksAndPatterns) {
    struct Case {
        const char* pattern;
        uint16_t mask;
        Names names;
        uint16_t end;
    } cases[] = {
        {"*.*", 0x00, {"A.TXT", "B.DOC", "NOEXT"}, 0x12},
        {"*.*", 0x21, {"A.TXT", "B.DOC", "NOEXT"}, 0x12},                         // read-only and archive bits ignored
        {"*.*", 0x02, {"PROFIL~1", "A.TXT", "B.DOC", "HID.TXT", "NOEXT"}, 0x12},  // host name order
        {"*.*", 0x04, {"A.TXT", "B.DOC", "NOEXT", "SYS.BIN"}, 0x12},
        {"*.*", 0x10, {"A.TXT", "B.DOC", "NOEXT", "SUB"}, 0x12},
        {"*.*", 0x16, {"PROFIL~1", "A.TXT", "B.DOC", "HID.TXT", "NOEXT", "SUB", "SYS.BIN"}, 0x12},
        {"*.TXT", 0x06, {"A.TXT", "HID.TXT"}, 0x12},
        {"*", 0x10, {"NOEXT", "SUB"}, 0x12},
        {"?.*", 0x00, {"A.TXT", "B.DOC"}, 0x12},
        {"*.XYZ", 0x3F, {}, 0x12},
        {"B.DOC", 0x00, {"B.DOC"}, 0x12},
        {"HID.TXT", 0x00, {}, 0x12},
        {"SUB\\*.*", 0x10, {".", "..", "INNER.TXT"}, 0x12},
        {"SUB\\*.*", 0x00, {"INNER.TXT"}, 0x12},
        {"NODIR\\*.*", 0x00, {}, 3},
        {"A|B.*", 0x00, {}, 2},
        {"NUL", 0x00, {"NUL"}, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " mask " << std::hex << c.mask);
        uint16_t end = 0;
        // Comparing vectors checks the order as well as the set of names.
        EXPECT_EQ(find(c.pattern, c.mask, &end), c.names);
        EXPECT_EQ(end, c.end);
    }
}

// The label is the root directory's name in upper case, cut to 11 characters. A root called
// dosfiles-ab12cd gives DOSFILES-AB, which the data block shows in 8.3 form as DOSFILES.-AB.
TEST_F(DosFindTest, VolumeLabelOnlyWithItsBit) {
    std::string label = upperAscii(std::filesystem::path(root_).filename().string()).substr(0, 11);
    Names names = find("*.*", 0x08);
    ASSERT_EQ(names.size(), 1u);
    // The helper has already made the find next that failed, so this also relies on a failed call
    // leaving the found attribute in the block.
    const FindData& fd = m.mem().at<FindData>(dta());
    EXPECT_EQ(fd.attr, 0x08);
    std::string shown = label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
    EXPECT_EQ(names[0], shown);
    EXPECT_EQ(find("SUB\\*.*", 0x08), Names{}) << "only the root has the label";
    // The read-only, archive and device bits beside the volume bit still ask for the label
    // alone, and a device name is not a label.
    for (uint16_t mask : {0x09, 0x28, 0x48, 0x69}) {
        SCOPED_TRACE(testing::Message() << "mask " << std::hex << mask);
        EXPECT_EQ(find("*.*", mask), Names{shown});
        EXPECT_EQ(find("NUL", mask), Names{});
        EXPECT_EQ(find("CON.TXT", mask), Names{});
    }
    EXPECT_EQ(find(shown, 0x08), Names{shown}) << "the label by its name";
}

// Size, attribute and time stamp come from the host file: "aaaa" gives 4 bytes, and its
// modification time is converted with stampOf() for the comparison.
TEST_F(DosFindTest, ResultFieldsOfTheDataBlock) {
    struct stat st;
    stat(host("a.txt").c_str(), &st);
    DosStamp stamp = stampOf(st.st_mtime);
    ASSERT_FALSE(withPath(0x4E, "A.TXT", 0, 0).cf());
    const FindData& fd = m.mem().at<FindData>(dta());
    EXPECT_EQ(fd.attr, 0x20);
    EXPECT_EQ(uint32_t(fd.size), 4u);
    EXPECT_EQ(uint16_t(fd.time), stamp.time);
    EXPECT_EQ(uint16_t(fd.date), stamp.date);
    // The second search writes to the same DTA, so the reference taken above now shows SUB; a
    // directory reports size 0.
    ASSERT_FALSE(withPath(0x4E, "SUB", 0, 0x10).cf());
    EXPECT_EQ(fd.attr, 0x10);
    EXPECT_EQ(uint32_t(fd.size), 0u);
    EXPECT_STREQ(fd.name, "SUB");
}

// Each search keeps its state in its own data block, so switching the DTA is enough to suspend one
// search and resume another.
TEST_F(DosFindTest, InterleavedSearchesKeepTheirOwnPlace) {
    Far first = dta(), second(0x0600, kBuf);
    ASSERT_FALSE(withPath(0x4E, "*.*", 0, 0).cf());
    const FindData& a = m.mem().at<FindData>(first);
    EXPECT_STREQ(a.name, "A.TXT");
    // Function 1Ah moves the DTA to DS:DX. The same register set is reused further down to move it
    // back, which works because dos() takes its argument by value.
    Regs r = ahRegs(0x1A);
    r.ds = second.seg;
    r.d = second.off;
    dos(r);
    ASSERT_FALSE(withPath(0x4E, "SUB\\*.*", 0, 0).cf());
    const FindData& b = m.mem().at<FindData>(second);
    EXPECT_STREQ(b.name, "INNER.TXT");
    // Mask 0 leaves out "." and "..", so INNER.TXT was the only match and this search is already
    // finished.
    EXPECT_EQ(err(dos(ahRegs(0x4F))), 0x12);
    r.ds = first.seg;
    r.d = first.off;
    dos(r);
    ASSERT_FALSE(dos(ahRegs(0x4F)).cf());
    // The first search resumes after A.TXT, unaffected by the one that ended in the other block.
    EXPECT_STREQ(a.name, "B.DOC");
    // A find data block that no search wrote: no more files, no crash.
    m.mem().fill(dta().linear(), 0xEE, 21);
    EXPECT_EQ(err(dos(ahRegs(0x4F))), 0x12);
}

// An empty path lists the current directory and a directory's name lists its contents, both as
// "*.*" with hidden and system entries included. On an error the directory, pattern and entries
// all stay empty.
TEST_F(DosFindTest, DirectoryListingForVpcDir) {
    struct Case {
        const char* path;
        Error error;
        const char* directory;
        const char* pattern;
        Names names;
    } cases[] = {
        {"", Error::None, "D:\\", "*.*", {"PROFIL~1", "A.TXT", "B.DOC", "HID.TXT", "NOEXT", "SUB", "SYS.BIN"}},
        {"sub", Error::None, "D:\\SUB", "*.*", {".", "..", "INNER.TXT"}},
        {"D:\\*.TXT", Error::None, "D:\\", "*.TXT", {"A.TXT", "HID.TXT"}},
        {"B.DOC", Error::None, "D:\\", "B.DOC", {"B.DOC"}},
        {"NONE.TXT", Error::FileNotFound, "", "", {}},
        {"NODIR\\*.*", Error::PathNotFound, "", "", {}},
        {"NUL", Error::AccessDenied, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DirectoryListing l = listDirectory(m, c.path);
        EXPECT_EQ(l.error, c.error);
        EXPECT_EQ(l.directory, c.directory);
        EXPECT_EQ(l.pattern, c.pattern);
        Names names;
        for (const ListedEntry& e : l.entries) names.push_back(e.name);
        EXPECT_EQ(names, c.names);
    }
    DirectoryListing l = listDirectory(m, "*.*");
    // The indexes below follow host name order: 0 is .profile, 1 A.TXT, 3 HID.TXT and 5 SUB. The
    // assertion stops the test before a short list could be indexed past its end.
    ASSERT_EQ(l.entries.size(), 7u);
    EXPECT_EQ(l.entries[1].size, 4u);
    EXPECT_EQ(l.entries[1].attributes, 0x20);
    EXPECT_EQ(l.entries[3].attributes, 0x02);
    EXPECT_EQ(l.entries[5].attributes, 0x10);
    EXPECT_EQ(l.entries[0].hostName, ".profile");
}

// With AL=0 function 43h returns the attributes in CX, with AL=1 it sets them. A host name with a
// leading dot reads as hidden plus archive, 0x20 + 0x02 = 0x22, by its own name and by its short
// alias alike.
TEST_F(DosFindTest, AttributesGetAndSet) {
    struct Case {
        const char* path;
        uint16_t expected;
    } cases[] = {
        {"A.TXT", 0x20},    {"HID.TXT", 0x02}, {"SYS.BIN", 0x04}, {".PROFILE", 0x22},
        {"PROFIL~1", 0x22}, {"SUB", 0x10},     {"SUB\\.", 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Regs r = withPath(0x43, c.path, 0);
        ASSERT_FALSE(r.cf()) << r.ax();
        EXPECT_EQ(r.cx(), c.expected);
    }
    ASSERT_EQ(err(withPath(0x43, "A.TXT", 1, 0x01)), 0);
    EXPECT_EQ(withPath(0x43, "A.TXT", 0).cx(), 0x01);
    struct stat st;
    stat(host("a.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only is the host's write permission";
    EXPECT_EQ(err(withPath(0x3D, "A.TXT", 2)), 5);
    // Clearing the read-only bit must work on a file that is already read-only.
    ASSERT_EQ(err(withPath(0x43, "A.TXT", 1, 0x20)), 0);
    EXPECT_EQ(withPath(0x43, "A.TXT", 0).cx(), 0x20);

    // A file cannot be given the volume (0x08) or directory (0x10) bit.
    struct Bad {
        const char* path;
        uint16_t attrs;
        uint16_t error;
    } bad[] = {{"A.TXT", 0x08, 5}, {"A.TXT", 0x10, 5}, {"NONE.TXT", 0, 2}, {"NODIR\\A.TXT", 0, 3}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.path);
        EXPECT_EQ(err(withPath(0x43, b.path, 1, b.attrs)), b.error);
    }
    // The directory bit is accepted here because SUB is a directory: 0x12 is 0x10 plus hidden.
    ASSERT_EQ(err(withPath(0x43, "SUB", 1, 0x12)), 0) << "hidden directory";
    EXPECT_EQ(withPath(0x43, "SUB", 0).cx(), 0x12);
    EXPECT_EQ(err(withPath(0x43, "A.TXT", 2)), 1);
}

// Covers make (39h), remove (3Ah), change (3Bh) and get current directory (47h). The steps build
// on each other, so their order matters.
TEST_F(DosFindTest, DirectoriesAndTheCurrentDirectory) {
    // DL=0 asks for the default drive and 4 for D: by number; 5 is E:, which is not mapped and
    // gives error 15. The text comes back without drive or leading backslash, so the root is an
    // empty string.
    auto cwd = [&](uint8_t drive) {
        Regs r = ahRegs(0x47);
        r.d = drive;
        r.ds = kBuf;
        r.si = 0x200;
        r = dos(r);
        return r.cf() ? "error " + std::to_string(r.ax()) : m.mem().readString(Far(0x200, kBuf));
    };
    EXPECT_EQ(err(withPath(0x39, "NEWDIR")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(host("newdir")));
    EXPECT_EQ(err(withPath(0x39, "newdir")), 5);
    EXPECT_EQ(err(withPath(0x39, "NODIR\\X")), 3);
    hostFile("newdir/long directory name/x.txt");
    EXPECT_EQ(err(withPath(0x3B, "NEWDIR\\LONGDI~1")), 0);
    EXPECT_EQ(cwd(0), "NEWDIR\\LONGDI~1");
    EXPECT_EQ(cwd(4), "NEWDIR\\LONGDI~1");
    EXPECT_EQ(cwd(5), "error 15");
    // The bare name opens only if relative paths start from the directory just entered.
    uint16_t h = open("X.TXT");
    close(h);
    EXPECT_EQ(err(withPath(0x3A, "\\NEWDIR\\LONGDI~1")), 0x10) << "the current directory";
    EXPECT_EQ(err(withPath(0x3A, "..")), 5) << "not empty";
    // The directory has to be left, and its file deleted on the host, before the removal further
    // down can succeed.
    EXPECT_EQ(err(withPath(0x3B, "\\")), 0);
    EXPECT_EQ(cwd(0), "");
    EXPECT_EQ(err(withPath(0x3A, "\\")), 5);
    EXPECT_EQ(err(withPath(0x3A, "NOSUCH")), 3);
    std::filesystem::remove(host("newdir/long directory name/x.txt"));
    EXPECT_EQ(err(withPath(0x3A, "NEWDIR\\LONGDI~1")), 0);
    EXPECT_FALSE(hostExists("newdir/long directory name"));
}

TEST_F(DosFindTest, FreeSpaceInDosUnits) {
    Regs r = ahRegs(0x36);
    r.d = 0;
    r = dos(r);
    ASSERT_NE(r.ax(), 0xFFFF);
    EXPECT_EQ(r.cx(), 512);
    EXPECT_GE(r.dx(), r.bx());
    // AX is sectors per cluster, BX free clusters and CX bytes per sector. The product is formed
    // in 64 bits so that it cannot wrap before the check: 64 * 65535 * 512 = 2,147,450,880 still
    // fits below 0x7FFFFFFF.
    uint64_t freeBytes = uint64_t(r.ax()) * r.bx() * r.cx();
    EXPECT_LE(freeBytes, 0x7FFFFFFFu) << "fits a signed 32-bit product";
    EXPECT_GT(freeBytes, 0u);
    // Zero would pass this test too, but the check for free bytes above rules it out.
    EXPECT_EQ(r.ax() & (r.ax() - 1), 0) << "a power of two";

    Regs byNumber = ahRegs(0x36);
    byNumber.d = 4;  // D: by number
    byNumber = dos(byNumber);
    // Free clusters are not compared, since the host's free space can change between the two
    // calls.
    EXPECT_EQ(byNumber.ax(), r.ax());
    EXPECT_EQ(byNumber.dx(), r.dx());
    r = ahRegs(0x36);
    r.d = 6;  // F: is not mapped
    EXPECT_EQ(dos(r).ax(), 0xFFFF);
}

}  // namespace
}  // namespace pc::dos::test
