// The cursor after leaving a pop-up stands where it stood before, and shows as it showed, over
// every kind of screen: the shell's prompt, less, vim (when installed), MORVA run once in the
// same session, and a 50-row screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kBin = MORVA_BIN_DIR;

class CursorE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-e2e-XXXXXX";
        work_ = mkdtemp(tmpl);
        std::ofstream(work_ + "/notes.txt") << "line one of the notes\nline two\n";
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    std::unique_ptr<TmuxSession> start(const std::string& env, int rows) {
        return std::make_unique<TmuxSession>(e2e::residentCommand(work_, "VPC_EMS=2048 " + env, ""), 80, rows);
    }
    // Pops the editor up over what the pane shows, once `shows` is gone (the editor is up),
    // and leaves it: the screen and the cursor come back as they were.
    static void popUpAndLeave(const TmuxSession& t, const std::string& what, const std::string& hides) {
        ASSERT_TRUE(t.waitForStill()) << what << "\n" << t.screen();
        const std::string screen = t.screen(), cursor = t.cursor();
        t.keys("M-Tab");
        ASSERT_TRUE(t.waitFor("NONAME")) << what << "\n" << t.screen();
        ASSERT_TRUE(t.waitForStill()) << what << "\n" << t.screen();
        ASSERT_EQ(t.screen().find(hides), std::string::npos) << what << ": the editor is up\n" << t.screen();
        t.keys("M-x");
        EXPECT_TRUE(t.waitForScreen(screen)) << what << "\nbefore:\n" << screen << "\nafter:\n" << t.screen();
        EXPECT_TRUE(t.waitForCursor(cursor)) << what << ": before " << cursor << ", after " << t.cursor();
    }
    static void run(const TmuxSession& t, const std::string& command) {
        t.type(command);
        t.keys("Enter");
    }
    std::string work_;
};

TEST_F(CursorE2e, LeavingAPopUpPutsTheCursorBackOverEveryKindOfScreen) {
    auto t = start("", 25);
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    popUpAndLeave(*t, "the prompt", "Going Resident");

    std::vector<std::string> viewers = {"less notes.txt"};
    if (std::filesystem::exists("/usr/bin/vim")) viewers.push_back("vim -u NONE -N notes.txt");
    for (const std::string& v : viewers) {
        run(*t, v);
        ASSERT_TRUE(t->waitFor("line one of the notes")) << v << "\n" << t->screen();
        popUpAndLeave(*t, v, "line one of the notes");
        t->keys(v.rfind("vim", 0) == 0 ? "Escape : q ! Enter" : "q");
        ASSERT_TRUE(t->waitFor("pc$")) << v << "\n" << t->screen();
    }

    // A second MORVA, run once in the same session, with its cursor inside its text.
    run(*t, "clear; " + shellQuote(kBin + "/morva") + " /N");
    ASSERT_TRUE(t->waitFor("NONAME")) << t->screen();
    t->type("run once");
    t->keys("Enter");
    t->type("text");
    ASSERT_TRUE(t->waitFor("text")) << t->screen();
    popUpAndLeave(*t, "MORVA run once", "run once");
    t->keys("M-x");
    ASSERT_TRUE(t->waitFor("Save it?")) << t->screen();
    t->type("n");
    ASSERT_TRUE(t->waitForLine("pc$")) << t->screen();
    run(*t, "exit");
    EXPECT_TRUE(t->waitForLine("morva-rc=0")) << t->screen();
}

TEST_F(CursorE2e, LeavingAPopUpOverFiftyRowsPutsTheCursorBack) {
    auto t = start("VPC_ROWS=50", 50);
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    run(*t, "clear; printf 'row %s\\n' $(seq 1 30)");
    ASSERT_TRUE(t->waitFor("row 30")) << t->screen();
    popUpAndLeave(*t, "the prompt on row 31 of 50", "row 30");
    run(*t, "less notes.txt");
    ASSERT_TRUE(t->waitFor("line one of the notes")) << t->screen();
    popUpAndLeave(*t, "less on 50 rows", "line one of the notes");
    t->keys("q");
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    run(*t, "exit");
    EXPECT_TRUE(t->waitForLine("morva-rc=0")) << t->screen();
}

}  // namespace
