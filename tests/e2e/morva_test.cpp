#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kMorva = std::string(MORVA_BIN_DIR) + "/morva";

struct MorvaE2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-e2e-work-XXXXXX";
        work_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    // A pane that runs morva in the work directory, then prints its exit status.
    std::unique_ptr<TmuxSession> start(const std::string& args) {
        return std::make_unique<TmuxSession>(
            "cd " + shellQuote(work_) + "; " + shellQuote(kMorva) + " " + args + "; echo \"rc=$?\"; sleep 600", 80, 25);
    }
    std::string file(const std::string& name) { return e2e::readFile(work_ + "/" + name); }
    bool fileThere(const std::string& name) { return std::filesystem::exists(work_ + "/" + name); }
    // Waits until a file holds `content` (the editor writes it while the pane goes on).
    bool waitForFile(const std::string& name, const std::string& content) {
        for (int i = 0; i < 160; ++i) {
            if (file(name) == content) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The pane's text without the blank rows below the last line written.
    static std::string written(const TmuxSession& t) {
        std::string s = t.screen();
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }
    // A lone Esc is told apart from the start of a key sequence only by the pause after it:
    // send it, then wait until its effect shows before the next key.
    static bool escapeUntilGone(const TmuxSession& t, const std::string& text) {
        t.keys("Escape");
        for (int i = 0; i < 160; ++i) {
            if (t.screen().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string work_;
};

TEST_F(MorvaE2e, UsagePrintsExactlyAndEndsWithZero) {
    int rc = -1;
    std::string out = e2e::run("cd " + shellQuote(work_) + " && " + shellQuote(kMorva) + " '/?'", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out,
              "\nUsage: MORVA [Options]\n\n"
              "Options are:\n"
              "  /N          Don't install as a TSR\n"
              "  /U          Unload MORVA from memory\n"
              "  /E          Don't use EMS\n"
              "  /A          use normal file attribute for swap file (instead of hidden)\n"
              "  /Ppathname  specify Pathname (no spaces) to use for swapping\n"
              "  /?          display this help screen\n");
    out = e2e::run("cd " + shellQuote(work_) + " && " + shellQuote(kMorva) + " /X", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.rfind("/X is an invalid option\n\nUsage: MORVA [Options]\n", 0), 0u) << out;
    out = e2e::run("cd " + shellQuote(work_) + " && " + shellQuote(kMorva) + " /u", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "MORVA not installed.\n");
}

// On a terminal, as a user types them: the usage and the invalid option come out as plain
// lines that stay on the terminal, and so does a failed start (no EDIT.HLP anywhere).
TEST_F(MorvaE2e, OnATerminalUsageErrorsAndAFailedStartStayAsLines) {
    const std::string usage =
        "\nUsage: MORVA [Options]\n\n"
        "Options are:\n"
        "  /N          Don't install as a TSR\n"
        "  /U          Unload MORVA from memory\n"
        "  /E          Don't use EMS\n"
        "  /A          use normal file attribute for swap file (instead of hidden)\n"
        "  /Ppathname  specify Pathname (no spaces) to use for swapping\n"
        "  /?          display this help screen\n";
    struct Case {
        std::string args, shown;
    };
    const Case cases[] = {
        {"'/?'", usage + "rc=0"},
        {"/X", "/X is an invalid option\n" + usage + "rc=0"},
        {"-x /N", "-x is an invalid option\n" + usage + "rc=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        auto t = start(c.args);
        ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
        EXPECT_EQ(written(*t), c.shown);
        EXPECT_FALSE(t->alternateOn());
    }

    // A copy of morva in a directory without EDIT.HLP, started where there is none either,
    // with a PATH that leads to none.
    std::filesystem::create_directory(work_ + "/alone");
    std::filesystem::copy_file(kMorva, work_ + "/alone/morva");
    std::filesystem::permissions(work_ + "/alone/morva", std::filesystem::perms::owner_all);
    TmuxSession t("cd " + shellQuote(work_) + "; PATH=/usr/bin:/bin ./alone/morva /N; echo \"rc=$?\"; sleep 600", 80,
                  25);
    ASSERT_TRUE(t.waitForLine("rc=1")) << t.screen();
    EXPECT_EQ(written(t), "Failed to Init PagedHelpWindow,  Status = 2\nrc=1");
    EXPECT_FALSE(t.alternateOn());
}

TEST_F(MorvaE2e, EditSearchCopySaveAndLeave) {
    auto t = start("/N");
    ASSERT_TRUE(t->waitFor("NONAME")) << t->screen();
    ASSERT_TRUE(t->waitFor("Line:")) << t->screen();
    t->type("hello world");
    t->keys("Enter");
    t->type("second line");
    ASSERT_TRUE(t->waitFor("second line")) << t->screen();
    // The File menu by Alt+F, Esc back to editing.
    t->keys("M-f");
    ASSERT_TRUE(t->waitFor("Save As")) << t->screen();
    ASSERT_TRUE(escapeUntilGone(*t, "Save As")) << t->screen();
    // Search for "world" through F2.
    t->keys("C-PgUp");
    t->keys("F2");
    ASSERT_TRUE(t->waitFor("Search for:")) << t->screen();
    t->type("world");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("Options")) << t->screen();
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("Line: 1     Col: 12 ")) << t->screen();  // just after the match
    // Mark the first line as a block and copy it below the second.
    t->keys("Home");
    t->keys("F7");
    t->keys("Down");
    t->keys("F8");
    t->keys("C-PgDn");
    t->keys("End");
    t->keys("Enter");
    t->keys("C-k");
    t->keys("c");
    ASSERT_TRUE(t->waitFor("hello world", 2)) << t->screen();
    // F10: save under a new name.
    t->keys("F10");
    ASSERT_TRUE(t->waitFor("Save file as:")) << t->screen();
    for (int i = 0; i < 10; ++i) t->keys("BSpace");
    t->type("notes.txt");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("NOTES.TXT")) << t->screen();
    const std::string first = "hello world\r\nsecond line\r\nhello world\r\n";
    EXPECT_TRUE(waitForFile("notes.txt", first)) << file("notes.txt");
    EXPECT_FALSE(fileThere("notes.bak"));  // nothing to back up on the first save
    // Change it (the cursor is still at the start of the copy) and save again through the
    // File menu's hot letter S: the first version becomes the backup.
    t->type("x");
    t->keys("M-f");
    ASSERT_TRUE(t->waitFor("Save As")) << t->screen();
    t->type("s");
    const std::string second = "hello world\r\nsecond line\r\nxhello world\r\n";
    ASSERT_TRUE(waitForFile("notes.txt", second)) << t->screen();
    EXPECT_EQ(file("notes.bak"), first);
    EXPECT_FALSE(t->screen().find("Save As") != std::string::npos) << t->screen();
    // Editing goes on; Alt+X asks to save the change, answered yes.
    t->type("y");
    t->keys("M-x");
    ASSERT_TRUE(t->waitFor("File modified. Save it?")) << t->screen();
    t->keys("y");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
    EXPECT_EQ(file("notes.txt"), "hello world\r\nsecond line\r\nxyhello world\r\n");
    EXPECT_EQ(file("notes.bak"), second);
}

TEST_F(MorvaE2e, ALongPasteIsTypedWhole) {
    auto t = start("/N");
    ASSERT_TRUE(t->waitFor("Line:")) << t->screen();
    std::string text, saved;
    int lines = 0;
    for (; text.size() < 100 * 1024; ++lines) {
        std::string line = "line " + std::to_string(lines) + " of a long paste";
        text += line + "\n";
        saved += line + "\r\n";
    }
    { std::ofstream(work_ + "/paste") << text; }
    t->tmux("load-buffer " + shellQuote(work_ + "/paste"));
    t->tmux("paste-buffer -t t");  // LF becomes Enter, as typed
    ASSERT_TRUE(t->waitFor("Line: " + std::to_string(lines + 1) + " ", 1, 120000)) << t->screen();
    t->keys("F10");
    ASSERT_TRUE(t->waitFor("Save file as:")) << t->screen();
    for (int i = 0; i < 10; ++i) t->keys("BSpace");
    t->type("paste.txt");
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("PASTE.TXT")) << t->screen();
    std::string got = file("paste.txt");
    ASSERT_EQ(got.size(), saved.size());
    EXPECT_TRUE(got == saved) << "the paste was typed changed";
    t->keys("M-x");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
}

TEST_F(MorvaE2e, DirectoryListLoadsAFileAndHelpFollowsAReference) {
    { std::ofstream(work_ + "/readme.txt") << "from the list\r\n"; }
    auto t = start("/N");
    ASSERT_TRUE(t->waitFor("NONAME")) << t->screen();
    t->keys("F5");
    ASSERT_TRUE(t->waitFor("Directory:")) << t->screen();
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("readme.txt")) << t->screen();
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("from the list")) << t->screen();
    ASSERT_TRUE(t->waitFor("README.TXT")) << t->screen();
    // F1: the topic index; Enter on the first topic, then a cross-reference in it.
    t->keys("F1");
    ASSERT_TRUE(t->waitFor("Topic Index")) << t->screen();
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("Moving the cursor", 2)) << t->screen();
    t->keys("End");  // the last page holds the "See also" references
    ASSERT_TRUE(t->waitFor("See also")) << t->screen();
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("split the line")) << t->screen();
    ASSERT_TRUE(escapeUntilGone(*t, "split the line")) << t->screen();  // back to the index
    ASSERT_TRUE(t->waitFor("Topic Index")) << t->screen();
    ASSERT_TRUE(escapeUntilGone(*t, "Topic Index")) << t->screen();
    t->keys("M-x");
    ASSERT_TRUE(t->waitFor("rc=0")) << t->screen();
}

