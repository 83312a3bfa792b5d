// Line storage in the image heap, the reserve and the low-memory warnings.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;

TEST(LineStore, TextBlocksComeInEightByteGranules) {
    struct Case {
        unsigned len;
        uint8_t granules;
    } cases[] = {{0, 1}, {7, 1}, {8, 2}, {15, 2}, {16, 3}, {254, 32}, {255, 32}};
    for (auto c : cases) {
        SCOPED_TRACE(c.len);
        Ed e;
        LineStore st(*e.heap);
        uint32_t before = e.heap->freeTotal();
        EdLine* l = st.create(std::string(c.len, 'g'));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->granules, c.granules);
        EXPECT_EQ(l->length(), c.len);
        EXPECT_EQ(before - e.heap->freeTotal(), lineCost(c.len));
        st.destroy(l);
        EXPECT_EQ(e.heap->freeTotal(), before);
    }
}

TEST(LineStore, SetTextTrimsAndKeepsTheBlockWhenItFits) {
    Ed e;
    LineStore st(*e.heap);
    EdLine* l = st.create("abc  ");  // created unchanged, trailing spaces and all
    EXPECT_EQ(l->view(), "abc  ");
    uint8_t* block = l->text;
    EXPECT_TRUE(st.setText(l, "abcdefg  "));
    EXPECT_EQ(l->view(), "abcdefg");
    EXPECT_EQ(l->text, block);  // still one granule
    EXPECT_TRUE(st.setText(l, "abcdefgh"));
    EXPECT_EQ(l->granules, 2);
    EXPECT_NE(l->text, block);
    EXPECT_TRUE(st.setText(l, ""));
    EXPECT_EQ(l->granules, 1);
    st.destroy(l);
}

TEST(LineStore, ALineThatCannotGrowKeepsItsOldText) {
    Ed e(78, 19, 0x1400);
    LineStore st(*e.heap);
    EdLine* l = st.create("short", 0);
    ASSERT_NE(l, nullptr);
    // Take the heap down to just above the reserve.
    while (e.heap->freeTotal() > kReserve + 64) {
        if (!e.heap->allocate(8)) break;
    }
    EXPECT_FALSE(st.setText(l, std::string(200, 'L')));
    EXPECT_EQ(l->view(), "short");
    EXPECT_TRUE(l->flags & lineflag::Refused);
    EXPECT_GE(e.heap->freeTotal(), kReserve);
    EXPECT_TRUE(st.setText(l, "sho"));  // shrinking always works
    EXPECT_FALSE(l->flags & lineflag::Refused);
    st.destroy(l);
}

TEST(Memory, WarningThresholds) {
    struct Case {
        int32_t r;
        bool warn;
    } cases[] = {{3072, true}, {2048, true}, {1984, true}, {1008, true}, {4096, false},
                 {1000, false}, {4032, true}, {4040, false}, {1024, true}, {1016, false}, {16, true}, {0, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(lowMemoryWarningDue(c.r), c.warn);
    }
}

TEST(Memory, TypingUntilTheHeapRunsOutKeepsTheReserveAndEveryLine) {
    Ed e(78, 19, 0x2400);
    e.ed->clearOption(opt::WordWrap | opt::AutoIndent);
    int typed = 0, refused = 0, warnings = 0;
    for (int i = 0; i < 20000 && refused < 5; ++i) {
        size_t errors = e.script.errors.size();
        bool split = e.ed->col() > 60;
        int32_t lines = e.ed->lineCount();
        if (split) e.run(Select);
        else e.type("x");
        ASSERT_GE(e.ed->freeHeap(), kReserve) << "after command " << i;
        for (size_t k = errors; k < e.script.errors.size(); ++k) {
            auto& [code, msg] = e.script.errors[k];
            if (code == err::LowMemory) {
                ++warnings;
                int r = std::stoi(msg.substr(std::string("Warning: only ").size()));
                EXPECT_EQ(msg, "Warning: only " + std::to_string(r) + " bytes left");
                EXPECT_TRUE(lowMemoryWarningDue(r)) << r;
                EXPECT_EQ(r, int32_t(e.ed->freeHeap()) - int32_t(kReserve));
            } else {
                EXPECT_EQ(code, err::Memory);
                EXPECT_EQ(msg, "Out of memory");
                ++refused;
            }
        }
        bool failed = e.script.errors.size() > errors && e.script.errors.back().first == err::Memory;
        if (!split && !failed) ++typed;
        if (split && !failed) {
            EXPECT_EQ(e.ed->lineCount(), lines + 1);
        }
    }
    EXPECT_GT(warnings, 3);
    EXPECT_EQ(refused, 5);
    size_t total = 0;
    for (const std::string& l : e.lines()) {
        EXPECT_EQ(l, std::string(l.size(), 'x'));
        total += l.size();
    }
    EXPECT_EQ(total, size_t(typed));
}

TEST(Memory, EnterWithoutMemoryChangesNothing) {
    Ed e(78, 19, 0x1800);
    e.setLines({"abcdef"});
    e.at(1, 4);
    while (e.heap->freeTotal() >= kReserve + lineCost(0)) {
        if (!e.heap->allocate(8)) break;
    }
    e.run(Select);
    EXPECT_EQ(e.lines(), std::vector<std::string>{"abcdef"});
    EXPECT_EQ(e.errorCodes(), std::vector<uint16_t>{err::Memory});
    EXPECT_EQ(e.cursor(), (std::pair<int32_t, int>{1, 4}));
}

TEST(Options, SetAndClearLeaveTheInternalBits) {
    Ed e;
    uint32_t before = e.ed->options();
    EXPECT_TRUE(e.ed->testOption(opt::OwnsText));
    e.ed->clearOption(0xFFFFFFFF);
    EXPECT_EQ(e.ed->options(), before & opt::InternalMask);
    e.ed->setOption(0xFFFFFFFF);
    EXPECT_EQ(e.ed->options(), (before & opt::InternalMask) | ~opt::InternalMask);
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
    EXPECT_TRUE(e.ed->testOption(opt::Modified | opt::InsertMode));
}

}  // namespace
}  // namespace editor::test
