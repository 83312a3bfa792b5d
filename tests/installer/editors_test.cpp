// MORINST's editors driven by keys from the main menu, with what they store checked in the
// saved MORVA.EXE: the key field in Command and Literal mode, the hotkey chooser and the
// options screen's checks.
#include <gtest/gtest.h>

#include "installer/key_set.h"
#include "installer_fixture.h"

namespace installer::test {
namespace {

using config::BlockId;
using Bytes = std::vector<uint8_t>;

// Has the same make code, 0x46, as keys::ScrollLock; the second field and the Ctrl modifier keep
// the two apart.
constexpr pc::KeyPress kCtrlBreak{0x46, true, pc::mods::Ctrl};

class EditorsTest : public InstallerTest {
protected:
    // The base set-up has to run first: it makes the temporary directory that writeExe puts
    // MORVA.EXE into.
    void SetUp() override {
        InstallerTest::SetUp();
        writeExe(standardImage());
    }
    // The first sequence of a command in the saved table of a block.
    Bytes savedKeys(BlockId id, int command, int column = 1) {
        // Reads the file on disk, so it shows a change only once run() has played the queued keys
        // and the save is done.
        Bytes block = blockIn(readExe(), id);
        KeyAssignments a;
        unpack(a, block, config::block(id).area);
        const KeyRecord& r = a.at(command, column);
        // Only the first len characters count; what lies after them in the record is not compared.
        return Bytes(r.keys.chars, r.keys.chars + r.keys.len);
    }
    // Lays the raw bytes of the saved Config block over the record, so fields can be compared by
    // name.
    config::ConfigRecord savedConfig() {
        Bytes block = blockIn(readExe(), BlockId::Config);
        config::ConfigRecord c;
        std::memcpy(&c, block.data(), sizeof c);
        return c;
    }
    // The "y" answers the question that quitting raises when something was changed. A test that
    // changes nothing calls quit() and run() itself, as no question is there to take the key. Keys
    // are only queued until run() plays them.
    void saveAndQuit() {
        quit();
        type("y");
        EXPECT_EQ(run(), 0) << dump();
    }
};

// The editor list's first cell is "Cursor up", column 1 (<Up>): edited after clearing it.
TEST_F(EditorsTest, TheKeyFieldAddsKeysAsEachModeSays) {
    struct Case {
        const char* name;
        std::function<void(EditorsTest&)> keys;
        Bytes expected;
    };
    const Case cases[] = {
        {"Literal mode adds Esc, Enter and BkSp",
         [](EditorsTest& t) {
             // Between the two ScrollLocks these keys are stored as bytes instead of cancelling,
             // accepting or deleting. The second ScrollLock is needed so that the Enter pressed
             // after each case closes the field again.
             t.press(keys::ScrollLock);
             t.press(keys::Esc), t.press(keys::Enter), t.press(keys::BkSp);
             t.press(keys::ScrollLock);
         },
         {0x1B, 0x0D, 0x08}},
        {"a seventh key byte is refused",
         [](EditorsTest& t) {
             // The first letter is stored as a capital and the later ones as control codes (b is
             // 02, f is 06), which makes six bytes; g would be the seventh.
             t.press(keys::ScrollLock);
             t.type("abcdefg");
             t.press(keys::ScrollLock);
         },
         {'A', 0x02, 0x03, 0x04, 0x05, 0x06}},
        {"an extended key needs two free bytes",
         [](EditorsTest& t) {
             // Five bytes are taken and one is free, but Home needs two (a zero and its code), so
             // it is left out whole rather than cut in half.
             t.type("abcde");
             t.press(keys::Home);
         },
         {'A', 0x02, 0x03, 0x04, 0x05}},
        {"Ctrl+Q then another key adds only that key",
         [](EditorsTest& t) {
             t.press(keys::ctrl(keys::kQ));
             t.type("x");
         },
         {'X'}},
        {"Ctrl+Q Ctrl+L restores what the cell held",
         [](EditorsTest& t) {
             // 0x26 is the make code of L. The cell was not cleared, so the restored value is the
             // shipped <Up>, 00 48.
             t.type("z");
             t.press(keys::ctrl(keys::kQ));
             t.press(keys::ctrl(0x26));
         },
         {0x00, 0x48}},
        {"BkSp deletes an extended key whole",
         [](EditorsTest& t) {
             // The field holds 'K' and the two bytes of Home; one BkSp takes away both of those,
             // leaving no stray zero.
             t.type("k");
             t.press(keys::Home);
             t.press(keys::BkSp);
         },
         {'K'}},
        {"Esc cancels",
         [](EditorsTest& t) {
             t.type("k");
             t.press(keys::Esc);
             t.press(keys::Enter);  // the list again: edit the cell once more and keep it
         },
         {0x00, 0x48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh image, since the one before may have saved its keys.
        writeExe(standardImage());
        openItem(3);
        press(keys::Enter);
        // These two cases need the cell's shipped contents to come back, so it is not cleared for
        // them. They are picked by name, here and again below, so the strings must match the table
        // exactly.
        if (std::string(c.name) != "Ctrl+Q Ctrl+L restores what the cell held" && std::string(c.name) != "Esc cancels")
            press(keys::ctrl(keys::kY));
        c.keys(*this);
        // Enter closes the field and keeps its contents; the Esc after it leaves the list.
        press(keys::Enter);
        press(keys::Esc);
        if (std::string(c.name) == "Ctrl+Q Ctrl+L restores what the cell held" ||
            std::string(c.name) == "Esc cancels") {
            quit();  // nothing changed: no question
            EXPECT_EQ(run(), 0) << dump();
        } else {
            saveAndQuit();
        }
        EXPECT_EQ(savedKeys(BlockId::EditorKeys, 12), c.expected);
    }
}

TEST_F(EditorsTest, AConflictKeepsTheUserInTheEditorUntilItIsMended) {
    openItem(3);
    press(keys::Enter);  // Cursor up, column 1
    press(keys::ctrl(keys::kY));
    press(keys::ctrl(keys::kK));  // Ctrl+K alone: a prefix of Ctrl+K Ctrl+B and the others
    press(keys::Enter);
    press(keys::Esc);
    // The check is queued among the keys, so it sees the screen as it is after the Esc and before
    // the next Enter.
    then([&] { EXPECT_NE(bottom().find("Conflicts found. Press any key..."), std::string::npos) << bottom(); });
    press(keys::Enter);  // the message goes; the conflicting cell is current
    press(keys::Enter);
    press(keys::ctrl(keys::kY));
    press(keys::F10);
    press(keys::Enter);
    press(keys::Esc);
    saveAndQuit();
    EXPECT_EQ(savedKeys(BlockId::EditorKeys, 12), (Bytes{0x00, 0x44}));
    // The longer sequence that Ctrl+K clashed with, Ctrl+K Ctrl+B, is untouched: only the cell
    // that was edited changed.
    EXPECT_EQ(savedKeys(BlockId::EditorKeys, 81, 2), (Bytes{0x0B, 0x02}));
}

TEST_F(EditorsTest, LeavingAKeyEditorUnchangedSetsNoChange) {
    openItem(2);
    press(keys::Esc);
    quit();  // no question follows
    EXPECT_EQ(run(), 0) << dump();
}

TEST_F(EditorsTest, TheHotkeyChooserGivesAltCtrlF1) {
    openItem(7);
    press(keys::F10);
    press(keys::Down, 4);  // from Alt (8) to Alt+Ctrl (12)
    then([&] { EXPECT_TRUE(screenHas(" Alt+Ctrl ")) << dump(); });
    press(keys::Enter);
    // One step for each make code: 0x3B - 0x0F is 44 presses.
    press(keys::Right, 0x3B - 0x0F);  // from Tab to F1
    press(keys::Enter);
    press(keys::Esc);
    saveAndQuit();
    // The high byte holds the modifiers, 8 for Alt plus 4 for Ctrl, and the low byte the make code
    // of F1.
    EXPECT_EQ(savedConfig().HotKey, 0x0C3B);
}

TEST_F(EditorsTest, FieldsAreCheckedWhenLeft) {
    struct Case {
        int field;
        const char* text;
        const char* refusal;  // nullptr: accepted
    };
    // The hotkey cases sit on the edges of the ranges: 0F passes and 10 fails as high byte, 55 and
    // 56 fall in the gap, 57 passes. For the tab size 72 is the highest value taken.
    const Case cases[] = {
        {0, "$0F44", nullptr},
        {0, "$1044", "High byte must be $01-$0F, low byte $01..$54, $57..$58"},
        {0, "$0855", "High byte must be $01-$0F, low byte $01..$54, $57..$58"},
        {0, "$0856", "High byte must be $01-$0F, low byte $01..$54, $57..$58"},
        {0, "$0857", nullptr},
        {0, "$08G1", "Invalid number"},
        {13, "0", "Value not in valid range"},
        {13, "73", "Value not in valid range"},
        {13, "72", nullptr},
        {19, "4", "Value not in valid range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        writeExe(standardImage());
        openItem(7);
        // The field number is the count of Downs from the first option, so 0 presses nothing.
        press(keys::Down, c.field);
        type(c.text);
        press(keys::Enter);
        if (c.refusal) {
            std::string expected = std::string(c.refusal) + ". Press any key...";
            then([&, expected] { EXPECT_NE(bottom().find(expected), std::string::npos) << bottom(); });
            press(keys::Enter);
            press(kCtrlBreak);  // drops the text typed
            press(keys::Esc);
            quit();
            EXPECT_EQ(run(), 0) << dump();
            // The whole block is compared, so a refused text must not have reached any option.
            EXPECT_EQ(blockIn(readExe(), BlockId::Config), blockIn(standardImage(), BlockId::Config));
        } else {
            press(keys::Esc);
            saveAndQuit();
            config::ConfigRecord saved = savedConfig();
            // Skips the "$" and reads the rest as hexadecimal. Accepted cases exist only for
            // fields 0 and 13, so the other branch means the tab size; an accepted case for
            // another field needs its own check.
            if (c.field == 0) EXPECT_EQ(saved.HotKey, std::stoi(c.text + 1, nullptr, 16));
            else EXPECT_EQ(saved.TabSize, std::stoi(c.text));
        }
    }
}

// The new-file encoding lives in the fourth character byte of the default extension, which
// MORINST never fills: setting it and then typing an extension keeps both.
TEST_F(EditorsTest, TheNewFileEncodingIsChosenAndKeptBesideTheExtension) {
    writeExe(standardImage());
    openItem(7);
    press(keys::Down, 20);
    then([&] { EXPECT_TRUE(screenHas("Keep new files as CP437 or UTF-8?")) << dump(); });
    then([&] { EXPECT_TRUE(screenHas("New file encoding      CP437")) << dump(); });
    type(" ");
    then([&] { EXPECT_TRUE(screenHas("New file encoding      UTF-8")) << dump(); });
    press(keys::Up, 3);  // Default extension
    type("TXT");
    press(keys::Enter);
    press(keys::Esc);
    saveAndQuit();
    config::ConfigRecord saved = savedConfig();
    EXPECT_EQ(saved.DefaultExtension.view(), "TXT");
    EXPECT_EQ(config::textEncoding(saved), config::TextEncoding::Utf8);
    std::vector<uint8_t> before = blockIn(standardImage(), BlockId::Config),
                         after = blockIn(readExe(), BlockId::Config);
    // The loop below indexes both blocks with one counter, so a size mismatch has to end the test
    // here.
    ASSERT_EQ(after.size(), before.size());
    // Only the extension's own bytes may differ, up to its fourth character byte at 0x75.
    for (size_t i = 0; i < after.size(); ++i)
        if (i < 0x71 || i > 0x75) { EXPECT_EQ(after[i], before[i]) << "byte " << i; }
    EXPECT_EQ(after[0x75], 1);
}

TEST_F(EditorsTest, ThePickerMovesOverTheGridAndAcceptsOrRestores) {
    struct Case {
        const char* name;
        std::vector<pc::KeyPress> keys;
        uint8_t expected;  // the editor window's Text colour, shipped as 1E
    };
    // Left and Right change the high digit of the colour (0 to 7), Up and Down the low one (0 to
    // F). From 1E, two Lefts go to 0E and wrap to 7E; fourteen Ups reach 10 and the fifteenth
    // wraps to 1F.
    const Case cases[] = {
        {"Right then Down", {keys::Right, keys::Down}, 0x2F},
        {"Left twice wraps to the last column", {keys::Left, keys::Left}, 0x7E},
        {"Up from yellow 15 times wraps in its column", std::vector<pc::KeyPress>(15, keys::Up), 0x1F},
        {"Home, End", {keys::Home, keys::End}, 0x7E},
        {"Esc restores", {keys::Right, keys::Esc}, 0x1E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeExe(standardImage());
        openItem(6);
        press(keys::Enter);
        for (pc::KeyPress k : c.keys) press(k);
        // Esc has already closed the picker, and an Enter after it would open it again.
        if (c.keys.back() != keys::Esc) press(keys::Enter);
        press(keys::Esc);
        // The shipped colour doubles as the sign that nothing changed, which decides whether a
        // question is answered.
        if (c.expected == 0x1E) {
            quit();  // unchanged: no question
            EXPECT_EQ(run(), 0) << dump();
        } else {
            saveAndQuit();
        }
        EXPECT_EQ(blockIn(readExe(), BlockId::Colors)[0], c.expected);
    }
}

TEST_F(EditorsTest, AnEighthCharacterCannotBeTypedIntoTheHotkeyString) {
    openItem(7);
    press(keys::Down);
    // Eight characters are typed; the last, "2", finds no room and the first seven stay.
    type("Ctrl+F12");
    press(keys::Enter);
    press(keys::Esc);
    saveAndQuit();
    EXPECT_EQ(savedConfig().HotKeyPrompt.view(), "Ctrl+F1");
}

}  // namespace
}  // namespace installer::test