// `cmake --install` puts the programs and the help file in <prefix>/bin; morva started from
// there through PATH, in a directory without a help file, finds its own.
TEST_F(MorvaE2e, TheInstalledMorvaFindsItsHelp) {
    const std::string prefix = work_ + "/prefix";
    int rc = -1;
    std::string out = e2e::run(shellQuote(MORVA_CMAKE_COMMAND) + " --install " + shellQuote(MORVA_BUILD_DIR) +
                                   " --prefix " + shellQuote(prefix) + " 2>&1",
                               &rc);
    ASSERT_EQ(rc, 0) << out;
    for (const char* name : {"morva", "vpc"}) {
        SCOPED_TRACE(name);
        std::filesystem::path p = prefix + "/bin/" + name;
        ASSERT_TRUE(std::filesystem::is_regular_file(p)) << out;
        EXPECT_NE(std::filesystem::status(p).permissions() & std::filesystem::perms::owner_exec,
                  std::filesystem::perms::none);
    }
    ASSERT_EQ(file("prefix/bin/EDIT.HLP").substr(0, 4), "MVH1") << out;

    std::filesystem::create_directory(work_ + "/elsewhere");
    TmuxSession t("cd " + shellQuote(work_ + "/elsewhere") + "; PATH=" + shellQuote(prefix + "/bin") +
                      ":/usr/bin:/bin morva /N; echo \"rc=$?\"; sleep 600",
                  80, 25);
    ASSERT_TRUE(t.waitFor("Line:")) << t.screen();
    t.keys("F1");
    ASSERT_TRUE(t.waitFor("Topic Index")) << t.screen();
    ASSERT_TRUE(escapeUntilGone(t, "Topic Index")) << t.screen();
    t.keys("M-x");
    ASSERT_TRUE(t.waitForLine("rc=0")) << t.screen();
}

// Run once, clicks as short as 20 ms all land: each moves the cursor to the column clicked.
TEST_F(MorvaE2e, RunOnceShortClicksAllLand) {
    auto t = start("/N");
    ASSERT_TRUE(t->waitFor("NONAME")) << t->screen();
    t->type("0123456789012345678901234567890123456789");
    ASSERT_TRUE(t->waitFor("Col: 41")) << t->screen();
    for (int col : {5, 10, 15, 20, 25, 30}) {
        t->mouse(true, 5, col);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the button held down
        t->mouse(false, 5, col);
        EXPECT_TRUE(t->waitFor("Col: " + std::to_string(col - 1) + " ")) << "a click at column " << col << "\n"
                                                                         << t->screen();
    }
    t->keys("M-x");
    ASSERT_TRUE(t->waitFor("Save it?")) << t->screen();
    t->type("n");
    EXPECT_TRUE(t->waitForLine("rc=0")) << t->screen();
}

}  // namespace
