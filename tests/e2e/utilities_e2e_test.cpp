// The utility windows in the real program on a terminal: morva /N, then the calculator, the
// calendar and the quick-reference chart in turn, each closed with Esc over the text.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>

#include "tmux_session.h"

namespace {

using e2e::shellQuote;
using e2e::TmuxSession;

const std::string kMorva = std::string(MORVA_BIN_DIR) + "/morva";

struct UtilitiesE2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-e2e-utils-XXXXXX";
        work_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    // Esc is told from the start of a key sequence only by the pause after it: send it and
    // wait until its effect shows.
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

TEST_F(UtilitiesE2e, CalculatorCalendarAndChartOpenAndCloseOverTheText) {
    TmuxSession t("cd " + shellQuote(work_) + "; " + shellQuote(kMorva) + " /N; echo \"rc=$?\"; sleep 600", 80, 25);
    ASSERT_TRUE(t.waitFor("Line:")) << t.screen();
    t.type("keep me");
    ASSERT_TRUE(t.waitFor("keep me")) << t.screen();

    t.keys("F3");
    ASSERT_TRUE(t.waitFor(" Float ")) << t.screen();
    t.type("12*3=");
    ASSERT_TRUE(t.waitFor("36 =")) << t.screen();
    ASSERT_TRUE(escapeUntilGone(t, "Calculator")) << t.screen();
    EXPECT_TRUE(t.waitFor("keep me")) << t.screen();

    // The calendar opens on this month, as the PC's clock (the host's local date) has it.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char title[32];
    std::strftime(title, sizeof title, "%B %Y", &local);
    t.keys("F4");
    ASSERT_TRUE(t.waitFor(title)) << title << "\n" << t.screen();
    EXPECT_TRUE(t.waitFor(" Sun Mon Tue Wed Thu Fri Sat ")) << t.screen();
    // Today's cell is the one under the cursor: a background of its own, not the grid's blue.
    const std::string colours = t.tmux("capture-pane -p -e -t t");
    std::smatch mark;
    const std::regex today("\x1b\\[4([0-7])m " + std::to_string(local.tm_mday) + " ");
    ASSERT_TRUE(std::regex_search(colours, mark, today)) << colours;
    EXPECT_NE(mark[1], "4") << colours;
    ASSERT_TRUE(escapeUntilGone(t, " Sun Mon Tue")) << t.screen();
    EXPECT_TRUE(t.waitFor("keep me")) << t.screen();

    t.keys("F9");
    ASSERT_TRUE(t.waitFor("Programmer's Quick Reference")) << t.screen();
    t.keys("C-PgDn");
    EXPECT_FALSE(t.waitForMatch(std::regex("255 .{2,8}11111111  FF")).empty()) << t.screen();
    ASSERT_TRUE(escapeUntilGone(t, "Programmer's Quick Reference")) << t.screen();
    EXPECT_TRUE(t.waitFor("keep me")) << t.screen();

    t.keys("M-x");
    ASSERT_TRUE(t.waitFor("File modified. Save it?")) << t.screen();
    t.keys("n");
    ASSERT_TRUE(t.waitForLine("rc=0")) << t.screen();
}

}  // namespace
