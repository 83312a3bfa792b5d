// The directory list and disk classes over temporary directories mapped as drives.
#include "toolkit/dir_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/blocks.h"
#include "dos_fixture.h"
#include "key_script.h"
#include "toolkit/disk_class.h"

namespace toolkit::test {
namespace {

struct Reported {
    uint16_t code;
    std::string message;
};
// Global because recordError is a plain function with no access to the fixture; SetUp empties it
// before each test.
std::vector<Reported> g_errors;
void recordError(pc::Machine&, CommandWindow*, uint16_t code, std::string_view message) {
    g_errors.push_back({code, std::string(message)});
}

ColorSet dirColors() {
    // Starts from the configured directory colours and fixes three pairs, so that checks such as
    // 0x3E for the cursor do not depend on the configuration.
    ColorSet c = config::colorRecord().Directory;
    c[pair::Text] = {0x70, 0x07};
    c[pair::Selected] = {0x3E, 0x70};
    c[pair::Header] = {0x3F, 0x70};
    return c;
}

class DirListTest : public DosTest {
protected:
    void prepare() override {
        for (const char* d : {"floppy-a", "floppy-b", "disk-d"}) std::filesystem::create_directories(root + "-" + d);
        // The index is the drive letter counted from A, and the second value its diskette type,
        // with -1 for a fixed disk. The directories stand beside root, not in it, which is why
        // TearDown removes them itself, and they stay empty for the cases without matching files.
        settings.drives[0] = {root + "-floppy-a", 3};
        settings.drives[1] = {root + "-floppy-b", 0};
        settings.drives[3] = {root + "-disk-d", -1};
        writeFile("README.TXT", std::string(1234, 'r'));
        writeFile("zeta.c", std::string(10, 'z'));
        writeFile("alpha.doc", std::string());
        makeDir("SUB/DEEP");
        makeDir("BETA");
        writeFile("SUB/inner.txt", std::string(77, 'i'));
    }
    void SetUp() override {
        DosTest::SetUp();
        g_errors.clear();
        const config::BlockInfo& b = config::block(config::BlockId::PickKeys);
        cp = CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl);
        ASSERT_NE(cp, nullptr);
        cp->setErrorProc(recordError);
        list = make<DirList>(m);
        ASSERT_NE(list, nullptr);
        // The program's window: frame over columns 10-70 and rows 5-22.
        ASSERT_EQ(list->create(m, Rect{6, 11, 21, 69}, dirColors(), wopt::Framed | wopt::Clear, cp, 0, 0,
                               dlopt::Default | dlopt::Drives | dlopt::AllDirs | dlopt::FullMask),
                  err::None);
        list->setHeader(hpos::BottomCentre, " <ENTER> to Retrieve, <Esc> to Quit ");
        list->setShadow(true);
    }
    void TearDown() override {
        DosTest::TearDown();
        std::error_code ec;
        for (const char* d : {"floppy-a", "floppy-b", "disk-d"}) std::filesystem::remove_all(root + "-" + d, ec);
    }
    // The 22 characters of entry `index` as the list shows it (two columns of 24 cells).
    std::string cell(int index) {
        // Two entries share a row, and rows scrolled off the top are subtracted. Entry 4 with
        // first() at 1: row 6 + 3 / 2 - 0 = 7, column 11 + 1 + 24 = 36, where the extra 1 skips
        // the blank before an entry.
        int row = 6 + (index - 1) / 2 - (list->first() - 1) / 2;
        int col = 11 + 1 + ((index - 1) % 2) * 24;
        return text(row, col, col + 21);
    }
    std::vector<std::string> names() {
        std::vector<std::string> v;
        for (int i = 1; i <= list->entryCount(); ++i) v.push_back(list->entry(i).name.str());
        return v;
    }
    CommandProcessor* cp = nullptr;
    DirList* list = nullptr;
};

TEST_F(DirListTest, ListsDrivesFirstThenNamesAndWalksIntoDirectories) {
    ASSERT_EQ(list->setMask(m, ""), err::None);
    EXPECT_EQ(list->directory(), "C:\\");
    EXPECT_EQ(list->pattern(), "*.*");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"A:", "B:", "D:", "ALPHA.DOC", "BETA", "README.TXT", "SUB", "ZETA.C"}));
    EXPECT_GT(list->capacity(), 1000);

    // Callbacks queued in the script run in turn with the key presses while process is reading
    // input, so the screen can be checked with the list still open.
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(text(5, 36, 43), " C:\\*.* ");
        EXPECT_EQ(text(22, 22, 57), " <ENTER> to Retrieve, <Esc> to Quit ");
        EXPECT_EQ(cell(1), "[A:]                  ");
        EXPECT_EQ(cell(3), "[D:]                  ");
        EXPECT_EQ(cell(4), "alpha.doc            0");
        EXPECT_EQ(cell(5), "beta             <dir>");
        EXPECT_EQ(cell(6), "readme.txt        1234");
        EXPECT_EQ(cell(8), "zeta.c              10");
        EXPECT_EQ(attrAt(7, 36), 0x3E) << "the cursor starts on the first file";
        EXPECT_EQ(attrAt(7, 35), 0x70) << "the blank before the entry";
        EXPECT_EQ(attrAt(6, 12), 0x70);
        EXPECT_EQ(list->current(), 4);
    });
    // With two entries to a row, Down goes from 4 to 6 and Right to 7. Enter on a directory reads
    // it and stays in the same call of process, while Enter on a file ends the call with Select.
    keys::press(m, keys::Down);   // readme.txt
    keys::press(m, keys::Right);  // sub
    keys::press(m, keys::Enter);
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(list->directory(), "C:\\SUB\\");
        EXPECT_EQ(names(), (std::vector<std::string>{"A:", "B:", "D:", "..", "DEEP", "INNER.TXT"}));
        EXPECT_EQ(text(5, 34, 45), " C:\\SUB\\*.* ");
        EXPECT_EQ(cell(4), "..               <dir>");
        EXPECT_EQ(cell(6), "inner.txt           77");
        EXPECT_EQ(list->current(), 6);
    });
    keys::press(m, keys::Enter);
    EXPECT_EQ(list->process(m), cmd::Select);
    EXPECT_EQ(list->path(), "C:\\SUB\\INNER.TXT");

    keys::press(m, keys::Up);  // ".." leads to the parent
    keys::press(m, keys::Enter);
    m.script().call([&](pc::Machine&) {
        EXPECT_EQ(list->directory(), "C:\\");
        EXPECT_EQ(list->entryCount(), 8);
    });
    keys::press(m, keys::Home);  // the drive A: lists its current directory
    keys::press(m, keys::Enter);
    EXPECT_EQ(list->process(m), cmd::Error) << "an empty diskette has no matching files";
    EXPECT_EQ(list->directory(), "A:\\");
    // A callback left in the queue would mean checks that never ran, so the script has to be
    // empty.
    EXPECT_TRUE(m.script().empty());
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].code, err::DirNoMatch);
    EXPECT_EQ(g_errors[0].message, "No matching files");
    EXPECT_EQ(list->lastError(), err::DirNoMatch);
}

