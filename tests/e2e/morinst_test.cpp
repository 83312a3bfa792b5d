// MORINST on the real binaries in tmux, as a new user would run it beside morva: every menu
// item opened and left, changes saved, only the six blocks' bytes changed, and the patched
// morva behaving differently, also while another morva is running from the same file.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "config/blocks.h"
#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

using Bytes = std::vector<uint8_t>;

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct MorinstE2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morinst-e2e-work-XXXXXX";
        work_ = mkdtemp(tmpl);
        for (const char* f : {"morva", "morinst", "EDIT.HLP"})
            std::filesystem::copy_file(std::string(MORVA_BIN_DIR) + "/" + f, work_ + "/" + f);
        original_ = readBytes(work_ + "/morva");
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    std::unique_ptr<TmuxSession> start(const std::string& command) {
        return std::make_unique<TmuxSession>("cd " + shellQuote(work_) + "; " + command + "; echo \"rc=$?\"; sleep 600",
                                             80, 25);
    }
    static bool escapeUntilGone(const TmuxSession& t, const std::string& text) {
        t.keys("Escape");
        for (int i = 0; i < 160; ++i) {
            if (t.screen().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Every differing byte of the patched morva lies inside one of the six blocks.
    void expectOnlyBlocksChanged(size_t atLeast) {
        Bytes now = readBytes(work_ + "/morva");
        ASSERT_EQ(now.size(), original_.size());
        std::vector<std::pair<size_t, size_t>> ranges;
        for (config::BlockId id : config::kInstallOrder) {
            config::BlockLocation at = config::locate(original_, id);
            ASSERT_EQ(at.count, 1u);
            ranges.push_back({at.dataOffset, at.dataOffset + config::block(id).data.size()});
        }
        size_t changed = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == original_[i]) continue;
            ++changed;
            bool inBlock = false;
            for (auto [from, to] : ranges) inBlock = inBlock || (i >= from && i < to);
            ASSERT_TRUE(inBlock) << "byte " << i << " outside the blocks changed";
        }
        EXPECT_GE(changed, atLeast);
        EXPECT_TRUE(std::filesystem::status(work_ + "/morva").permissions() ==
                    std::filesystem::status(std::string(MORVA_BIN_DIR) + "/morva").permissions());
    }
    // Options: the hotkey typed, the hotkey prompt and the tab size.
    static void changeOptions(const TmuxSession& t) {
        t.keys("Home Down Down Down Down Down Enter");
        ASSERT_TRUE(t.waitFor("Configuration Options"));
        t.type("$0C3B");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("Enter hotkey prompt to display when going resident"));
        t.type("Ctl+F1");
        t.keys("Enter");
        t.keys("Down Down Down Down Down Down Down Down Down Down Down");
        ASSERT_TRUE(t.waitFor("Enter size for fixed tabs"));
        t.type("4");
        t.keys("Enter");
        ASSERT_TRUE(t.waitFor("Enable word wrap at right margin?"));
        ASSERT_TRUE(escapeUntilGone(t, "Configuration Options"));
    }
    static void saveAndQuit(const TmuxSession& t) {
        t.keys("End Enter");
        ASSERT_TRUE(t.waitFor("Save changes to disk? [Y]")) << t.screen();
        t.type("y");
        ASSERT_TRUE(t.waitForLine("rc=0")) << t.screen();
    }
    std::string work_;
    Bytes original_;
};

