// The editor menu: the bar and its pull-downs, hot letters, Esc back to editing, the items
// that hand a command to the editor, the live fields and the search option toggles.
#include <gtest/gtest.h>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/editor_menu.h"
#include "shell_fixture.h"
#include "toolkit/colors.h"

namespace shell::test {
namespace {

TEST(SearchOptionToggle, KeepsOnlyBGUOnceAndFlipsTheLetter) {
    struct Case {
        const char* before;
        char letter;
        const char* after;
    };
    const Case cases[] = {
        {"", 'G', "G"},      {"G", 'G', ""},     {"LN", 'U', "U"},   {"gu", 'G', "u"},
        {"BGG", 'U', "BGU"}, {"xbUb", 'B', "U"}, {"NUL", 'B', "UB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " toggling " + c.letter);
        EXPECT_EQ(toggledSearchOption(c.before, c.letter), c.after);
    }
    EXPECT_EQ(optionsText("lgNb"), "Options [GB]");
}

TEST(AgainField, KeepsItsBracketsAndShortensTheTextInside) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Again   []"},
        {"short", "Again   [short]"},
        {"8 chars!", "Again   [8 chars!]"},
        {"nine char", "Again   [nine ...]"},
        {"a search string of thirty ....", "Again   [a sea...]"},
    };
    for (auto [search, shown] : cases) EXPECT_EQ(againText(search), shown) << "search string: " << search;
}

class MenuTest : public ShellTest {
protected:
    void leaveWithoutSaving() {
        press(keys::alt('X'));
        type("n");
    }
    uint8_t menuAttr(int pair) { return toolkit::attrOf(m, config::colorRecord().Menu[pair]); }
};

TEST_F(MenuTest, AltFOpensTheFilePullDownAndEscGoesBackToEditing) {
    createWindows();
    type("ab");
    press(keys::Left);
    press(keys::alt('F'));
    then([&] {
        EXPECT_EQ(text(2, 3, 6), "File");
        EXPECT_EQ(text(2, 9, 13), "Block");
        EXPECT_EQ(text(2, 53, 61), "Clipboard");
        EXPECT_EQ(text(2, 64, 67), "Help");
        // The pull-down: single vertical and double horizontal lines around columns 4-15.
        EXPECT_EQ(uint8_t(text(3, 3, 3)[0]), 0xD5);
        EXPECT_EQ(uint8_t(text(3, 16, 16)[0]), 0xB8);
        EXPECT_EQ(uint8_t(text(11, 3, 3)[0]), 0xD4);
        const char* items[] = {"Open", "New", "Save", "Save As", "Pick File", "Print", "Exit"};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(text(4 + i, 4, 3 + int(strlen(items[i]))), items[i]) << dump();
        EXPECT_EQ(attrAt(4, 4), menuAttr(14));  // the current item's hot letter
        EXPECT_EQ(attrAt(4, 5), menuAttr(20));  // the current item
        EXPECT_EQ(attrAt(5, 4), menuAttr(22));  // another item's hot letter
        EXPECT_EQ(attrAt(5, 5), menuAttr(0));
        EXPECT_EQ(attrAt(8, 7), menuAttr(22));  // Pick File: the k
    });
    press(keys::Esc);
    then([&] { EXPECT_NE(uint8_t(text(3, 3, 3)[0]), 0xD5) << dump(); });
    type("X");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "aXb");  // the cursor stayed where it was
}

TEST_F(MenuTest, AHotLetterRunsItsItemAndEditingGoesOn) {
    createWindows();
    type("saved");
    press(keys::alt('F'));
    type("s");  // Save
    type("!");
    then([&] { EXPECT_EQ(readFile("noname"), "saved\r\n"); });
    press(keys::alt('F'));
    type("x");  // Exit: leaves without the save question
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "saved!");
    EXPECT_TRUE(sh->edwin->testOption(editor::opt::Modified));
}

