// MORVA resident over the session's shell follows the shell's cd: the pop-up's F10 names a
// file in the shell's directory of now, while the text already saved keeps saving to its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tmux_session.h"

namespace {

TEST(SessionDirectoryE2e, ThePopUpStartsInTheShellsDirectory) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/morva-e2e-cwd-XXXXXX";
    const std::string work = mkdtemp(tmpl);
    std::filesystem::create_directory(work + "/sub");
    {
        e2e::TmuxSession t(e2e::residentCommand(work, "VPC_EMS=2048", ""), 80, 25);
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("File  Block")) << t.screen();
        t.type("first");
        t.keys("F10");
        ASSERT_TRUE(t.waitFor("Save file as:")) << t.screen();
        for (int i = 0; i < 10; ++i) t.keys("BSpace");
        t.type("keep.txt");
        t.keys("Enter");
        EXPECT_EQ(e2e::waitForFile(work + "/keep.txt"), "first\r\n") << t.screen();
        t.keys("C-k C-q");  // nothing unsaved: no question
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();

        t.type("cd sub");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("pc$", 2)) << t.screen();
        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("KEEP.TXT")) << t.screen();
        t.type("x");
        t.keys("C-k C-s");  // the text's own file, in the directory it was saved in
        EXPECT_TRUE(t.waitFor("firstx")) << t.screen();
        for (int i = 0; i < 160 && e2e::readFile(work + "/keep.txt") != "firstx\r\n"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(e2e::readFile(work + "/keep.txt"), "firstx\r\n");
        t.keys("F10");
        ASSERT_TRUE(t.waitFor("Save file as:")) << t.screen();
        for (int i = 0; i < 12; ++i) t.keys("BSpace");
        t.type("notes.txt");
        t.keys("Enter");
        EXPECT_EQ(e2e::waitForFile(work + "/sub/notes.txt"), "firstx\r\n") << t.screen();
        EXPECT_FALSE(std::filesystem::exists(work + "/sub/keep.txt"));
        t.keys("C-k C-q");  // nothing unsaved: no question
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        t.type("exit");
        t.keys("Enter");
        EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
    }
    std::filesystem::remove_all(work);
}

}  // namespace