TEST_F(DirListTest, MasksNameDirectoriesPatternsAndRelativePaths) {
    struct M {
        const char* mask;
        const char* dir;
        const char* pattern;
        std::vector<std::string> names;  // after the drives
    };
    // A mask that names a directory gets the pattern *.*, and blanks around a mask are dropped. A
    // pattern filters files while directories stay listed. Relative masks start from the current
    // directory C:\, not from the directory listed last: *.txt right after sub still gives C:\.
    const M cases[] = {
        {"sub", "C:\\SUB\\", "*.*", {"..", "DEEP", "INNER.TXT"}},
        {"*.txt", "C:\\", "*.TXT", {"BETA", "README.TXT", "SUB"}},
        {"c:\\sub\\..\\*.c", "C:\\", "*.C", {"BETA", "SUB", "ZETA.C"}},
        {"  C:\\SUB\\DEEP\\  ", "C:\\SUB\\DEEP\\", "*.*", {".."}},
        {"sub\\inner.txt", "C:\\SUB\\", "INNER.TXT", {"..", "DEEP", "INNER.TXT"}},
    };
    for (const M& c : cases) {
        SCOPED_TRACE(c.mask);
        ASSERT_EQ(list->setMask(m, c.mask), err::None);
        EXPECT_EQ(list->directory(), c.dir);
        EXPECT_EQ(list->pattern(), c.pattern);
        std::vector<std::string> n = names();
        ASSERT_GE(n.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(n.begin() + 3, n.end()), c.names);
    }
    EXPECT_TRUE(g_errors.empty());

    // The header holds at most 28 characters of the mask: its first two, "..." and its last 23.
    makeDir("SUB/DEEP/LONGNAME1/LONGNAME2");
    // This mask is 35 characters long, so it is shortened to 2 + 3 + 23 = 28; the header's text
    // has a blank on each side as well.
    ASSERT_EQ(list->setMask(m, "\\sub\\deep\\longname1\\longname2\\*.*"), err::None);
    EXPECT_EQ(list->fullMask().str(), "C:\\SUB\\DEEP\\LONGNAME1\\LONGNAME2\\*.*");
    EXPECT_EQ(list->header(hpos::TopCentre), " C:...LONGNAME1\\LONGNAME2\\*.* ");
    // Without FullMask the header shows the pattern alone.
    list->setDirOptions(uint16_t(list->dirOptions() & ~dlopt::FullMask));
    ASSERT_EQ(list->setMask(m, "*.txt"), err::None);
    EXPECT_EQ(list->header(hpos::TopCentre), " *.TXT ");
}

