// MORINST and the file it patches: a MORVA.EXE that is a symbolic link is patched where it
// leads, and a save never writes over a file that another writer changed since it was read.
#include <gtest/gtest.h>

#include "installer/main_shell.h"
#include "installer_fixture.h"

namespace installer::test {
namespace {

using config::BlockId;

class FileIdentityTest : public InstallerTest {
protected:
    // Changes the tab size to 9 in the options screen.
    void changeTabSize() {
        openItem(7);
        press(keys::Down, 13);
        type("9");
        press(keys::Enter);
        press(keys::Esc);
    }
    static uint8_t tabSizeIn(const std::vector<uint8_t>& file) {
        return file[config::locate(file, BlockId::Config).dataOffset + offsetof(config::ConfigRecord, TabSize)];
    }
    // What a second MORINST saves meanwhile: the blocks moved (a file of another size) and its
    // own change (the swap-message option off), put in place by a rename.
    std::vector<uint8_t> otherSave() {
        std::vector<size_t> at;
        size_t pos = 300;
        for (BlockId id : config::kInstallOrder) {
            at.push_back(pos);
            pos += config::block(id).ident.size() + config::block(id).data.size() + 11;
        }
        std::vector<uint8_t> image = exeImage(pos + 500, at);
        image[config::locate(image, BlockId::Config).dataOffset + offsetof(config::ConfigRecord, ShowSwapMessage)] = 0;
        std::string side = root + "/other.tmp";
        std::ofstream(side, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        chmod(side.c_str(), 0755);
        std::rename(side.c_str(), exePath().c_str());
        return image;
    }
};

TEST_F(FileIdentityTest, ALinkedExecutableIsPatchedWhereItLeadsAndStaysALink) {
    std::filesystem::create_directory(root + "/build");
    std::string target = root + "/build/morva";
    {
        std::vector<uint8_t> image = standardImage();
        std::ofstream(target, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        chmod(target.c_str(), 0750);
    }
    std::filesystem::create_symlink("build/morva", exePath());
    changeTabSize();
    quit();
    type("y");
    EXPECT_EQ(run(), 0) << dump();
    EXPECT_TRUE(std::filesystem::is_symlink(exePath())) << "MORVA.EXE is still the link";
    EXPECT_EQ(std::filesystem::read_symlink(exePath()), "build/morva");
    EXPECT_EQ(tabSizeIn(readExe()), 9) << "the file it leads to is patched";
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root + "/build"), {}), 1) << "no copy left behind";
}

// Two MORINSTs on one file: the one that saves second is told, and its edits stay on screen;
// it may leave (N) or save over the file as it now is.
TEST_F(FileIdentityTest, ASaveOverAFileChangedSinceItWasReadIsRefusedAndTheEditsStay) {
    for (bool saveOver : {false, true}) {
        SCOPED_TRACE(saveOver ? "saved over after the refusal" : "left after the refusal");
        std::filesystem::remove(exePath());
        writeExe(standardImage());
        std::vector<uint8_t> theirs;
        changeTabSize();
        then([&] { theirs = otherSave(); });
        quit();
        type("y");
        then([&] {
            EXPECT_EQ(bottom().find("MORVA.EXE changed since it was read: nothing saved. Press any key..."),
                      bottom().find_first_not_of(' '))
                << bottom();
            EXPECT_EQ(readExe(), theirs) << "the other save stays";
        });
        press(keys::Enter);  // the message
        then([&] { EXPECT_TRUE(screenHas("Calculator")) << "back in the main menu\n" << dump(); });
        openItem(7);  // the edit is still there
        press(keys::Down, 13);
        then([&] {
            std::string screen = dump();
            size_t at = screen.find("Tab size");
            ASSERT_NE(at, std::string::npos) << screen;
            EXPECT_NE(screen.substr(at, screen.find('\n', at) - at).find(" 9 "), std::string::npos) << screen;
        });
        press(keys::Esc);
        quit();
        then([&] { EXPECT_NE(bottom().find(std::string(kSaveOverQuestion) + " [N]"), std::string::npos) << bottom(); });
        type(saveOver ? "y" : "n");
        EXPECT_EQ(run(), 0) << dump();
        std::vector<uint8_t> after = readExe();
        if (!saveOver) {
            EXPECT_EQ(after, theirs);
            continue;
        }
        ASSERT_EQ(after.size(), theirs.size()) << "written into the file as it now is";
        EXPECT_EQ(tabSizeIn(after), 9);
        // Every block is this MORINST's working copy: the other save's option is overwritten,
        // knowingly, and nothing outside the blocks changed.
        EXPECT_EQ(blockIn(after, BlockId::Config)[offsetof(config::ConfigRecord, ShowSwapMessage)], 1);
        size_t differing = 0;
        for (size_t i = 0; i < after.size(); ++i) differing += after[i] != theirs[i];
        EXPECT_EQ(differing, 2u);
    }
}

}  // namespace
}  // namespace installer::test
