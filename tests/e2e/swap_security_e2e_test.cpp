// Swap files as another user or another session of the same user meets them: a foreign swap
// file 1 put in place between pop-ups is never run and the text survives to the recovery
// file; a second MORVA on the same swap path, and a swap directory others may write, are
// refused at start-up saying why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tmux_session.h"

namespace {

using e2e::TmuxSession;

constexpr char kSwapMessage[] = "Cannot create swap file. Invalid path or drive not ready";

class SwapSecurityE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::haveTmux()) GTEST_SKIP() << "tmux is not installed";
        work_ = makeWork();
        other_ = makeWork();
    }
    void TearDown() override {
        for (const std::string& w : {work_, other_})
            if (!w.empty()) std::filesystem::remove_all(w);
    }
    static std::string makeWork() {
        char tmpl[] = "/tmp/morva-e2e-XXXXXX";
        std::string work = mkdtemp(tmpl);
        std::filesystem::create_directory(work + "/swap");
        chmod((work + "/swap").c_str(), 0700);
        return work;
    }
    static std::unique_ptr<TmuxSession> start(const std::string& work) {
        return std::make_unique<TmuxSession>(e2e::residentCommand(work, "VPC_EMS=0", "/PSWAP"), 80, 25);
    }
    // A start expected to be refused: the pane stays to be read (ended with the session).
    static std::unique_ptr<TmuxSession> startRefused(const std::string& work) {
        return std::make_unique<TmuxSession>(e2e::residentCommand(work, "VPC_EMS=0", "/PSWAP") + "; sleep 600", 80, 25);
    }
    std::string work_, other_;
};

// Between two pop-ups swap file 1 is replaced by another PC's image (a valid one, full of
// that process's pointers). The next pop-up shows the user's own text, and closing the pane
// leaves it in the recovery file.
TEST_F(SwapSecurityE2e, AForeignSwapFile1BetweenPopupsIsNeverRunAndTheTextReachesTheRecoveryFile) {
    auto t = start(work_);
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    t->keys("M-Tab");
    ASSERT_TRUE(t->waitFor("File  Block")) << t->screen();
    t->type("the user's own text");
    ASSERT_TRUE(t->waitFor("the user's own text")) << t->screen();
    t->leaveEditor("n");
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();

    {
        auto o = start(other_);
        ASSERT_TRUE(o->waitFor("pc$")) << o->screen();
        const std::string swap1 = work_ + "/swap/morswap1.$$$";
        ASSERT_TRUE(std::filesystem::remove(swap1));
        std::filesystem::copy_file(other_ + "/swap/morswap1.$$$", swap1);
        chmod(swap1.c_str(), 0600);
        o->type("exit");
        o->keys("Enter");
        EXPECT_TRUE(o->waitForLine("morva-rc=0")) << o->screen();
    }

    t->keys("M-Tab");
    ASSERT_TRUE(t->waitFor("File  Block")) << t->screen();
    EXPECT_TRUE(t->waitFor("the user's own text")) << t->screen();
    t->leaveEditor("n");
    ASSERT_TRUE(t->waitFor("pc$")) << t->screen();
    std::string pane = t->tmux("display -p -t t '#{pane_id}'");
    t->tmux("kill-pane -t " + pane.substr(0, pane.find('\n')));
    EXPECT_EQ(e2e::waitForFile(work_ + "/noname.sav"), "the user's own text\r\n");
}

// A second session of the same user starting MORVA on the same swap path is refused; the
// first one's text is untouched. Once the first session has gone, the path is free again.
TEST_F(SwapSecurityE2e, ASecondMorvaOnTheSameSwapPathIsRefusedUntilTheFirstHasGone) {
    auto first = start(work_);
    ASSERT_TRUE(first->waitFor("pc$")) << first->screen();
    first->keys("M-Tab");
    ASSERT_TRUE(first->waitFor("File  Block")) << first->screen();
    first->type("the first session's text");
    ASSERT_TRUE(first->waitFor("the first session's text")) << first->screen();
    first->leaveEditor("n");
    ASSERT_TRUE(first->waitFor("pc$")) << first->screen();

    auto second = startRefused(work_);
    EXPECT_TRUE(second->waitFor(kSwapMessage)) << second->screen();
    EXPECT_TRUE(second->waitFor("Another copy of MORVA is using this swap path.")) << second->screen();
    EXPECT_TRUE(second->waitForLine("morva-rc=1")) << second->screen();

    first->keys("M-Tab");
    EXPECT_TRUE(first->waitFor("the first session's text")) << first->screen();
    first->leaveEditor("n");
    ASSERT_TRUE(first->waitFor("pc$")) << first->screen();
    first->type("exit");
    first->keys("Enter");
    ASSERT_TRUE(first->waitFor("Save it?")) << first->screen();
    first->type("n");
    EXPECT_TRUE(first->waitForLine("morva-rc=0")) << first->screen();

    auto third = start(work_);
    EXPECT_TRUE(third->waitFor("pc$")) << third->screen();
    third->type("exit");
    third->keys("Enter");
    EXPECT_TRUE(third->waitForLine("morva-rc=0")) << third->screen();
}

// A swap directory other users may write (here one like /tmp: writable by all, sticky).
TEST_F(SwapSecurityE2e, ASwapDirectoryOthersMayWriteIsRefused) {
    chmod((work_ + "/swap").c_str(), 01777);
    auto t = startRefused(work_);
    EXPECT_TRUE(t->waitFor(kSwapMessage)) << t->screen();
    EXPECT_TRUE(t->waitFor("Other users can write to the swap directory.")) << t->screen();
    EXPECT_TRUE(t->waitForLine("morva-rc=1")) << t->screen();
    EXPECT_FALSE(std::filesystem::exists(work_ + "/swap/morswap1.$$$"));
}

}  // namespace
