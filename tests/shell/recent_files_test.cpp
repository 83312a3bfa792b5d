// The recent-files list and its " FILES " pick list.
#include <gtest/gtest.h>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/recent_files.h"
#include "shell_fixture.h"
#include "toolkit/colors.h"

namespace shell::test {
namespace {

// Checks the recent-files list on its own, then through the pick list of a running editor. The
// list test needs no machine. The window tests queue keys and checks first and run nothing until
// popUp() plays them, so the order of the press, type and then calls is the order of the scenario.
TEST(RecentFilesList, SixNamesDropTheFirstAndRepeatsAreKept) {
    RecentFiles r;
    for (const char* n : {"ONE", "TWO", "TWO", "C:\\DIR\\FOUR.TXT", "FIVE", "SIX"}) r.push(n);
    const char* expected[] = {"SIX", "FIVE", "C:\\DIR\\FOUR.TXT", "TWO", "TWO"};
    for (int i = 1; i <= RecentFiles::kCount; ++i) EXPECT_EQ(r.entry(i), expected[i - 1]) << "entry " << i;
}

class PickListTest : public ShellTest {};

TEST_F(PickListTest, ShowsFileNamePartsProtectsEmptyEntriesAndLoadsTheChoice) {
    writeFile("two.txt", "second file\r\n");
    createWindows();
    // Pushed first, so it ends up on the second row below ONE.TXT; loading it shows that the Down
    // keys moved the choice. The drive prefix leads to the two.txt written above, as D: is the
    // fixture's host directory.
    sh->recent.push("D:\\TWO.TXT");
    sh->recent.push("ONE.TXT");
    uint8_t normal = toolkit::attrOf(m, config::colorRecord().Editor[0]);
    uint8_t selected = toolkit::attrOf(m, config::colorRecord().Editor[20]);
    uint8_t guarded = toolkit::attrOf(m, config::colorRecord().Editor[21]);
    press(keys::AltF3);
    then([&] {
        EXPECT_NE(text(5, 3, 16).find(" FILES "), std::string::npos) << dump();
        EXPECT_EQ(text(6, 4, 15), "ONE.TXT     ");
        EXPECT_EQ(text(7, 4, 15), "TWO.TXT     ");  // the entry's file-name part
        EXPECT_EQ(attrAt(6, 4), selected);
        EXPECT_EQ(attrAt(7, 4), normal);
        EXPECT_EQ(attrAt(8, 4), guarded);
    });
    press(keys::Down, 3);  // stops on the last name: empty entries cannot be chosen
    then([&] { EXPECT_EQ(attrAt(7, 4), selected); });
    press(keys::Enter);
    then([&] {
        EXPECT_EQ(sh->edwin->text().first->view(), "second file");
        EXPECT_EQ(text(5, 3, 16).find(" FILES "), std::string::npos) << dump();
    });
    press(keys::alt('X'));
    popUp();
    EXPECT_EQ(sh->recent.entry(1), "ONE.TXT");  // choosing does not reorder the list
}

TEST_F(PickListTest, WithAnEmptyListOnlyTheFirstItemCanBeChosenAndDoesNothing) {
    createWindows();
    type("kept");
    press(keys::AltF3);
    press(keys::Down);
    press(keys::Enter);
    type("!");
    press(keys::alt('X'));
    // The typed text is unsaved, so leaving asks about it; n declines. The test above loads a file
    // without changing it and queues no answer.
    type("n");
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "kept!");
}

}  // namespace
}  // namespace shell::test
