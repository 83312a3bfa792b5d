// MORVA resident over a second MORVA run once in the same session: the user starts `morva
// /N` at the shell's prompt and types a text there; Alt+Tab brings up the resident copy over
// it with its own text; leaving gives the run-once editor back exactly as it was, its text
// intact; after that editor has ended, the resident copy still holds its own text.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kBin = MORVA_BIN_DIR;

struct Medium {
    const char* name;
    const char* env;   // PC settings
    const char* args;  // the resident copy's options
};

class ResidentOverOnceE2e : public ::testing::TestWithParam<Medium> {
protected:
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-e2e-XXXXXX";
        work_ = mkdtemp(tmpl);
        std::filesystem::create_directory(work_ + "/swap");
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    // The editor's first text line: the row under the frame's top edge.
    static std::string firstTextLine(const std::string& screen) {
        size_t top = screen.find("┌");
        if (top == std::string::npos) return "";
        size_t from = screen.find('\n', top) + 1;
        std::string line = screen.substr(from, screen.find('\n', from) - from);
        return line;
    }
    std::string work_;
};

TEST_P(ResidentOverOnceE2e, PopsUpOverTheRunOnceEditorAndEachKeepsItsOwnText) {
    const Medium& md = GetParam();
    TmuxSession t(e2e::residentCommand(work_, md.env, md.args), 80, 25);
    ASSERT_TRUE(t.waitFor("pc$")) << md.name << "\n" << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string start = t.screen();

    // The resident copy gets a text of its own first.
    t.keys("M-Tab");
    ASSERT_TRUE(t.waitFor("File  Block")) << md.name << "\n" << t.screen();
    t.type("resident text");
    ASSERT_TRUE(t.waitFor("resident text")) << t.screen();
    t.leaveEditor("n");
    ASSERT_TRUE(t.waitForScreen(start)) << md.name << "\n" << t.screen();

    // MORVA run once, in the same PC, with a text typed there.
    t.type("clear; " + shellQuote(kBin + "/morva") + " /N");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("NONAME")) << md.name << "\n" << t.screen();
    t.type("run-once text");
    ASSERT_TRUE(t.waitFor("run-once text")) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string once = t.screen();

    // The resident copy over it, with its own text, changed there and left.
    t.keys("M-Tab");
    ASSERT_TRUE(t.waitFor("resident text")) << md.name << "\n" << t.screen();
    EXPECT_EQ(t.screen().find("run-once text"), std::string::npos) << t.screen();
    t.keys("End");
    t.type(" changed");
    ASSERT_TRUE(t.waitFor("resident text changed")) << t.screen();
    t.leaveEditor("n");
    EXPECT_TRUE(t.waitForScreen(once)) << md.name << "\nbefore:\n" << once << "\nafter:\n" << t.screen();

    // The run-once editor goes on with its own text, then ends.
    t.keys("End");
    t.type(" goes on");
    ASSERT_TRUE(t.waitFor("run-once text goes on")) << t.screen();
    EXPECT_EQ(firstTextLine(t.screen()).find("resident"), std::string::npos) << t.screen();
    t.leaveEditor("n");
    ASSERT_TRUE(t.waitForLine("pc$")) << md.name << "\n" << t.screen();

    // Back at the prompt, the resident copy pops up with its own text, not the other's.
    t.type("clear");
    t.keys("Enter");
    ASSERT_TRUE(t.waitForLine("pc$")) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string prompt = t.screen();
    t.keys("M-Tab");
    ASSERT_TRUE(t.waitFor("File  Block")) << md.name << "\n" << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string line = firstTextLine(t.screen());
    EXPECT_NE(line.find("resident text changed"), std::string::npos) << md.name << "\n" << t.screen();
    EXPECT_EQ(line.find("goes on"), std::string::npos) << md.name << "\n" << t.screen();
    t.leaveEditor("n");
    EXPECT_TRUE(t.waitForScreen(prompt)) << md.name << "\nbefore:\n" << prompt << "\nafter:\n" << t.screen();

    // The shell ends with the resident text still modified: the resident copy asks first.
    t.type("exit");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("File modified. Save it?")) << t.screen();
    t.type("n");
    EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
}

INSTANTIATE_TEST_SUITE_P(Media, ResidentOverOnceE2e,
                         ::testing::Values(Medium{"EMS", "VPC_EMS=2048", ""}, Medium{"disk", "VPC_EMS=0", "/PSWAP"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
