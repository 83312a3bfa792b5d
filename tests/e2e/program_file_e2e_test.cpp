// A program is its file, end to end in tmux: in a `vpc` session and in the session a MORVA
// copy starts, MORINST (typed in the shell) patches the morva beside it, naming its path; the
// patched copy typed there shows its banner, pops up on its hotkey and not on Alt+Tab, with
// its colour and tab size; patched again while resident, it keeps what it was loaded with
// and the next start takes the patch; a renamed copy keeps its own settings; a text file
// named MORVA.EXE is refused with DOS's error and nothing runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

// A green background (the patched editor text colour 2E): no window of the shipped colours has one.
const std::regex kGreenBackground("\x1b\\[(?:[0-9]+;)*42(?:;[0-9]+)*m");

struct ProgramFileE2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/program-file-e2e-XXXXXX";
        work_ = mkdtemp(tmpl);
        for (const char* f : {"morva", "morinst", "EDIT.HLP"})
            std::filesystem::copy_file(std::string(MORVA_BIN_DIR) + "/" + f, work_ + "/" + f);
        // The renamed copy, with the settings MORVA was built with.
        std::filesystem::copy_file(work_ + "/morva", work_ + "/EDITOR.EXE");
        // The text both editors open: a tab shows the configured tab size.
        std::ofstream(work_ + "/NONAME", std::ios::binary) << "x\ty\r\n";
        // Beside a morva, a text file that DOS finds first under the name MORVA.EXE.
        std::filesystem::create_directory(work_ + "/text");
        std::filesystem::copy_file(work_ + "/morva", work_ + "/text/morva");
        std::ofstream(work_ + "/text/MORVA.EXE") << "echo ran-the-text\n";
        std::filesystem::permissions(work_ + "/text/MORVA.EXE", std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    std::unique_ptr<TmuxSession> session(const std::string& program) const {
        return std::make_unique<TmuxSession>("cd " + shellQuote(work_) +
                                                 "; env PS1='pc$ ' VPC_SHELL=/bin/sh VPC_EMS=2048 " + program +
                                                 "; echo session-rc=$?; sleep 600",
                                             80, 25);
    }
    static void command(const TmuxSession& t, const std::string& line) {
        t.keys("C-u");
        t.type(line);
        t.keys("Enter");
    }
    static bool escapeUntilGone(const TmuxSession& t, const std::string& text) {
        t.keys("Escape");
        for (int i = 0; i < 160; ++i) {
            if (t.screen().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static bool greenOnScreen(const TmuxSession& t) {
        return std::regex_search(t.tmux("capture-pane -p -e -t t"), kGreenBackground);
    }

    // MORINST typed in the session: it names the MORVA.EXE it patches, then the hotkey becomes
    // Alt+Q with that name, the tab size 4 and the editor's text colour 2E; saved.
    void patchWithMorinst(const TmuxSession& t) const {
        command(t, "./morinst");
        ASSERT_TRUE(t.waitFor("Edit key assignments for calculator")) << t.screen();
        const std::string dosDir = t.waitForMatch(std::regex("Patching (C:\\\\TMP\\\\\\S*\\\\MORVA\\.EXE)"));
        EXPECT_FALSE(dosDir.empty()) << "the screen names the file it patches\n" << t.screen();
        t.keys("Home Down Down Down Down Down Enter");
        ASSERT_TRUE(t.waitFor("Configuration Options")) << t.screen();
        t.type("$0810");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("Enter hotkey prompt to display when going resident")) << t.screen();
        t.type("Alt+Q");
        t.keys("Enter");
        t.keys("Down Down Down Down Down Down Down Down Down Down Down");
        ASSERT_TRUE(t.waitFor("Enter size for fixed tabs")) << t.screen();
        t.type("4");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("Enable word wrap at right margin?")) << t.screen();
        ASSERT_TRUE(escapeUntilGone(t, "Configuration Options")) << t.screen();
        t.keys("Home Down Down Down Down Enter");
        ASSERT_TRUE(t.waitFor("Press <Enter> to select, <Esc> to return to main menu")) << t.screen();
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("Press <Enter> to select, <Esc> to cancel")) << t.screen();
        t.keys("Right Enter");
        ASSERT_TRUE(t.waitFor("Text                          2E")) << t.screen();
        ASSERT_TRUE(escapeUntilGone(t, " Colors ")) << t.screen();
        t.keys("End Enter");
        ASSERT_TRUE(t.waitFor("Save changes to disk? [Y]")) << t.screen();
        t.type("y");
        ASSERT_TRUE(t.waitForLine("pc$")) << t.screen();
    }
    // MORINST again, while the patched copy is resident: only the tab size, now 2.
    void patchTabSize(const TmuxSession& t) const {
        command(t, "./morinst");
        ASSERT_TRUE(t.waitFor("Edit key assignments for calculator")) << t.screen();
        t.keys("Home Down Down Down Down Down Enter");
        ASSERT_TRUE(t.waitFor("Configuration Options")) << t.screen();
        t.keys("Down Down Down Down Down Down Down Down Down Down Down Down Down");
        ASSERT_TRUE(t.waitFor("Enter size for fixed tabs")) << t.screen();
        t.type("2");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("Enable word wrap at right margin?")) << t.screen();
        ASSERT_TRUE(escapeUntilGone(t, "Configuration Options")) << t.screen();
        t.keys("End Enter");
        ASSERT_TRUE(t.waitFor("Save changes to disk? [Y]")) << t.screen();
        t.type("y");
        ASSERT_TRUE(t.waitForLine("pc$")) << t.screen();
    }
    // `line` run once: the editor shows NONAME's tab as `tabbed`, green exactly when `green`.
    static void runOnce(const TmuxSession& t, const std::string& line, const std::string& tabbed, bool green) {
        command(t, line);
        ASSERT_TRUE(t.waitFor("Line:")) << t.screen();
        EXPECT_TRUE(t.waitFor("\xe2\x94\x82" + tabbed + " ")) << line << "\n" << t.screen();
        EXPECT_EQ(greenOnScreen(t), green) << line;
        t.keys("M-x");
        ASSERT_TRUE(t.waitForLine("pc$")) << t.screen();
    }
    // The patched copy goes resident: its banner; Alt+Tab reaches the shell, Alt+Q pops it up
    // in its colour and tab size.
    static void patchedGoesResident(const TmuxSession& t) {
        command(t, "./morva");
        ASSERT_TRUE(t.waitFor("MORVA 2.0 Going Resident. Press <Alt+Q> to Popup")) << t.screen();
        t.keys("M-Tab");
        command(t, "echo after-alt-tab");
        ASSERT_TRUE(t.waitForLine("after-alt-tab")) << "Alt+Tab pops nothing up\n" << t.screen();
        t.keys("M-q");
        ASSERT_TRUE(t.waitFor("Line:")) << t.screen();
        EXPECT_TRUE(t.waitFor("\xe2\x94\x82x   y ")) << t.screen();
        EXPECT_TRUE(greenOnScreen(t));
        t.keys("C-k C-q");
        ASSERT_TRUE(t.waitFor("after-alt-tab")) << t.screen();
    }
    // A text file that DOS finds as MORVA.EXE: DOS's error, and nothing of it runs.
    static void textFileIsRefused(const TmuxSession& t) {
        command(t, "(cd text && ./morva /N; echo text-rc=$?)");
        ASSERT_TRUE(t.waitForLine("text-rc=1")) << t.screen();
        EXPECT_TRUE(t.waitFor("\\TEXT\\MORVA.EXE: not a program this PC can run")) << t.screen();
        EXPECT_EQ(t.screen().find("ran-the-text"), std::string::npos) << t.screen();
    }
    std::string work_;
};