TEST_F(DirListTest, ErrorsAreReportedWithTheirMessagesAndEndTheList) {
    // A critical-error handler that fails the call, as the resident kernel's does.
    const pc::Far handler(0x0000, 0x8F00);
    // Returning 3 in AL from interrupt 24h tells DOS to fail the call, so the drive without its
    // directory gives an error code.
    m.addEntry("test", handler, [](pc::Machine&, pc::Regs& r) { r.a.setL(3); });
    m.setVector(0x24, handler);
    // B: was mapped in SetUp; with its directory gone the drive counts as not ready. D: still
    // exists but is empty, which gives the no-match case.
    std::filesystem::remove_all(root + "-floppy-b");

    struct E {
        const char* mask;
        uint16_t code;
        const char* message;
    };
    const E cases[] = {
        {"Q:*.*", err::DirInvalidDrive, "Invalid drive"},
        {"C:\\NOPE\\*.*", err::DirPathNotFound, "Path not found"},
        {"D:*.XYZ", err::DirNoMatch, "No matching files"},
        {"B:\\*.*", err::DirNotReady, "Drive not ready"},
    };
    for (const E& c : cases) {
        SCOPED_TRACE(c.mask);
        g_errors.clear();
        EXPECT_EQ(list->setMask(m, c.mask), c.code);
        ASSERT_EQ(g_errors.size(), 1u);
        EXPECT_EQ(g_errors[0].code, c.code);
        EXPECT_EQ(g_errors[0].message, c.message);
        // No key is queued: after a failed mask process returns Error without waiting for input,
        // and lastError keeps the code.
        EXPECT_EQ(list->process(m), cmd::Error);
        EXPECT_EQ(list->lastError(), c.code);
    }

    // More entries than the memory holds: the list keeps those read and goes on.
    auto* small = make<DirList>(m);
    ASSERT_EQ(small->create(m, Rect{6, 11, 21, 69}, dirColors(), wopt::Framed, cp, 46 * 5, 0, dlopt::AllDirs),
              err::None);
    EXPECT_EQ(small->capacity(), 4);
    g_errors.clear();
    EXPECT_EQ(small->setMask(m, "C:\\*.*"), err::DirTooMany);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].message, "Too many files");
    EXPECT_EQ(small->entryCount(), 4);
    keys::press(m, keys::Esc);
    EXPECT_EQ(small->process(m), cmd::Quit);
}