TEST_F(MenuTest, SearchThroughTheMenuAndTheAgainField) {
    createWindows();
    type("alpha beta gamma beta");
    press(keys::Home);
    press(keys::alt('S'));
    then([&] {
        EXPECT_EQ(text(4, 17, 23), "Search ");
        EXPECT_EQ(text(6, 17, 35), "Again   []         ") << dump();
    });
    press(keys::Enter);  // "Search " is current
    then([&] { EXPECT_EQ(bottom().substr(0, 13), " Search for: ") << bottom(); });
    type("beta");
    press(keys::Enter);
    press(keys::Enter);  // no options
    then([&] { EXPECT_EQ(sh->edwin->col(), 11); });
    type(" ");  // the key after a match goes to the editor
    press(keys::alt('S'));
    then([&] { EXPECT_EQ(text(6, 17, 31), "Again   [beta] ") << dump(); });
    type("a");  // Again
    then([&] { EXPECT_EQ(sh->edwin->col(), 23); });
    press(keys::Right);
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "alpha beta  gamma beta");
}

TEST_F(MenuTest, TheAgainFieldOfALongSearchStringFitsThePullDown) {
    createWindows();
    sh->edwin->setSearch("a long search text", "", "");
    press(keys::alt('S'));
    then([&] {
        EXPECT_EQ(text(6, 16, 36),
                  "\xB3"
                  "Again   [a lon...] \xB3")
            << dump();
    });
    press(keys::Esc);
    leaveWithoutSaving();
    popUp();
}

// Copy's hot letter is p and Paste's is P: each types its own item; a letter that only one
// item has picks it in either case.
TEST_F(MenuTest, HotLettersMatchTheirExactCaseFirst) {
    struct Case {
        char letter;
        const char* line;  // the text after the command on "abcd", block "bc", cursor on d
    };
    const Case cases[] = {
        {'p', "abcd"},    // Copy: the block copied to the clipboard, the text unchanged
        {'P', "abcbcd"},  // Paste: the clipboard (bc, copied first) inserted at the cursor
        {'c', "ad"},      // Cut
        {'C', "ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("hot letter ") + c.letter);
        createWindows();
        type("abcd");
        press(keys::Home);
        press(keys::Right);
        press(keys::F7);  // block begins at b
        press(keys::Right, 2);
        press(keys::F8);  // and ends at c
        if (c.letter == 'P') {
            press(keys::alt('C'));
            type("p");  // copy first
        }
        press(keys::alt('C'));
        type(std::string(1, c.letter));
        press(keys::alt('X'));  // from a menu command's editing: leaves without a question
        popUp();
        EXPECT_EQ(sh->edwin->text().first->view(), c.line);
        EXPECT_TRUE(m.script().empty());
        startup::releaseWindows(m, *data);
        data = nullptr;
    }
}

// A command chosen from any pull-down leaves the next menu key to open its menu at once.
TEST_F(MenuTest, AfterAMenuCommandTheNextMenuKeyOpensItsPullDown) {
    struct Next {
        char letter;
        int frameColumn;  // the pull-down's top left corner on row 3
    };
    createWindows();
    for (Next next : {Next{'C', 53}, Next{'F', 3}, Next{'B', 9}, Next{'C', 53}}) {
        press(keys::alt('C'));
        type("p");  // Copy, with no block: nothing happens, editing goes on
        press(keys::alt(next.letter));
        then([&, next] {
            EXPECT_EQ(uint8_t(text(3, next.frameColumn, next.frameColumn)[0]), 0xD5) << "Alt+" << next.letter << "\n"
                                                                                     << dump();
        });
        press(keys::Esc);
    }
    type("!");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "!");
}