TEST_F(ProgramFileE2e, InAVpcSessionEachCopyRunsWithTheSettingsItsFileHolds) {
    auto t = session(shellQuote(std::string(MORVA_BIN_DIR) + "/vpc"));
    ASSERT_TRUE(t->waitForLine("pc$")) << t->screen();
    patchWithMorinst(*t);
    patchedGoesResident(*t);
    runOnce(*t, "./EDITOR.EXE /N", "x       y", false);
    runOnce(*t, "./morva /N", "x   y", true);
    // Patched again while resident: the resident copy keeps what it was loaded with, the next
    // start of the file takes the patch.
    patchTabSize(*t);
    t->keys("M-q");
    ASSERT_TRUE(t->waitFor("Line:")) << t->screen();
    EXPECT_TRUE(t->waitFor("\xe2\x94\x82x   y ")) << t->screen();
    t->keys("C-k C-q");
    ASSERT_TRUE(t->waitForLine("pc$")) << t->screen();
    runOnce(*t, "./morva /N", "x y", true);
    textFileIsRefused(*t);
    command(*t, "exit");
    EXPECT_TRUE(t->waitForLine("session-rc=0")) << t->screen();
}

TEST_F(ProgramFileE2e, InTheSessionARenamedCopyStartsMorinstAndThePatchedCopyRunToo) {
    auto t = session("./EDITOR.EXE");
    ASSERT_TRUE(t->waitFor("MORVA 2.0 Going Resident. Press <Alt+Tab> to Popup")) << t->screen();
    ASSERT_TRUE(t->waitForLine("pc$")) << t->screen();
    patchWithMorinst(*t);
    // The resident copy keeps the settings it was loaded with.
    t->keys("M-Tab");
    ASSERT_TRUE(t->waitFor("Line:")) << t->screen();
    EXPECT_TRUE(t->waitFor("\xe2\x94\x82x       y ")) << t->screen();
    EXPECT_FALSE(greenOnScreen(*t));
    t->keys("C-k C-q");
    ASSERT_TRUE(t->waitForLine("pc$")) << t->screen();
    runOnce(*t, "./morva /N", "x   y", true);
    command(*t, "./EDITOR.EXE /U");
    ASSERT_TRUE(t->waitFor("MORVA unloaded")) << t->screen();
    patchedGoesResident(*t);
    textFileIsRefused(*t);
}

}  // namespace
