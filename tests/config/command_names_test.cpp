// Command names as MORINST shows them and the per-window command lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/command_names.h"

namespace config {
namespace {

// The same number is looked up per window: 3 reads New line, Accept number or Select depending on
// where it is used. The last four rows are numbers without a name in the editor, for which the
// result is an empty string and not a fallback text.
TEST(CommandNamesTest, WindowNamesReplaceGeneralOnes) {
    const struct {
        Command c;
        KeyWindow w;
        const char* name;
    } cases[] = {
        {3, KeyWindow::Editor, "New line"},
        {3, KeyWindow::Calculator, "Accept number"},
        {3, KeyWindow::Calendar, "Select"},
        {4, KeyWindow::QuickRef, "Close window"},
        {7, KeyWindow::Editor, "Restore line"},
        {7, KeyWindow::Calendar, "Restore default"},
        {8, KeyWindow::Calendar, "Beginning of month"},
        {8, KeyWindow::Editor, "Cursor to start of line"},
        {16, KeyWindow::QuickRef, "Cursor left 10 cols"},
        {23, KeyWindow::QuickRef, "End of chart"},
        {23, KeyWindow::Editor, "End of file"},
        {65, KeyWindow::Editor, "Set marker 5"},
        {79, KeyWindow::Editor, "Jump to marker 9"},
        {154, KeyWindow::Calculator, "Hex $A"},
        {254, KeyWindow::Calendar, "Move cursor to today"},
        {1, KeyWindow::Editor, ""},
        {46, KeyWindow::Editor, ""},
        {200, KeyWindow::Editor, ""},
        {255, KeyWindow::Editor, ""},
    };
    for (auto c : cases) { EXPECT_EQ(commandName(c.c, c.w), c.name) << "command " << int(c.c); }
    // Without a window, 4 has its general name, which the chart's Close window replaces above.
    EXPECT_EQ(generalCommandName(4), "Quit");
}

TEST(CommandNamesTest, ListsOfferNamedCommandsOnce) {
    // The row counts include the separators, so the editor's 86 rows hold 75 commands and the
    // chart's 18 hold 16.
    const struct {
        KeyWindow w;
        size_t rows, separators;
    } lists[] = {{KeyWindow::Editor, 86, 11},
                 {KeyWindow::Calculator, 36, 4},
                 {KeyWindow::Calendar, 15, 1},
                 {KeyWindow::QuickRef, 18, 2}};
    for (const auto& l : lists) {
        SCOPED_TRACE(int(l.w));
        const auto list = commandList(l.w);
        EXPECT_EQ(list.size(), l.rows);
        EXPECT_EQ(size_t(std::count(list.begin(), list.end(), Command(0))), l.separators);
        for (Command c : list) {
            // Zero marks a separator. It may repeat and is not a command, so it is left out of
            // both the name check and the uniqueness check.
            if (c == 0) continue;
            EXPECT_FALSE(commandName(c, l.w).empty()) << int(c);
            EXPECT_EQ(std::count(list.begin(), list.end(), c), 1) << int(c);
        }
    }
}

}  // namespace
}  // namespace config
