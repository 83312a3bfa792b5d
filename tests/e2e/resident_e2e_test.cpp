// MORVA resident over the user's shell, as a new user meets it: `morva`, the banner, the
// prompt, Alt+Tab, the editor over the prompt, leaving to exactly the same screen, the text
// kept, `vpc mem`, `morva /U`; with EMS and with disk swapping, and over full-screen programs.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kBin = MORVA_BIN_DIR;

struct Road {
    const char* name;
    const char* env;   // PC settings
    const char* args;  // MORVA's options
    const char* banner;
};

class ResidentE2e : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-e2e-XXXXXX";
        work_ = mkdtemp(tmpl);
        std::filesystem::create_directory(work_ + "/swap");
        std::ofstream(work_ + "/notes.txt") << "line one of the notes\nline two\n";
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    std::unique_ptr<TmuxSession> start(const Road& r) {
        return std::make_unique<TmuxSession>(e2e::residentCommand(work_, r.env, r.args), 80, 25);
    }
    std::string work_;
};

TEST_P(ResidentE2e, PopsUpOverTheShellAndLeavesItsScreenAsItWas) {
    const Road& r = GetParam();
    auto t = start(r);
    ASSERT_TRUE(t->waitFor(r.banner)) << r.name << "\n" << t->screen();
    ASSERT_TRUE(t->waitFor("Going Resident. Press <Alt+Tab> to Popup")) << t->screen();
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string prompt = t->screen();

    t->keys("M-Tab");
    ASSERT_TRUE(t->waitFor("File  Block")) << r.name << "\n" << t->screen();
    t->type("typed while resident");
    ASSERT_TRUE(t->waitFor("typed while resident")) << t->screen();
    t->leaveEditor("n");
    EXPECT_TRUE(t->waitForScreen(prompt)) << r.name << "\nbefore:\n" << prompt << "\nafter:\n" << t->screen();

    t->keys("M-Tab");
    EXPECT_TRUE(t->waitFor("typed while resident")) << r.name << "\n" << t->screen();
    t->leaveEditor("n");
    EXPECT_TRUE(t->waitForScreen(prompt)) << r.name << "\n" << t->screen();

    // Over a full-screen program: less, and vim when it is installed.
    std::vector<std::string> viewers = {"less notes.txt"};
    if (std::filesystem::exists("/usr/bin/vim")) viewers.push_back("vim -u NONE -N notes.txt");
    for (const std::string& v : viewers) {
        t->type(v);
        t->keys("Enter");
        ASSERT_TRUE(t->waitFor("line one of the notes")) << v << "\n" << t->screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string shown = t->screen();
        t->keys("M-Tab");
        ASSERT_TRUE(t->waitFor("typed while resident")) << v << "\n" << t->screen();
        t->leaveEditor("n");
        EXPECT_TRUE(t->waitForScreen(shown)) << v << "\nbefore:\n" << shown << "\nafter:\n" << t->screen();
        t->keys(v.rfind("vim", 0) == 0 ? "Escape : q ! Enter" : "q");
        ASSERT_TRUE(t->waitFor("pc$", 1)) << v << "\n" << t->screen();
    }

    t->type("clear; " + shellQuote(kBin + "/vpc") + " mem");
    t->keys("Enter");
    std::string size = t->waitForMatch(std::regex(R"(([0-9,]+)  MORVA     program)"));
    EXPECT_FALSE(size.empty()) << t->screen();
    RecordProperty("resident_block_bytes", size);

    t->type("clear; " + shellQuote(kBin + "/morva") + " /U");
    t->keys("Enter");
    EXPECT_TRUE(t->waitFor("MORVA unloaded")) << t->screen();
    EXPECT_TRUE(t->waitFor("pc$")) << t->screen();
    t->keys("M-Tab");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(t->screen().find("File  Block"), std::string::npos) << t->screen();
    t->keys("C-u");
    t->type("exit");
    t->keys("Enter");
    EXPECT_TRUE(t->waitForLine("morva-rc=0")) << t->screen();
    EXPECT_FALSE(std::filesystem::exists(work_ + "/swap/morswap1.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Media, ResidentE2e,
                         ::testing::Values(Road{"EMS", "VPC_EMS=2048", "", "Using EMS memory for swap"},
                                           Road{"disk", "VPC_EMS=0", "/PSWAP", "Swapping to SWAP\\MORSWAP1.$$$"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A disk exchange that fails (swap file 1 replaced by a directory): the fatal message on the
// bottom row; Ctrl+Alt+Del (the PC escape key, then d) restarts the PC, which ends the session
// with the terminal given back, a line saying so and status 1.
TEST(ResidentFatalE2e, AFailedExchangeStopsThePcAndCtrlAltDelEndsTheSession) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/morva-e2e-XXXXXX";
    std::string work = mkdtemp(tmpl);
    std::filesystem::create_directory(work + "/swap");
    {
        TmuxSession t(e2e::residentCommand(work, "VPC_EMS=0", "/PSWAP"), 80, 25);
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        const std::string swap1 = work + "/swap/morswap1.$$$";
        ASSERT_TRUE(std::filesystem::remove(swap1));
        std::filesystem::create_directory(swap1);
        t.keys("M-Tab");
        EXPECT_TRUE(t.waitFor("Fatal error swapping between file and memory. Restart with <Ctrl>,<Alt><Del>."))
            << t.screen();
        t.keys("C-] d");
        EXPECT_TRUE(t.waitForLine("morva: the PC was restarted after a fatal error")) << t.screen();
        EXPECT_TRUE(t.waitForLine("morva-rc=1")) << t.screen();
        EXPECT_FALSE(t.alternateOn());
    }
    std::filesystem::remove_all(work);
}

}  // namespace

namespace {

// A swap path on a diskette: the warning and its prompt; after the key the prompt's line is
// blank again and the banner's first line stands there alone, also in the console text the
// terminal keeps once the session has given it back.
TEST(ResidentRemovableE2e, ThePromptLineIsClearedAfterItsKey) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/morva-e2e-XXXXXX";
    std::string work = mkdtemp(tmpl);
    std::filesystem::create_directory(work + "/a");
    {
        TmuxSession t(e2e::residentCommand(work, "VPC_EMS=0 VPC_A=" + shellQuote(work + "/a") + ",3", "/PA:"), 80, 25);
        ASSERT_TRUE(t.waitFor("Press ESC to abort, any other key to continue...")) << t.screen();
        t.type("y");
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        EXPECT_TRUE(t.waitForLine("Swapping to A:\\MORSWAP1.$$$")) << t.screen();
        EXPECT_EQ(t.screen().find("continue..."), std::string::npos) << t.screen();
        t.type("exit");
        t.keys("Enter");
        ASSERT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
        EXPECT_TRUE(t.waitForLine("Swapping to A:\\MORSWAP1.$$$")) << t.screen();
        EXPECT_EQ(t.screen().find("continue..."), std::string::npos) << t.screen();
    }
    std::filesystem::remove_all(work);
}

// A link planted at swap file 2 between pop-ups: the hotkey gives no pop-up (the shell still
// takes the keys), the file the link leads to is never touched, and once the link is gone
// the next pop-up shows the text kept in swap file 1.
TEST(ResidentFatalE2e, ALinkAtSwapFile2RefusesThePopUpAndKeepsTheText) {
    if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/morva-e2e-XXXXXX";
    std::string work = mkdtemp(tmpl);
    std::filesystem::create_directory(work + "/swap");
    {
        TmuxSession t(e2e::residentCommand(work, "VPC_EMS=0", "/PSWAP"), 80, 25);
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("File  Block")) << t.screen();
        t.type("kept behind the link");
        ASSERT_TRUE(t.waitFor("kept behind the link")) << t.screen();
        t.leaveEditor("n");
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        std::ofstream(work + "/victim.txt") << "the user's own file\n";
        const std::string swap2 = work + "/swap/morswap2.$$$";
        std::filesystem::create_symlink(work + "/victim.txt", swap2);
        t.keys("M-Tab");
        t.type("clear; echo refused-$((40+2))");
        t.keys("Enter");
        EXPECT_TRUE(t.waitForLine("refused-42")) << "the keys reached the shell\n" << t.screen();
        EXPECT_EQ(t.screen().find("Fatal error"), std::string::npos) << t.screen();
        EXPECT_EQ(e2e::readFile(work + "/victim.txt"), "the user's own file\n");
        std::filesystem::remove(swap2);
        t.keys("M-Tab");
        EXPECT_TRUE(t.waitFor("kept behind the link")) << t.screen();
        t.keys("C-k C-q");
        ASSERT_TRUE(t.waitFor("Save it?")) << t.screen();
        t.type("y");
        ASSERT_TRUE(t.waitFor("pc$")) << t.screen();
        t.type("exit");
        t.keys("Enter");
        EXPECT_TRUE(t.waitForLine("morva-rc=0")) << t.screen();
        EXPECT_EQ(e2e::readFile(work + "/noname"), "kept behind the link\r\n");
    }
    std::filesystem::remove_all(work);
}

}  // namespace