TEST_F(MorinstE2e, EveryMenuItemOpensAndTheChangesReachMorva) {
    auto t = start("./morinst");
    ASSERT_TRUE(t->waitFor("MORVA Installation Program 2.01")) << t->screen();
    ASSERT_TRUE(t->waitFor("Edit key assignments for calculator"));
    // The four key editors open on their titles; three close with Esc unchanged, the
    // editor's list stays open for a change.
    const char* titles[] = {" Calculator ", " Calendar ", " Quick Reference Chart ", " Editor "};
    const int rows[] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        t->keys("Home");
        for (int d = 0; d < rows[i]; ++d) t->keys("Down");
        t->keys("Enter");
        ASSERT_TRUE(t->waitFor(titles[i])) << t->screen();
        ASSERT_TRUE(t->waitFor("Press <Enter> to select, <^R> to restore, <Esc> to exit"));
        if (i < 3) { ASSERT_TRUE(escapeUntilGone(*t, titles[i])) << t->screen(); }
    }
    // In the editor's list: "Cursor up" gets F11 in its third cell.
    t->keys("Right Right Enter");
    ASSERT_TRUE(t->waitFor(" Command ")) << t->screen();
    t->keys("F11");
    ASSERT_TRUE(t->waitFor("<F11>"));
    t->keys("Enter");
    ASSERT_TRUE(escapeUntilGone(*t, " Editor "));
    // Colours: the editor window's text colour from 1E to 2E.
    t->keys("Home Down Down Down Down Enter");
    ASSERT_TRUE(t->waitFor("Press <Enter> to select, <Esc> to return to main menu")) << t->screen();
    t->keys("Enter");
    ASSERT_TRUE(t->waitFor("Press <Enter> to select, <Esc> to cancel"));
    t->keys("Right Enter");
    ASSERT_TRUE(t->waitFor("Press <Enter> to select, <Esc> to return to main menu"));
    ASSERT_TRUE(t->waitFor("2E"));
    ASSERT_TRUE(escapeUntilGone(*t, " Colors "));
    changeOptions(*t);
    saveAndQuit(*t);
    expectOnlyBlocksChanged(5);

    // A fresh morva /N: F11 moves the cursor up.
    auto ed = start("./morva /N");
    ASSERT_TRUE(ed->waitFor("NONAME")) << ed->screen();
    ed->type("ab");
    ed->keys("Enter");
    ed->type("cd");
    ed->keys("F11");
    ed->type("X");
    EXPECT_TRUE(ed->waitFor("abX")) << ed->screen();
    // Left by the user: killed with a changed text, it would write a recovery file here.
    ed->leaveEditor("n");
    EXPECT_TRUE(ed->waitForLine("rc=0")) << ed->screen();
}

TEST_F(MorinstE2e, PatchingWorksWhileMorvaRunsFromTheSameFile) {
    auto running = start("./morva /N");
    ASSERT_TRUE(running->waitFor("NONAME")) << running->screen();
    auto t = start("./morinst");
    ASSERT_TRUE(t->waitFor("Edit key assignments for calculator")) << t->screen();
    changeOptions(*t);
    saveAndQuit(*t);
    expectOnlyBlocksChanged(3);
    running->type("still here");
    EXPECT_TRUE(running->waitFor("still here")) << running->screen();
    // Left by the user: killed with a changed text, it would write a recovery file here.
    running->keys("C-k C-q");
    EXPECT_TRUE(running->waitFor("Save it?")) << running->screen();
    running->type("n");
    EXPECT_TRUE(running->waitForLine("rc=0")) << running->screen();
}

