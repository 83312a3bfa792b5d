// UTF-8 files in `morva /N` on a terminal: shown with their characters, and written back with
// the bytes they had wherever they were not edited; files with a character CP437 lacks are
// kept as their bytes.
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

struct Utf8E2e : ::testing::Test {
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/morva-utf8-XXXXXX";
        work_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        if (!work_.empty()) std::filesystem::remove_all(work_);
    }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string file(const std::string& name) {
        std::ifstream in(work_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool waitForFile(const std::string& name, const std::string& content) {
        for (int i = 0; i < 160; ++i) {
            if (file(name) == content) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The File menu's Save.
    static void save(const TmuxSession& t) {
        t.keys("M-f");
        ASSERT_TRUE(t.waitFor("Save As")) << t.screen();
        t.type("s");
    }
    // Read new file (Shift+F10) with `name`, the offered name cleared first.
    static void readNewFile(const TmuxSession& t, const std::string& name) {
        t.keys("S-F10");
        ASSERT_TRUE(t.waitFor("New file:")) << t.screen();
        t.keys("C-y");
        t.type(name);
        t.keys("Enter");
    }
    std::string work_;
};

TEST_F(Utf8E2e, AUtf8FileShowsItsCharactersAndComesBackByteForByte) {
    const std::string box =
        "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\n"   // ┌──┐
        "\xE2\x94\x82ok\xE2\x94\x82\n"                         // │ok│
        "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98\n";  // └──┘
    const std::string accents =
        "caf\xC3\xA9 ni\xC3\xB1o \xC3\xBC"
        "ber\n";  // café niño über
    put("utf8.txt", accents + box + "plain\n");
    put("euro.txt", accents +
                        "5 \xE2\x82\xAC"
                        "\nplain\n");  // 5 €
    auto t = std::make_unique<TmuxSession>(
        "cd " + shellQuote(work_) + "; " + shellQuote(kMorva) + " /N; echo \"rc=$?\"; sleep 600", 80, 25);
    ASSERT_TRUE(t->waitFor("Line:")) << t->screen();

    readNewFile(*t, "utf8.txt");
    ASSERT_TRUE(t->waitFor("UTF8.TXT is UTF-8: shown in code page 437, saved as UTF-8")) << t->screen();
    EXPECT_TRUE(
        t->waitFor("caf\xC3\xA9 ni\xC3\xB1o \xC3\xBC"
                   "ber"))
        << t->screen();
    EXPECT_TRUE(t->waitFor("\xE2\x94\x82ok\xE2\x94\x82")) << t->screen();
    EXPECT_TRUE(t->waitFor("\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98")) << t->screen();
    // An edit on the last line, then Save from the File menu.
    t->keys("C-PgDn");
    t->keys("Up");
    t->keys("End");
    t->type("!");
    ASSERT_TRUE(t->waitFor("plain!")) << t->screen();
    save(*t);
    EXPECT_TRUE(waitForFile("utf8.txt", accents + box + "plain!\n")) << file("utf8.txt");
    EXPECT_EQ(file("utf8.bak"), accents + box + "plain\n");

    // The Euro sign is not in CP437: the file is kept as its bytes, shown as CP437 glyphs.
    readNewFile(*t, "euro.txt");
    ASSERT_TRUE(t->waitFor("EURO.TXT is UTF-8 with characters code page 437 lacks: kept as bytes")) << t->screen();
    EXPECT_TRUE(t->waitFor("caf\xE2\x94\x9C\xE2\x8C\x90")) << t->screen();  // é's bytes as ├⌐
    t->keys("C-PgDn");
    t->keys("Up");
    t->keys("End");
    t->type("!");
    ASSERT_TRUE(t->waitFor("plain!")) << t->screen();
    save(*t);
    EXPECT_TRUE(waitForFile("euro.txt", accents + "5 \xE2\x82\xAC\nplain!\n")) << file("euro.txt");
    t->keys("M-x");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
}

// A paste with characters CP437 lacks types the others and says how many it could not take;
// into a UTF-8 file the ones it took are saved as UTF-8.
TEST_F(Utf8E2e, APasteTellsWhatItCouldNotTypeAndTheRestIsSavedAsUtf8) {
    put("notes.txt", "caf\xC3\xA9\n");
    auto t = std::make_unique<TmuxSession>(
        "cd " + shellQuote(work_) + "; " + shellQuote(kMorva) + " /N; echo \"rc=$?\"; sleep 600", 80, 25);
    ASSERT_TRUE(t->waitFor("Line:")) << t->screen();
    readNewFile(*t, "notes.txt");
    ASSERT_TRUE(t->waitFor("NOTES.TXT is UTF-8")) << t->screen();
    t->keys("C-PgDn");
    { std::ofstream(work_ + "/paste", std::ios::binary) << "\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x80\x94 na\xC3\xAFve"; }
    t->tmux("load-buffer " + shellQuote(work_ + "/paste"));
    t->tmux("paste-buffer -t t");
    ASSERT_TRUE(t->waitFor("3 pasted characters were not typed: not in code page 437. Press any key..."))
        << t->screen();
    t->keys("Escape");
    ASSERT_TRUE(t->waitFor("NOTES.TXT     Line: 2")) << t->screen();
    EXPECT_TRUE(t->waitFor("hi  na\xC3\xAFve")) << t->screen();
    save(*t);
    EXPECT_TRUE(waitForFile("notes.txt", "caf\xC3\xA9\nhi  na\xC3\xAFve\n")) << file("notes.txt");
    t->keys("M-x");
    ASSERT_TRUE(t->waitForLine("rc=0")) << t->screen();
}

}  // namespace
