/*
 * Tests of the swap files that hold a resident program's memory image, and of the message row
 * shown while swapping. The link tests put symbolic links or a directory at a swap file's name,
 * then run the start-up check or a swap-in and compare a separate user file with its original
 * text. The message tests compare snapshots of video memory taken before the message, while it
 * shows and after it is removed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "swap_fixture.h"

namespace resident::test {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads 80x25 colour text memory, where each cell is a character byte followed by its attribute
// byte: row 24, column 2 is at offset (24 * 80 + 2) * 2 = 3844.
std::string screenRow(pc::Machine& m, int row) {
    std::string s;
    for (int col = 0; col < 80; ++col) s += char(m.mem().read8(pc::Far(uint16_t((row * 80 + col) * 2), 0xB800)));
    return s;
}

// 0x53 is the scan code of Del.
constexpr pc::KeyPress kCtrlAltDel{0x53, true, pc::mods::Ctrl | pc::mods::Alt};

class SwapLinkTest : public SwapTest {
protected:
    SwapLinkTest() : SwapTest(SwapSetup{0, true, 3 * 16384, 6}) {}

public:
    // A file of the user's that a planted link leads to.
    std::string victim() {
        // Written only when absent, so a later call made to get the path cannot restore the
        // contents and hide a write through the link.
        std::string v = dir_ + "/victim.txt";
        if (!std::filesystem::exists(v)) std::ofstream(v) << "the user's own file\n";
        return v;
    }
};

// The link must be neither followed nor replaced: the target keeps its text and the name is still
// a link afterwards.
TEST_F(SwapLinkTest, TheStartUpCheckRefusesALinkAtTheSwapFileName) {
    std::filesystem::create_symlink(victim(), hostFile("morswap1.$$$"));
    pc::Far at(0, 0x2000);
    KernelData& kd = m.mem().at<ResidentPart>(at).kernel;
    initKernelData(kd);
    EXPECT_EQ(checkSwapPath(m, kd, "D:\\MORSWAP1.$$$"), SwapPathCheck::ForeignFile);
    EXPECT_EQ(readFile(victim()), "the user's own file\n");
    EXPECT_TRUE(std::filesystem::is_symlink(hostFile("morswap1.$$$")));
}

TEST_F(SwapLinkTest, TheStartUpCheckCreatesAnOwnerOnlyFileOrAcceptsAHiddenOne) {
    // With an empty mask, the 0600 expected below has to come from the mode the file is created
    // with, not from the mask of whoever runs the test.
    mode_t old = umask(0);
    KernelData& kd = m.mem().at<ResidentPart>(pc::Far(0, 0x2000)).kernel;
    initKernelData(kd);
    EXPECT_EQ(checkSwapPath(m, kd, "D:\\MORSWAP1.$$$"), SwapPathCheck::Ok);
    EXPECT_EQ(hostMode("morswap1.$$$"), 0600u);
    // DOS function 43h with AL = 1 sets the attributes of the file named at DS:DX; 6 is hidden (2)
    // plus system (4). The name therefore has to be in the machine's memory before the interrupt.
    pc::Regs hide = pc::ahRegs(0x43, 0x01);
    hide.c = 6;
    hide.ds = kernelSegment(pc::Segment(0x2000 - 0x10)).value;
    m.mem().writeString(pc::Far(offsetof(KernelData, swapFile1), 0x2000), "D:\\MORSWAP1.$$$");
    hide.d = offsetof(KernelData, swapFile1);
    m.interrupt(0x21, hide);
    ASSERT_FALSE(hide.cf());
    EXPECT_EQ(checkSwapPath(m, kd, "D:\\MORSWAP1.$$$"), SwapPathCheck::Ok);  // access denied passes
    EXPECT_EQ(checkSwapPath(m, kd, "D:\\NODIR\\MORSWAP1.$$$"), SwapPathCheck::CannotCreate);
    umask(old);
}

struct PlantCase {
    const char* name;
    void (*plant)(SwapLinkTest&);
    bool refused;  // met before anything moved (swap file 2 cannot be created): no pop-up
};

const PlantCase kPlants[] = {
    {"a link at swap file 1",
     [](SwapLinkTest& t) {
         // Going resident has already left a file at this name, and create_symlink fails on an
         // existing one.
         std::filesystem::remove(t.hostFile("morswap1.$$$"));
         std::filesystem::create_symlink(t.victim(), t.hostFile("morswap1.$$$"));
     },
     false},
    {"a link at swap file 2",
     [](SwapLinkTest& t) { std::filesystem::create_symlink(t.victim(), t.hostFile("morswap2.$$$")); }, true},
    {"a directory at swap file 2",
     [](SwapLinkTest& t) { std::filesystem::create_directory(t.hostFile("morswap2.$$$")); }, true},
};

class SwapPlantTest : public SwapLinkTest, public ::testing::WithParamInterface<PlantCase> {};

// Whatever stands at a swap file's name by the next pop-up, the exchange never writes or
// reads through it. At swap file 2 it is met before anything moved: the swap-in is refused
// and undone, the image stays whole in swap file 1. At swap file 1 the fatal stop shows, the
// PC waits, and Ctrl+Alt+Del restarts it.
TEST_P(SwapPlantTest, APlantedNameIsNeverWrittenOrReadThrough) {
    const PlantCase& c = GetParam();
    ASSERT_TRUE(goResident()) << c.name;
    c.plant(*this);
    if (c.refused) {
        // Taken after the plant and before the swap-in, so the comparison below shows that the
        // refused attempt left the image byte for byte the same.
        const std::string image = readFile(hostFile("morswap1.$$$"));
        // Starts true so that the check for false passes only if swapIn ran and returned false.
        bool in = true;
        pc::Far timer, timerAfter;
        inForeground([&](pc::Machine& fm, pc::Segment) {
            timer = fm.vector(0x08);
            asResident([&] { in = swapIn(fm, kd()); });
            timerAfter = fm.vector(0x08);
        });
        EXPECT_FALSE(in) << c.name;
        EXPECT_FALSE(m.stopped()) << c.name;
        EXPECT_EQ(kd().imageInMemory, 0) << c.name;
        EXPECT_EQ(timerAfter, timer) << c.name << ": the foreground's vector table back";
        EXPECT_EQ(readFile(hostFile("morswap1.$$$")), image) << c.name;
        EXPECT_EQ(readFile(victim()), "the user's own file\n") << c.name;
        return;
    }
    // Ticks and key are queued before the swap-in, because it ends in the stop and control comes
    // back only through the restart exception.
    host.ticks(3);  // the stopped PC keeps taking timer ticks
    host.key(kCtrlAltDel);
    bool restarted = false;
    try {
        inForeground([&](pc::Machine& fm, pc::Segment) { asResident([&] { swapIn(fm, kd()); }); });
    } catch (const pc::MachineRestart& r) { restarted = r.afterStop; }
    EXPECT_TRUE(restarted) << c.name;
    EXPECT_TRUE(m.stopped()) << c.name;
    // The text starts at column 2; sizeof counts the terminating zero, hence the - 1.
    EXPECT_EQ(screenRow(m, 24).substr(2, sizeof kFatalSwapText - 1), kFatalSwapText) << c.name;
    // The + 1 selects the attribute byte of the message's first cell; 0x70 is black on light grey.
    EXPECT_EQ(m.mem().read8(pc::Far(uint16_t((24 * 80 + 2) * 2 + 1), 0xB800)), 0x70) << c.name;
    EXPECT_EQ(uint16_t(kd().swapErrorCode), kSwapFileFailed) << c.name;
    EXPECT_EQ(readFile(victim()), "the user's own file\n") << c.name;
}

// Cases are named by index because test names may not contain the spaces in PlantCase::name.
INSTANTIATE_TEST_SUITE_P(Plants, SwapPlantTest, ::testing::ValuesIn(kPlants),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct ModeCase {
    uint8_t mode;
    bool shown;
};

class SwapMessageTest : public pc::test::DosTest, public ::testing::WithParamInterface<ModeCase> {};

// The message row shows the text only in text modes, and gives every cell and the cursor back.
TEST_P(SwapMessageTest, MessagesOnlyInTextModes) {
    const ModeCase c = GetParam();
    pc::Regs set = pc::ahRegs(0x00, c.mode);
    m.interrupt(0x10, set);
    // Monochrome text mode 7 keeps its screen at B000, the colour text modes at B800.
    const uint16_t seg = c.mode == 7 ? 0xB000 : 0xB800;
    // Letters that change from column to column, in an attribute other than the message's 0x70,
    // make a cell restored wrongly or from its neighbour show up.
    for (int col = 0; col < 80; ++col)
        m.mem().write16(pc::Far(uint16_t((24 * 80 + col) * 2), seg), uint16_t(0x1E00 | ('a' + col % 26)));
    pc::Regs cur = pc::ahRegs(0x02);
    // Row 5, column 7: DH holds the row and DL the column.
    cur.d = 0x0507;
    m.interrupt(0x10, cur);
    // 128 KB from A0000 to BFFFF spans the graphics and both text areas, so a stray write in any
    // tested mode is seen.
    std::vector<uint8_t> before(0x20000), during(0x20000), after(0x20000);
    m.mem().copyOut(0xA0000, before.data(), before.size());

    KernelData& kd = m.mem().at<ResidentPart>(pc::Far(0, 0x2000)).kernel;
    initKernelData(kd);
    showSwapMessage(m, kd, kd.swappingInText.view());
    m.mem().copyOut(0xA0000, during.data(), during.size());
    std::string row;
    for (int col = 0; col < 80; ++col) row += char(m.mem().read8(pc::Far(uint16_t((24 * 80 + col) * 2), seg)));
    if (c.shown) {
        // Two spaces, 14 characters of text and 64 spaces make 80: the message blanks the rest of
        // the row.
        EXPECT_EQ(row, "  Swapping in..." + std::string(64, ' ')) << "mode " << int(c.mode);
        EXPECT_EQ(m.mem().read8(pc::Far(uint16_t((24 * 80 + 79) * 2 + 1), seg)), 0x70) << "mode " << int(c.mode);
    } else {
        EXPECT_EQ(during, before) << "mode " << int(c.mode);
    }
    // Called even when no message was shown; in graphics modes it must then leave video memory
    // alone.
    restoreMessageRow(m, kd);
    m.mem().copyOut(0xA0000, after.data(), after.size());
    EXPECT_EQ(after, before) << "mode " << int(c.mode);
    pc::Regs where = pc::ahRegs(0x03);
    m.interrupt(0x10, where);
    EXPECT_EQ(where.dx(), c.shown ? 0x0507 : where.dx()) << "mode " << int(c.mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, SwapMessageTest,
                         ::testing::Values(ModeCase{3, true}, ModeCase{7, true}, ModeCase{2, true}, ModeCase{4, false},
                                           ModeCase{0x12, false}));

}  // namespace
}  // namespace resident::test