// The editor's text highlight, changed in MORINST's colour list, is the calendar's highlight
// too: the day under the calendar's cursor shows it in the patched morva.
TEST_F(MorinstE2e, AChangedTextHighlightShowsOnTheCalendarsCursor) {
    auto t = start("./morinst");
    ASSERT_TRUE(t->waitFor("Edit key assignments for calculator")) << t->screen();
    t->keys("Home Down Down Down Down Enter");
    ASSERT_TRUE(t->waitFor("Press <Enter> to select, <Esc> to return to main menu")) << t->screen();
    t->keys("Down Down Down Down Enter");  // "Text highlight", colour byte 4F
    ASSERT_TRUE(t->waitFor("Press <Enter> to select, <Esc> to cancel"));
    t->keys("Right Enter");  // white on magenta: 5F
    ASSERT_TRUE(t->waitFor("Press <Enter> to select, <Esc> to return to main menu"));
    ASSERT_TRUE(t->waitFor("5F")) << t->screen();
    ASSERT_TRUE(escapeUntilGone(*t, " Colors "));
    saveAndQuit(*t);
    expectOnlyBlocksChanged(1);

    auto ed = start("./morva /N");
    ASSERT_TRUE(ed->waitFor("Line:")) << ed->screen();
    ed->keys("F4");
    ASSERT_TRUE(ed->waitFor(" Sun Mon Tue Wed Thu Fri Sat ")) << ed->screen();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string colours = ed->tmux("capture-pane -p -e -t t");
    std::smatch mark;
    const std::regex today("\x1b\\[4([0-7])m " + std::to_string(local.tm_mday) + " ");
    ASSERT_TRUE(std::regex_search(colours, mark, today)) << colours;
    EXPECT_EQ(mark[1], "5") << "magenta, as patched\n" << colours;
    ASSERT_TRUE(escapeUntilGone(*ed, " Sun Mon Tue")) << ed->screen();
    ed->keys("M-x");
    ASSERT_TRUE(ed->waitForLine("rc=0")) << ed->screen();
}

// MORVA.EXE reached through a link, and two MORINSTs on it: the first save patches the file
// the link leads to; the second is refused on its screen, its edits kept, and may leave.
TEST_F(MorinstE2e, ALinkedMorvaIsPatchedWhereItLeadsAndASecondSaveIsRefused) {
    std::filesystem::create_directory(work_ + "/real");
    std::filesystem::rename(work_ + "/morva", work_ + "/real/morva");
    std::filesystem::create_symlink("real/morva", work_ + "/morva");
    auto first = start("./morinst");
    auto second = start("./morinst");
    ASSERT_TRUE(first->waitFor("Edit key assignments for calculator")) << first->screen();
    ASSERT_TRUE(second->waitFor("Edit key assignments for calculator")) << second->screen();
    // The second: the editor window's text colour from 1E to 2E.
    second->keys("Home Down Down Down Down Enter");
    ASSERT_TRUE(second->waitFor("Press <Enter> to select, <Esc> to return to main menu")) << second->screen();
    second->keys("Enter");
    ASSERT_TRUE(second->waitFor("Press <Enter> to select, <Esc> to cancel"));
    second->keys("Right Enter");
    ASSERT_TRUE(second->waitFor("2E"));
    ASSERT_TRUE(escapeUntilGone(*second, " Colors "));
    changeOptions(*first);
    saveAndQuit(*first);
    EXPECT_TRUE(std::filesystem::is_symlink(work_ + "/morva")) << "still the link";
    expectOnlyBlocksChanged(3);
    Bytes firstSaved = readBytes(work_ + "/real/morva");

    second->keys("End Enter");
    ASSERT_TRUE(second->waitFor("Save changes to disk? [Y]")) << second->screen();
    second->type("y");
    ASSERT_TRUE(second->waitFor("MORVA.EXE changed since it was read: nothing saved. Press any key..."))
        << second->screen();
    EXPECT_EQ(readBytes(work_ + "/real/morva"), firstSaved);
    second->keys("Enter");
    ASSERT_TRUE(second->waitFor("Save changes and quit")) << "back in the main menu\n" << second->screen();
    second->keys("End Enter");
    ASSERT_TRUE(second->waitFor("MORVA.EXE has changed. Save over it? [N]")) << second->screen();
    second->type("n");
    ASSERT_TRUE(second->waitForLine("rc=0")) << second->screen();
    EXPECT_EQ(readBytes(work_ + "/real/morva"), firstSaved) << "the first save stays";
    EXPECT_TRUE(std::filesystem::is_symlink(work_ + "/morva"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_ + "/real"), {}), 1) << "no copy left behind";
}

}  // namespace
