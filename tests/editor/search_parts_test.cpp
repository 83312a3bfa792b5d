// The pieces of searching that need no editor: the options string and finding in one line.
#include <gtest/gtest.h>

#include "editor/edwin_core.h"
#include "editor/search.h"

namespace editor::test {
namespace {

TEST(SearchParts, OptionLettersInEitherCaseSelectSwitches) {
    struct Case {
        std::string_view options;
        uint8_t switches;
    } cases[] = {
        {"", 0},
        {"b", sw::Backward},
        {"GU", sw::Global | sw::IgnoreCase},
        {"lN", sw::Local | sw::NoAsk},
        {"x9 g", sw::Global},  // other characters are ignored
    };
    for (const Case& c : cases) EXPECT_EQ(searchSwitches(c.options), c.switches) << "options \"" << c.options << "\"";
}

TEST(SearchParts, FindInLooksFromTheStartColumnInTheSearchDirection) {
    struct Case {
        std::string_view text, pattern;
        int start;
        bool forward;
        int column;
    } cases[] = {
        {"abcabc", "abc", 1, true, 1},  {"abcabc", "abc", 2, true, 4},
        {"abcabc", "abc", 0, true, 1},                                   // a start before the line is its first column
        {"abcabc", "abc", 5, true, 0},  {"abcabc", "abc", 6, false, 4},  // backward: the last start that fits
        {"abcabc", "abc", 3, false, 1}, {"ab", "abc", 1, true, 0},       // longer than the line
        {"ab", "abc", 2, false, 0},     {"aaab", "aab", 1, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findIn(c.text, c.pattern, c.start, c.forward), c.column)
            << "\"" << c.pattern << "\" in \"" << c.text << "\" from " << c.start
            << (c.forward ? " forward" : " backward");
}

}  // namespace
}  // namespace editor::test
