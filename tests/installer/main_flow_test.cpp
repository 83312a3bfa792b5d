// MORINST started through EXEC: finding MORVA.EXE and its blocks, every failure of the
// console phase, the main menu and saving with the date rule.
#include <gtest/gtest.h>

#include "installer/locate.h"
#include "installer_fixture.h"

namespace installer::test {
namespace {

using config::BlockId;

// Adds nothing to the shared installer fixture; it only gives these tests a suite name of their
// own.
class MainFlowTest : public InstallerTest {};

TEST_F(MainFlowTest, ConsoleFailuresEndWithExitCodeOneAndLeaveTheFileAsItWas) {
    std::vector<uint8_t> good = standardImage();
    std::vector<uint8_t> noCalcIdent = good;
    // dataOffset points just past the identification string, so the byte before it is the string's
    // last character. Changing that one byte makes the search fail while the block's data stays
    // intact.
    auto calc = config::locate(good, BlockId::CalculatorKeys);
    noCalcIdent[calc.dataOffset - 1] = 'X';  // "mvcalc keyX"
    auto colors = config::locate(good, BlockId::Colors);
    // The cut falls 100 bytes into the Colors data, so its identification string is still found
    // and it is the read that comes up short.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(colors.dataOffset + 100));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"missing", [] {}, "MORVA.EXE not found"},
        {"read-only",
         [&] {
             writeExe(good);
             chmod(exePath().c_str(), 0444);
         },
         "Unable to open D:\\MORVA.EXE"},
        {"no identification", [&] { writeExe(noCalcIdent); }, "ID string (mvcalc keys) not found"},
        {"truncated in a block", [&] { writeExe(truncated); }, "Error reading from D:\\MORVA.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "missing" case needs an empty place, and the read-only copy could not simply be
        // written over by the next case. Removing it works because that depends on the directory's
        // permissions, not on the file's.
        std::filesystem::remove(exePath());
        c.arrange();
        std::vector<uint8_t> before = readExe();
        // The time is set after the file is written, because writing stamps it anew. Without a
        // file the stamp stays 0 and the time check below is skipped.
        time_t stamp = std::filesystem::exists(exePath()) ? setExeTime(2021, 5, 6, 7, 8, 10) : 0;
        EXPECT_EQ(run(), 1);
        EXPECT_TRUE(screenHas("Locating MORVA.EXE...")) << dump();
        EXPECT_TRUE(screenHas(c.expected)) << dump();
        EXPECT_EQ(readExe(), before);
        if (stamp) { EXPECT_EQ(exeTime(), stamp); }
    }
}

TEST_F(MainFlowTest, AReadOnlyDirectoryCannotBeOpened) {
    writeExe(standardImage());
    // Just the write bits go: the directory can still be searched and the file keeps its own
    // permissions, so the failure to open comes from the directory alone.
    std::filesystem::permissions(root,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(screenHas("Unable to open D:\\MORVA.EXE")) << dump();
}

TEST_F(MainFlowTest, IdentificationStringsAreFoundWhereverTheyLie) {
    const size_t ident = config::block(BlockId::Config).ident.size();
    struct Case {
        const char* name;
        size_t size;
        size_t configAt;
    };
    // The last window of a 20000-byte file starts at 15904; the one before at 11825.
    const Case cases[] = {
        {"file under one window", 1800, 10},
        {"across the last window's start", 20000, 15904 - ident / 2},
        {"across an earlier boundary", 20000, 11825 + 4096 - 10 - 1},
        {"at the start of the file", 20000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> at = {c.configAt};
        // Places the other five blocks clear of Config. With Config at 0 in a 20000-byte file they
        // start at 2000; with Config at 15910 they start at 16210. The 1800-byte case overrides
        // this with 300 to stay compact.
        size_t pos = c.configAt < 2000 && c.size > 2000 ? 2000 : c.configAt + 300;
        if (c.size == 1800) pos = 300;
        // Slot 0 of the position list already holds Config, so the loop starts at 1. The extra
        // byte keeps neighbouring blocks from touching.
        for (int i = 1; i < 6; ++i) {
            at.push_back(pos);
            pos += config::block(config::kInstallOrder[i]).ident.size() +
                   config::block(config::kInstallOrder[i]).data.size() + 1;
        }
        // The listed size is a minimum; the image grows if the blocks would run past it.
        size_t size = std::max(c.size, pos + 1);
        std::vector<uint8_t> image = exeImage(size, at);
        // The record patched at its place: a hotkey prompt that differs from the defaults.
        image[c.configAt + ident + 3] = 'X';
        writeExe(image);
        // Quit right away: the record's text shows in the options screen.
        openItem(7);
        // These calls only queue steps. run() plays them in order, and the check inside then()
        // looks at the screen at that point of the script.
        press(keys::Down);
        then([&] { EXPECT_TRUE(screenHas("Xlt+Tab")) << dump(); });
        press(keys::Esc);
        quit();
        EXPECT_EQ(run(), 0) << dump();
    }
}

TEST_F(MainFlowTest, PathEntriesAreSplitOnSemicolonsWithEmptyOnesSkipped) {
    // A backslash is added unless the entry already ends in one or in a colon: "E:" stays bare, so
    // a name appended to it means the current directory of that drive.
    EXPECT_EQ(pathDirectories("C:\\BIN;;D:\\TOOLS\\;E:"), (std::vector<std::string>{"C:\\BIN\\", "D:\\TOOLS\\", "E:"}));
    EXPECT_TRUE(pathDirectories("").empty());
}

TEST_F(MainFlowTest, MorvaIsFoundInMorinstsOwnDirectory) {
    std::filesystem::create_directory(root + "/bin");
    std::filesystem::create_directory(root + "/work");
    std::vector<uint8_t> image = standardImage();
    std::ofstream(root + "/bin/morva", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    chmod((root + "/bin/morva").c_str(), 0755);
    test_programs::writeFile(root + "/bin/morinst", test_programs::programFile(test_programs::kMorinstId));
    // INT 21h AH=3Bh changes the current directory to the path at DS:DX. Far takes the offset
    // first, so the string lies at 9000:0000. D:\WORK holds no MORVA, which leaves the installer's
    // own directory to find it in.
    pc::Regs r = pc::ahRegs(0x3B);
    m.mem().writeString(pc::Far(0, 0x9000), "D:\\WORK");
    r.ds = 0x9000;
    r.d = 0;
    m.interrupt(0x21, r);
    then([&] {
        EXPECT_TRUE(screenHas("Edit key assignments for calculator")) << dump();
        // The text is 25 characters long, and (80 - 25) / 2 rounds down to column 27.
        EXPECT_EQ(text(3).find("Patching D:\\BIN\\MORVA.EXE"), 27u) << "the file it patches, centred\n" << dump();
    });
    quit();
    EXPECT_EQ(run("D:\\BIN\\MORINST.EXE"), 0) << dump();
}

TEST_F(MainFlowTest, QuittingUnchangedAsksNothingAndLeavesTheFileAlone) {
    writeExe(standardImage());
    std::vector<uint8_t> before = readExe();
    time_t stamp = setExeTime(2020, 3, 4, 13, 37, 42);
    press(keys::Esc);  // Esc in the main menu does not leave
    then([&] { EXPECT_TRUE(screenHas("Calculator")) << dump(); });
    quit();  // no question: a key asked for would find the script empty
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(readExe(), before);
    EXPECT_EQ(exeTime(), stamp);
}

// Changes the tab size to 9 in the options screen.
void changeTabSize(InstallerTest& t) {
    t.openItem(7);
    // Thirteen steps down reach the tab size. Enter accepts the digit and Esc goes back to the
    // main menu, where the caller's quit() has to start.
    t.press(keys::Down, 13);
    t.type("9");
    t.press(keys::Enter);
    t.press(keys::Esc);
}

TEST_F(MainFlowTest, SavingOnALaterDayTakesTodayAndKeepsTheTimeOfDay) {
    writeExe(standardImage());
    std::vector<uint8_t> before = readExe();
    // An old date makes the change to today visible. The seconds are even because DOS file times
    // count in steps of two; an odd value could not survive the save.
    setExeTime(2020, 3, 4, 13, 37, 42);
    changeTabSize(*this);
    quit();
    then([&] { EXPECT_NE(bottom().find("Save changes to disk? [Y]"), std::string::npos) << bottom(); });
    type("y");
    EXPECT_EQ(run(), 0);
    std::vector<uint8_t> after = readExe();
    ASSERT_EQ(after.size(), before.size());
    // TabSize is one byte, so this is the single offset where the saved file may differ from the
    // old one.
    size_t tab = config::locate(before, BlockId::Config).dataOffset + offsetof(config::ConfigRecord, TabSize);
    for (size_t i = 0; i < after.size(); ++i)
        if (i != tab) { ASSERT_EQ(after[i], before[i]) << "byte " << i; }
    EXPECT_EQ(after[tab], 9);
    time_t now = time(nullptr), stamp = exeTime();
    struct tm today {
    }, saved{};
    localtime_r(&now, &today);
    localtime_r(&stamp, &saved);
    // Year and day of the year together fix the date, which must be today's; the three checks
    // after them still expect the old 13:37:42.
    EXPECT_EQ(saved.tm_year, today.tm_year);
    EXPECT_EQ(saved.tm_yday, today.tm_yday);
    EXPECT_EQ(saved.tm_hour, 13);
    EXPECT_EQ(saved.tm_min, 37);
    EXPECT_EQ(saved.tm_sec, 42);
}

TEST_F(MainFlowTest, AnArrowAtTheSaveQuestionChangesNothingAndNStillAnswersNo) {
    writeExe(standardImage());
    std::vector<uint8_t> before = readExe();
    time_t stamp = setExeTime(2020, 3, 4, 13, 37, 42);
    changeTabSize(*this);
    quit();
    press(keys::Down);
    // The question must still be standing after the arrow, so the "n" that follows answers it and
    // does not land in the menu.
    then([&] { EXPECT_NE(bottom().find("Save changes to disk? [Y]"), std::string::npos) << bottom(); });
    type("n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(readExe(), before);
    EXPECT_EQ(exeTime(), stamp);
}

}  // namespace
}  // namespace installer::test
