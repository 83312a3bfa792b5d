// Line storage in the image heap, the reserve and the low-memory warnings.
#include "ed_fixture.h"

namespace editor::test {
namespace {

using namespace cmd;

// The tests check line storage first on its own and then through editor commands that run short of
// heap. The usual path is to set up the text, take the heap down to the reserve or a known amount
// above it, run one command, and compare text, errors and free bytes. Heap preparation has to come
// last, because setting text and marking blocks may use memory too. The common rule is that an
// edit which cannot be stored leaves the old text whole, reports the failure and never eats into
// the reserve.
TEST(LineStore, TextBlocksComeInEightByteGranules) {
    struct Case {
        unsigned len;
        // The count is len / 8 + 1, so a length that is a multiple of 8 already needs one more
        // granule: 7 gives 1, 8 gives 2, 255 gives 31 + 1 = 32.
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
        // lineCost must agree with what the heap really loses, since other tests use it to work
        // out how much to leave free.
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
    // Trimming comes before the size is chosen: nine characters become seven, which still fit the
    // one granule.
    EXPECT_TRUE(st.setText(l, "abcdefg  "));
    EXPECT_EQ(l->view(), "abcdefg");
    EXPECT_EQ(l->text, block);  // still one granule
    // Eight characters need a second granule, so the text moves to another block and any pointer
    // to the old one is stale.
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
        // These blocks are not freed one by one; they only use up space in this test's own heap.
        if (!e.heap->allocate(8)) break;
    }
    // 200 characters need 26 granules, or 208 bytes, with at most 64 free above the reserve. The
    // call must fail before it touches the old text, and the Refused flag records this on the line
    // until a later store succeeds.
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
        // Low memory alone is not enough for a warning; only certain values trigger one. 4032 (63
        // * 64) and 1984 (31 * 64) warn while 4040 does not. Below 1024 the steps are finer: 1008
        // (63 * 16) and 16 warn, 1000 and 1016 do not. 4096 is still silent.
        bool warn;
    } cases[] = {{3072, true}, {2048, true},  {1984, true}, {1008, true},  {4096, false}, {1000, false},
                 {4032, true}, {4040, false}, {1024, true}, {1016, false}, {16, true},    {0, true}};
    for (auto c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(lowMemoryWarningDue(c.r), c.warn);
    }
}

// Takes the heap down to exactly `bytes` free, with one block from its free space.
void leaveFree(Ed& e, uint32_t bytes) {
    uint32_t have = e.heap->freeTotal();
    ASSERT_GE(have, bytes + 16);
    ASSERT_NE(e.heap->allocate(have - bytes), nullptr);
    // Confirms that the allocator took exactly the difference, with no rounding; the tests below
    // compare free bytes for equality.
    ASSERT_EQ(e.heap->freeTotal(), bytes);
}

TEST(Memory, WarningsComeAtTheThresholdsAfterTypingTabAndEnter) {
    struct Op {
        const char* name;
        std::vector<std::string> text;
        int col;
        uint8_t command;
        uint32_t cost;  // heap the command takes
    } ops[] = {
        {"typed character", {""}, 1, Char, 0},
        {"fixed tab past the end", {""}, 1, Tab, 0},
        {"Enter at the end of a line", {"abc"}, 4, Select, lineCost(0)},
    };
    struct Case {
        int32_t r;
        bool warn;
    } cases[] = {{3072, true}, {2048, true}, {1984, true}, {1008, true}, {4096, false}, {1000, false}};
    for (const Op& op : ops) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(op.name) + ", R = " + std::to_string(c.r));
            Ed e(78, 19, 0x4000);
            // With smart tabs off, Tab is the fixed kind that the table names.
            e.ed->clearOption(opt::SmartTabs);
            e.setLines(op.text);
            e.at(1, op.col);
            // The command's own cost is added on top, so that exactly r bytes above the reserve
            // remain once it has run. The warning looks at the heap after the edit.
            leaveFree(e, kReserve + uint32_t(c.r) + op.cost);
            e.run(op.command, 'x');
            EXPECT_EQ(e.ed->freeHeap(), kReserve + uint32_t(c.r));
            if (c.warn) {
                ASSERT_EQ(e.script.errors.size(), 1u);
                EXPECT_EQ(e.script.errors[0].first, err::LowMemory);
                // The number shown leaves out the reserve: it is what the user can still fill.
                EXPECT_EQ(e.script.errors[0].second, "Warning: only " + std::to_string(c.r) + " bytes left");
            } else {
                EXPECT_TRUE(e.script.errors.empty());
            }
        }
    }
}