class DiskClassTest : public DosTest {
protected:
    void prepare() override {
        for (int d = 0; d < 5; ++d) {
            std::string dir = root + "-d" + std::to_string(d);
            std::filesystem::create_directories(dir);
            // d is both the directory number and the diskette type. Index 2 would be C:, which has
            // to stay the fixed disk, so type 2 goes to index 6, G:.
            settings.drives[size_t(d == 2 ? 6 : d)] = {dir, d};  // A:, B:, G:, D:, E:
        }
        settings.drives[5] = {root, -1};                                   // F: a fixed disk
        for (size_t d = 7; d <= 10; ++d) settings.drives[d] = {root, -1};  // H: to K:
    }
    void TearDown() override {
        DosTest::TearDown();
        std::error_code ec;
        for (int d = 0; d < 5; ++d) std::filesystem::remove_all(root + "-d" + std::to_string(d), ec);
    }
};

TEST_F(DiskClassTest, DiskettesByTheirMappingFixedAndInvalidDrives) {
    struct D {
        char drive;
        DiskClass expected;
    };
    const D cases[] = {
        {'A', DiskClass::Diskette360},  {'B', DiskClass::Diskette720},   {'G', DiskClass::Diskette1200},
        {'D', DiskClass::Diskette1440}, {'E', DiskClass::OtherDiskette}, {'C', DiskClass::Fixed},
        {'F', DiskClass::Fixed},        {'Z', DiskClass::Invalid},
    };
    for (const D& c : cases) {
        SCOPED_TRACE(std::string(1, c.drive));
        // Drive numbers count from 1 for A:, so 0 is free to mean the current drive. Z: has no
        // mapping and is Invalid.
        EXPECT_EQ(diskClass(m, uint8_t(c.drive - 'A' + 1)), c.expected);
    }
    EXPECT_EQ(diskClass(m, 0), DiskClass::Fixed) << "0 is the current drive, C:";
}

TEST_F(DiskClassTest, SubstitutedRemoteRamAndUnansweredDrivesAsDosReportsThem) {
    // A hook in front of DOS answers for H: to K: as SUBST, a network redirector, a RAM disk
    // driver and an old driver without IOCTL would.
    static pc::Far dosVector;
    // Read before the hook is installed, as the hook passes calls on through it. It is static so
    // that the capture-free callback can use it.
    dosVector = m.vector(0x21);
    const pc::Far hook(0x0000, 0x8F00);
    m.addEntry("test", hook, [](pc::Machine& mm, pc::Regs& r) {
        const uint8_t drive = r.bl();
        auto answer = [&](uint16_t reg, bool carry, bool intoDx) {
            (intoDx ? r.d : r.a) = reg;
            r.setCf(carry);
        };
        // Function 4409h answers in DX, where bit 15 marks a substituted drive and bit 12 a remote
        // one. H: is drive 8 and I: drive 9.
        if (r.ax() == 0x4409 && drive == 8) return answer(0x8000, false, true);   // substituted
        if (r.ax() == 0x4409 && drive == 9) return answer(0x1000, false, true);   // remote
        // The carry flag with error 1, invalid function, is how a driver without this call
        // answers; K: is then Unrecognised.
        if (r.ax() == 0x4408 && drive == 11) return answer(0x0001, true, false);  // not supported
        const bool ram = r.ax() == 0x440D && drive == 10;
        const pc::Far params(r.dx(), r.ds);
        // DOS fills the parameter block first and the FAT count for J: is changed afterwards;
        // written earlier, it would be overwritten. The block's address was taken before the call
        // because the registers may change in it.
        mm.callFar(dosVector, r);
        if (ram && !r.cf()) mm.mem().write8(params + 12, 1);  // one FAT
    });
    m.setVector(0x21, hook);
    struct D {
        char drive;
        DiskClass expected;
    };
    for (D c : {D{'H', DiskClass::Substituted}, D{'I', DiskClass::Unrecognised}, D{'J', DiskClass::Ram},
                D{'K', DiskClass::Unrecognised}, D{'F', DiskClass::Fixed}}) {
        SCOPED_TRACE(std::string(1, c.drive));
        EXPECT_EQ(diskClass(m, uint8_t(c.drive - 'A' + 1)), c.expected);
    }
    m.setVector(0x21, dosVector);
}

}  // namespace
}  // namespace toolkit::test
