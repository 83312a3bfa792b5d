// MORVA resident when its PC goes away, as a new user meets it: the pane closed with a typed
// text (the hang-up leaves the text in NONAME.SAV), and the shell ended with `exit` (the
// editor asks to save, Y saves, and the session ends).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::TmuxSession;

struct Medium {
    const char* name;
    const char* env;   // PC settings
    const char* args;  // MORVA's options
};

class ResidentPowerOffE2e : public ::testing::TestWithParam<Medium> {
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
    std::unique_ptr<TmuxSession> start() {
        return std::make_unique<TmuxSession>(e2e::residentCommand(work_, GetParam().env, GetParam().args), 80, 25);
    }
    // Pops up, types `text` and leaves keeping it, back at the prompt.
    static void typeInPopup(const TmuxSession& t, const std::string& text) {
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("File  Block")) << t.screen();
        t.type(text);
        ASSERT_TRUE(t.waitFor(text)) << t.screen();
        t.leaveEditor("n");
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
    }
    // Where disk swapping (/PSWAP) keeps the image; never there with EMS.
    std::string swapFile1() const { return work_ + "/swap/morswap1.$$$"; }
    std::string waitForFile(const std::string& name) { return e2e::waitForFile(work_ + "/" + name); }
    static bool gone(pid_t pid, int timeoutMs = 8000) {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (kill(pid, 0) != 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string work_;
};

TEST_P(ResidentPowerOffE2e, ClosingThePaneLeavesTheTypedTextInTheRecoveryFile) {
    auto t = start();
    typeInPopup(*t, "typed before the pane closed");
    pid_t pid = pid_t(std::stol(t->panePid()));
    std::string pane = t->tmux("display -p -t t '#{pane_id}'");
    pane = pane.substr(0, pane.find('\n'));
    t->tmux("kill-pane -t " + pane);
    EXPECT_EQ(waitForFile("noname.sav"), "typed before the pane closed\r\n") << "the line with its DOS line end";
    EXPECT_TRUE(gone(pid)) << "the PC went off";
    EXPECT_FALSE(std::filesystem::exists(work_ + "/noname")) << "nothing saved under the text's own name";
    EXPECT_FALSE(std::filesystem::exists(swapFile1())) << "the text is in the recovery file: the swap file went";
}

TEST_P(ResidentPowerOffE2e, ExitingTheShellAsksToSaveAndTheSessionEnds) {
    auto t = start();
    typeInPopup(*t, "typed before the shell ended");
    t->type("exit");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("File modified. Save it?")) << t->screen();
    EXPECT_TRUE(t->waitFor("typed before the shell ended")) << "the question over the text\n" << t->screen();
    t->type("y");
    EXPECT_TRUE(t->waitForLine("morva-rc=0")) << t->screen();
    EXPECT_EQ(e2e::readFile(work_ + "/noname"), "typed before the shell ended\r\n");
    EXPECT_FALSE(std::filesystem::exists(work_ + "/noname.sav"));
    EXPECT_FALSE(std::filesystem::exists(swapFile1())) << "saved: the swap file went with the PC";
}

// Esc at the question goes back to the editor; leaving it then lets the PC go off.
TEST_P(ResidentPowerOffE2e, EscAtTheQuestionGoesBackToTheEditorUntilTheUserLeaves) {
    auto t = start();
    typeInPopup(*t, "first");
    t->type("exit");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("File modified. Save it?")) << t->screen();
    t->keys("Escape");
    // The next keys only once the Esc has been taken: typed at once after it they would
    // reach the PC as Alt with a key.
    ASSERT_TRUE(t->waitFor("Insert")) << "the status line back\n" << t->screen();
    t->type(" and more");
    ASSERT_TRUE(t->waitFor("first and more")) << "editing goes on\n" << t->screen();
    EXPECT_EQ(t->screen().find("morva-rc="), std::string::npos) << "the PC is still on\n" << t->screen();
    t->keys("C-k C-q");
    ASSERT_TRUE(t->waitFor("Save it?")) << t->screen();
    t->type("y");
    EXPECT_TRUE(t->waitForLine("morva-rc=0")) << t->screen();
    EXPECT_EQ(e2e::readFile(work_ + "/noname"), "first and more\r\n");
}

// Unloaded and loaded again in the same session: the copy loaded last asks at `exit` as the
// first one did.
TEST_P(ResidentPowerOffE2e, AfterAnUnloadAndAReloadExitAsksToSave) {
    auto t = start();
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    const std::string morva = e2e::shellQuote(std::string(MORVA_BIN_DIR) + "/morva");
    t->type("clear; " + morva + " /U");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("MORVA unloaded")) << t->screen();
    t->type("clear; " + morva + " " + GetParam().args);
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("Going Resident")) << t->screen();
    typeInPopup(*t, "typed after the reload");
    t->type("exit");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("File modified. Save it?")) << t->screen();
    t->type("n");
    EXPECT_TRUE(t->waitForLine("morva-rc=0")) << t->screen();
    EXPECT_FALSE(std::filesystem::exists(work_ + "/noname"));
    EXPECT_FALSE(std::filesystem::exists(swapFile1())) << "discarded: the swap file went with the PC";
}

INSTANTIATE_TEST_SUITE_P(Media, ResidentPowerOffE2e,
                         ::testing::Values(Medium{"EMS", "VPC_EMS=2048", ""}, Medium{"disk", "VPC_EMS=0", "/PSWAP"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