TEST(Memory, EditsThatCannotBeStoredKeepTheOldText) {
    const std::string noRoom = "Out of memory";
    const std::string noRoomBlock = "Insuffecient memory for block operation";
    struct Case {
        const char* name;
        // The texts sit just under a granule's end, so the smallest growth needs new heap.
        // "abcdefg" has 7 characters and one more makes 8; joining "abcd" and "efgh" gives 8;
        // centring "abcdef" at margin 10 adds two spaces, again 8.
        std::vector<std::string> text;
        std::pair<int32_t, int> cursor;
        std::vector<Step> prepare;  // run before the heap is taken down to the reserve
        std::vector<Step> steps;
        std::string message;
        // Only the Delete char case needs an option, since its join depends on DeleteJoins. Zero
        // switches nothing on.
        uint32_t setOpts = 0;
    } cases[] = {
        {"a typed character at the end", {"abcdefg"}, {1, 8}, {}, {"h"}, noRoom},
        {"a typed character inserted", {"abcdefg"}, {1, 3}, {}, {"h"}, noRoom},
        {"a fixed tab inserting spaces", {"abcdefg"}, {1, 2}, {ToggleTabs}, {Tab}, noRoom},
        {"a smart tab inserting spaces", {"abcdefgh x", "abcdefg"}, {2, 1}, {}, {Tab}, noRoom},
        {"Delete previous char joining", {"abcd", "efgh"}, {2, 1}, {}, {DelPrev}, noRoom},
        {"Delete char joining", {"abcd", "efgh"}, {1, 5}, {}, {DelChar}, noRoom, opt::DeleteJoins},
        {"Delete word joining", {"abcd", "efgh"}, {1, 5}, {}, {DelWord}, noRoom},
        {"Enter", {"abcdefg"}, {1, 4}, {}, {Select}, noRoom},
        {"Center line", {"abcdef"}, {1, 1}, {}, {Center}, noRoom},
        {"Paste",
         {"abcdefg", "xyz"},
         {2, 1},
         {BlockBegin, Right, Right, BlockEnd, clip::Copy, Down},
         {clip::Paste},
         noRoomBlock},
        {"Copy block",
         {"abcdefg", "xyz"},
         {2, 1},
         {BlockBegin, Right, Right, BlockEnd, Down},
         {CopyBlock},
         noRoomBlock},
        {"Indent block", {"abcdefg", "xyz"}, {1, 2}, {BlockBegin, Down, BlockEnd}, {IndentBlock}, noRoomBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e(78, 19, 0x2000);
        e.ed->enableOption(c.setOpts);
        e.ed->setRightMargin(10);
        e.setLines(c.text);
        e.at(c.cursor.first, c.cursor.second);
        play(e, c.prepare);
        // Not a byte is left above the reserve from here on, so any step that has to allocate is
        // refused.
        leaveFree(e, kReserve);
        play(e, c.steps);
        EXPECT_EQ(e.lines(), c.text);
        ASSERT_EQ(e.script.errors.size(), 1u);
        EXPECT_EQ(e.script.errors[0], (std::pair<uint16_t, std::string>{err::Memory, c.message}));
        // A failed command must give back whatever it took on the way.
        EXPECT_EQ(e.ed->freeHeap(), kReserve);
        for (const EdLine* l = e.ed->text().first; l; l = l->next) EXPECT_EQ(l->length(), l->view().size());
        e.checkView();
    }
}

TEST(Memory, AWrapWithoutMemoryKeepsTheTypedCharacterOnItsLine) {
    Ed e(78, 19, 0x2000);
    e.ed->setRightMargin(10);
    // 14 characters take two granules, which hold up to 15, so the 'n' itself fits without new
    // heap. Only the wrap needs another line, and that is what fails. The line then stays longer
    // than the margin of 10 with the cursor behind it at column 16.
    e.setLines({"abcdef ghijklm"});
    e.at(1, 15);
    leaveFree(e, kReserve);
    e.type("n");
    EXPECT_EQ(e.lines(), std::vector<std::string>{"abcdef ghijklmn"});
    EXPECT_EQ(e.cursor(), (std::pair<int32_t, int>{1, 16}));
    ASSERT_FALSE(e.script.errors.empty());
    EXPECT_EQ(e.script.errors[0], (std::pair<uint16_t, std::string>{err::Memory, "Out of memory"}));
    e.checkView();
}

TEST(Memory, ReplaceThatCannotBeStoredKeepsTheLine) {
    Ed e(78, 19, 0x2000);
    e.setLines({"a-a", "a"});
    leaveFree(e, kReserve);
    // Replacing one "a" in "a-a" makes 10 characters, which no longer fit the single granule.
    e.script.strings = {"a", "bbbbbbbb", "ng"};
    e.run(Replace);
    EXPECT_EQ(e.lines(), (std::vector<std::string>{"a-a", "a"}));
    EXPECT_EQ(e.ed->replacementCount(), 0);
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
    // Reported once: the replace ends there instead of meeting the same wall at every match.
    using Error = std::pair<uint16_t, std::string>;
    EXPECT_EQ(e.script.errors, (std::vector<Error>{{err::Memory, "Out of memory"}}));
}

TEST(Memory, ReformatThatRunsOutOfMemoryLosesNothing) {
    std::vector<std::string> text;
    for (int p = 0; p < 6; ++p) {
        for (int i = 0; i < 4; ++i) {
            std::string l;
            // Each word is unique and names its paragraph, line and place, so a lost, doubled or
            // misplaced word shows up when the sequences are compared.
            for (int w = 0; w < 9; ++w)
                l += "p" + std::to_string(p) + "l" + std::to_string(i) + "w" + std::to_string(w) + " ";
            text.push_back(l.substr(0, l.size() - 1));
        }
        text.push_back("");
    }
    // Splits at spaces and ignores the line structure, because a reformat that stops halfway may
    // leave the breaks anywhere.
    auto words = [](const std::vector<std::string>& lines) {
        std::vector<std::string> v;
        for (const std::string& l : lines) {
            size_t at = 0;
            while ((at = l.find_first_not_of(' ', at)) != std::string::npos) {
                size_t end = l.find(' ', at);
                v.push_back(l.substr(at, end - at));
                // At the last word end is npos: substr then takes the rest, and the next search
                // from npos finds nothing and ends the loop.
                at = end;
            }
        }
        return v;
    };
    for (uint8_t command : {Reformat, GlobalReformat}) {
        SCOPED_TRACE(command);
        Ed e(78, 19, 0x4000);
        e.setLines(text);
        // The words are 6 long and two would need 13 columns. That makes 6 * 4 * 9 = 216 lines,
        // against 400 bytes to spare.
        e.ed->setRightMargin(8);  // every word on a line of its own: far more lines than fit
        leaveFree(e, kReserve + 400);
        e.run(command);
        // One error even for the global command, which has to stop at the first failure rather
        // than report it again for later paragraphs.
        EXPECT_EQ(e.errorCodes(), std::vector<uint16_t>{err::Memory});
        EXPECT_EQ(words(e.lines()), words(text));
        EXPECT_GE(e.ed->freeHeap(), kReserve);
        for (const std::string& l : e.lines()) EXPECT_LE(l.size(), 255u);
        e.checkView();
    }
}

TEST(Memory, TypingUntilTheHeapRunsOutKeepsTheReserveAndEveryLine) {
    Ed e(78, 19, 0x2400);
    // Without wrap and auto indent only Enter makes lines, and the text holds nothing but typed
    // letters.
    e.ed->clearOption(opt::WordWrap | opt::AutoIndent);
    int typed = 0, refused = 0, warnings = 0;
    // The loop normally ends after five refusals; the upper bound only keeps a broken heap count
    // from running forever.
    for (int i = 0; i < 20000 && refused < 5; ++i) {
        size_t errors = e.script.errors.size();
        // A line is split once it holds 60 letters. If Enter is refused the cursor stays there, so
        // the next round tries Enter again.
        bool split = e.ed->col() > 60;
        int32_t lines = e.ed->lineCount();
        if (split) e.run(Select);
        else e.type("x");
        ASSERT_GE(e.ed->freeHeap(), kReserve) << "after command " << i;
        // Looks only at the errors this command added.
        for (size_t k = errors; k < e.script.errors.size(); ++k) {
            auto& [code, msg] = e.script.errors[k];
            if (code == err::LowMemory) {
                ++warnings;
                int r = std::stoi(msg.substr(std::string("Warning: only ").size()));
                EXPECT_EQ(msg, "Warning: only " + std::to_string(r) + " bytes left");
                EXPECT_TRUE(lowMemoryWarningDue(r)) << r;
                // The warning must quote the heap as it stands after the command, not before.
                EXPECT_EQ(r, int32_t(e.ed->freeHeap()) - int32_t(kReserve));
            } else {
                EXPECT_EQ(code, err::Memory);
                EXPECT_EQ(msg, "Out of memory");
                ++refused;
            }
        }
        bool failed = e.script.errors.size() > errors && e.script.errors.back().first == err::Memory;
        // Counts only accepted letters, which is what the text has to add up to at the end.
        if (!split && !failed) ++typed;
        if (split && !failed) { EXPECT_EQ(e.ed->lineCount(), lines + 1); }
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
    // Stops as soon as an empty line no longer fits above the reserve. The split would need one
    // for "def", so Enter must fail before it shortens "abcdef".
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
    uint32_t before = e.ed->editorOptions();
    EXPECT_TRUE(e.ed->testOption(opt::OwnsText));
    e.ed->clearOption(0xFFFFFFFF);
    EXPECT_EQ(e.ed->editorOptions(), before & opt::InternalMask);
    e.ed->enableOption(0xFFFFFFFF);
    // Enabling all bits sets each public option but cannot touch the internal ones. Modified is
    // among those, so callers cannot mark a text as changed this way.
    EXPECT_EQ(e.ed->editorOptions(), (before & opt::InternalMask) | ~opt::InternalMask);
    EXPECT_FALSE(e.ed->testOption(opt::Modified));
    // One set bit out of several is enough: Modified is clear here, InsertMode is set.
    EXPECT_TRUE(e.ed->testOption(opt::Modified | opt::InsertMode));
}

}  // namespace
}  // namespace editor::test