TEST_F(MenuTest, OptionsPullDownTogglesLettersAndStaysOpen) {
    createWindows();
    sh->edwin->setSearch("x", "", "LNg");
    press(keys::alt('S'));
    then([&] { EXPECT_EQ(text(7, 17, 29), "Options [G]  ") << dump(); });
    type("o");
    then([&] {
        EXPECT_EQ(text(8, 21, 36), "Global       Yes") << dump();
        EXPECT_EQ(text(9, 21, 36), "Ignore Case  No ");
        EXPECT_EQ(text(10, 21, 36), "Backward     No ");
        EXPECT_NE(text(7, 21, 41).find(" ESC Done "), std::string::npos) << text(7);
    });
    type("i");
    then([&] {
        EXPECT_EQ(sh->edwin->searchOptions(), "gU");
        EXPECT_EQ(text(9, 21, 36), "Ignore Case  Yes") << dump();
    });
    type("g");
    then([&] { EXPECT_EQ(sh->edwin->searchOptions(), "U"); });
    press(keys::Esc);  // closes Options
    then([&] { EXPECT_EQ(text(7, 17, 29), "Options [U]  ") << dump(); });
    press(keys::Esc);  // closes the menu
    type("q");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "q");
}

TEST_F(MenuTest, TabFormatAndMarkItemsShowTheirValuesAndRunTheirCommands) {
    createWindows();
    press(keys::alt('T'));
    then([&] {
        EXPECT_EQ(text(4, 40, 56), "Tab Size     [ 8]") << dump();
        EXPECT_EQ(text(6, 40, 56), "Set Indent   [ 2]");
    });
    press(keys::Esc);
    press(keys::alt('R'));
    then([&] { EXPECT_EQ(text(8, 46, 63), "Right Margin [ 76]") << dump(); });
    type("r");
    then([&] { EXPECT_EQ(bottom().substr(0, 17), " Right margin: 76") << bottom(); });
    type("50");
    press(keys::Enter);
    press(keys::alt('M'));
    type("s");
    then([&] { EXPECT_EQ(bottom().substr(0, 19), " Set marker [0-9]: ") << bottom(); });
    type("2");
    then([&] { EXPECT_EQ(bottom().substr(0, 20), " Set marker [0-9]: 2") << bottom(); });
    press(keys::Enter);
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->rightMargin(), 50);
    EXPECT_TRUE(sh->edwin->marker(2).set());
}

TEST_F(MenuTest, PrintSendsTheTextToThePrinterAndHelpOnTheBarComesBackToTheMenu) {
    createWindows();
    type("to paper");
    press(keys::alt('F'));
    type("p");  // Print: the menu opens again afterwards
    then([&] {
        EXPECT_EQ(readFile("printer.out"), "to paper\r\n");
        EXPECT_EQ(text(4, 4, 7), "Open") << dump();
    });
    press(keys::Left);  // from File round to Help
    press(keys::Enter);
    then([&] { EXPECT_TRUE(screenHas(" Topic Index ")) << dump(); });
    press(keys::Esc);
    then([&] {
        EXPECT_FALSE(screenHas(" Topic Index ")) << dump();
        EXPECT_EQ(attrAt(2, 64), menuAttr(14));  // Help is still the current bar item
    });
    press(keys::Esc);
    type("!");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "to paper!");
}

class MouseMenuTest : public MenuTest {
protected:
    MouseMenuTest() { withMouse = true; }
};

TEST_F(MouseMenuTest, AClickOnTheBarOpensItsPullDownAndAClickInTheTextMovesTheCursor) {
    createWindows();
    type("0123456789");
    click(5, 5);  // text column 4
    then([&] { EXPECT_EQ(sh->edwin->col(), 4); });
    click(2, 10);  // "Block" on the bar
    then([&] {
        EXPECT_EQ(text(4, 10, 14), "Begin") << dump();
        EXPECT_EQ(uint8_t(text(6, 9, 9)[0]), 0xC6);  // a separator joins the frame
    });
    press(keys::Esc);
    type("x");
    leaveWithoutSaving();
    popUp();
    EXPECT_EQ(sh->edwin->text().first->view(), "012x3456789");
}

}  // namespace
}  // namespace shell::test
