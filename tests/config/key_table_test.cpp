// Matching keystrokes against packed tables and adding commands in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "config/blocks.h"
#include "config/commands.h"
#include "config/key_table.h"
#include "config/startup_keys.h"

namespace config {
namespace {

using Bytes = std::vector<uint8_t>;
// The editor tests match with both options on, so one options value covers letter folding after a
// prefix and commands from mouse buttons. Tests that need the strict behaviour pass 0 instead.
constexpr uint16_t kEditorOptions = key_option::FoldControl | key_option::MouseCommands;

// A key without a character code takes two bytes in a table sequence, 0x00 and then the scan code,
// so ext(0x3B) matches the stored bytes 00 3B.
KeyWord ext(uint8_t scan) { return KeyWord::extended(scan); }
KeyWord chr(uint8_t c, uint8_t scan = 0x10) { return KeyWord::character(c, scan); }
// Subtracting 0x40 turns a capital letter into its control code: 'K' (0x4B) gives 0x0B and '\\'
// (0x5C) gives 0x1C. A lowercase letter would give a wrong code, since 'k' becomes 0x2B, a plus
// sign.
KeyWord ctl(char letter) { return KeyWord::character(uint8_t(letter - 0x40), 0x10); }

// A writable copy of a shipped block.
Bytes copyOf(BlockId id) {
    const auto d = block(id).data;
    return Bytes(d.begin(), d.end());
}

// Feeds keys one at a time; every key but the last must leave the sequence pending.
KeyMatcher::Result feedAll(const KeyTableView& t, std::initializer_list<KeyWord> keys, uint16_t options) {
    KeyMatcher m;
    KeyMatcher::Result r;
    size_t i = 0;
    for (KeyWord k : keys) {
        r = m.feed(t, k, options);
        if (++i < keys.size()) { EXPECT_EQ(r.status, KeyMatcher::Status::Pending) << "key " << i; }
    }
    EXPECT_FALSE(m.pending());
    return r;
}

TEST(KeyMatchTest, LaterLettersFoldToControlCodes) {
    const KeyTableView t = keyTable(BlockId::EditorKeys);
    const struct {
        const char* what;
        KeyWord second;
    } seconds[] = {{"b", chr('b', 0x30)}, {"B", chr('B', 0x30)}, {"Ctrl+B", ctl('B')}};
    // All three spellings of the second key must reach the one stored sequence 0B 02. Folding maps
    // 'b' and 'B' to 0x02, while Ctrl+B already is 0x02.
    for (auto s : seconds) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(feedAll(t, {ctl('K'), s.second}, kEditorOptions).command, cmd::BlockBegin);
    }
    // Without folding only the stored control code matches.
    EXPECT_EQ(feedAll(t, {ctl('K'), chr('b')}, 0).command, kNoCommand);
    EXPECT_EQ(feedAll(t, {ctl('K'), ctl('B')}, 0).command, cmd::BlockBegin);
    // Digits are not letters: Ctrl+K 0 sets marker 0.
    EXPECT_EQ(feedAll(t, {ctl('K'), chr('0')}, kEditorOptions).command, cmd::setMarker(0));
}

TEST(KeyMatchTest, UnboundKeys) {
    const KeyTableView ed = keyTable(BlockId::EditorKeys);
    // An unmatched first key yields kCharacter if it is printable, but once a prefix has been
    // taken the same kind of key yields kNoCommand. That keeps a mistyped Ctrl+K ! from putting an
    // exclamation mark into the text.
    const struct {
        const char* what;
        std::initializer_list<KeyWord> keys;
        Command command;
    } cases[] = {
        {"printable letter", {chr('x')}, kCharacter},
        {"space", {chr(' ')}, kCharacter},
        {"high character", {chr(0x82)}, kCharacter},
        {"unbound control code", {ctl('\\')}, kNoCommand},
        {"unbound extended key", {ext(0x85)}, kNoCommand},
        {"bad second key", {ctl('K'), chr('z')}, kNoCommand},
        {"printable after a prefix", {ctl('K'), chr('!')}, kNoCommand},
        {"bound key", {ext(0x3B)}, cmd::Help},
        {"grey cursor key with E0", {KeyWord(0x48E0)}, cmd::Up},
        {"mouse button", {ext(0xEF)}, cmd::MouseSelect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feedAll(ed, c.keys, kEditorOptions).command, c.command);
    }

    // The buffer is one byte longer than the area because the terminator has its own place behind
    // the area. With all bytes zero, the first length byte is already the terminator, so the table
    // has no entries.
    uint8_t empty[11] = {};
    const KeyTableView none(empty, 10);
    EXPECT_EQ(none.entryCount(), 0u);
    for (KeyWord k : {chr('a'), chr('~'), chr(0xE1)}) {
        KeyMatcher m;
        const auto r = m.feed(none, k, kEditorOptions);
        EXPECT_EQ(r.status, KeyMatcher::Status::Complete);
        EXPECT_EQ(r.command, kCharacter) << std::hex << k.value;
    }
    // These keys are not printable, so without a binding they give nothing at all. 0x7F belongs
    // here too, although its code lies above the space character.
    for (KeyWord k : {chr(0x0D, 0x1C), chr(0x1B, 0x01), ext(0x3B), ext(0xEF), chr(0x7F, 0x0E)}) {
        KeyMatcher m;
        EXPECT_EQ(m.feed(none, k, kEditorOptions).command, kNoCommand) << std::hex << k.value;
    }
}

TEST(KeyMatchTest, ProcessorOptions) {
    const KeyTableView calc = keyTable(BlockId::CalculatorKeys);
    // One matcher can serve all these feeds because each of them completes at once and leaves
    // nothing pending.
    KeyMatcher m;
    EXPECT_EQ(m.feed(calc, chr('a'), key_option::UpperCase).command, cmd::calc::And);
    EXPECT_EQ(m.feed(calc, chr('a'), 0).command, kCharacter);
    EXPECT_EQ(m.feed(calc, chr('A'), 0).command, cmd::calc::And);
    // Mouse buttons give commands only with option 0x0002.
    EXPECT_EQ(m.feed(calc, ext(0xEE), key_option::MouseCommands).command, cmd::Quit);
    EXPECT_EQ(m.feed(calc, ext(0xEE), 0).command, kNoCommand);
    // The key word 0000 has no character code, so it is looked up as an extended key with scan
    // code 0. The calculator table binds it, which shows that zero bytes inside an entry are key
    // bytes and not a terminator.
    EXPECT_EQ(m.feed(calc, KeyWord(0x0000), 0).command, cmd::Quit) << "Ctrl+Break is 00 00";
}

TEST(KeyMatchTest, FirstEntryInTableOrderDecides) {
    uint8_t a[20] = {};
    KeyTable t(a, 19);
    // append takes both sequences although 'A' is a prefix of 'A' 'B', a conflict that add
    // refuses. This is how the test builds a table whose result depends on entry order.
    ASSERT_TRUE(t.append(Bytes{'A'}, 5));
    ASSERT_TRUE(t.append(Bytes{'A', 'B'}, 6));
    KeyMatcher m;
    EXPECT_EQ(m.feed(t, chr('A'), 0).command, 5);

    uint8_t b[20] = {};
    KeyTable u(b, 19);
    ASSERT_TRUE(u.append(Bytes{'A', 'B'}, 6));
    ASSERT_TRUE(u.append(Bytes{'A'}, 5));
    // Here the longer entry comes first, so 'A' alone has to wait. The matcher keeps this state,
    // and the next feed must use the same table to finish the sequence with command 6.
    EXPECT_EQ(m.feed(u, chr('A'), 0).status, KeyMatcher::Status::Pending);
    EXPECT_EQ(m.feed(u, chr('B'), 0).command, 6);
}

TEST(KeyTableTest, TableEndsAtItsAreaWithoutTerminator) {
    // Two 3-byte entries fill a 6-byte area; the byte after it is not a terminator.
    uint8_t bytes[] = {2, 'a', 9, 2, 'b', 10, 2, 'c', 11, 0};
    const KeyTableView t(bytes, 6);
    EXPECT_EQ(t.used(), 6);
    EXPECT_EQ(t.entryCount(), 2u);
    KeyMatcher m;
    EXPECT_EQ(m.feed(t, chr('b'), 0).command, 10);
    EXPECT_EQ(m.feed(t, chr('c'), 0).command, kCharacter) << "beyond the area";
    // An entry running past the area's end is not part of the table.
    const KeyTableView cut(bytes, 8);
    EXPECT_EQ(cut.used(), 6);
    EXPECT_EQ(cut.entryCount(), 2u);
    // Too few bytes for the area and its terminator: the area shrinks to fit them.
    const KeyTableView small(std::span<const uint8_t>(bytes, 4), 100);
    EXPECT_EQ(small.area(), 3);
    EXPECT_EQ(small.entryCount(), 1u);
}

TEST(KeyTableTest, DamagedEntriesDoNotBlockAdditions) {
    // An entry without key bytes (L = 1) never matches and never conflicts.
    uint8_t bytes[12] = {1, 9, 2, 'a', 10, 0};
    KeyTable t(bytes, 11);
    EXPECT_EQ(t.entryCount(), 2u);
    EXPECT_EQ(t.add(chr('b'), 11), 0);
    KeyMatcher m;
    EXPECT_EQ(m.feed(t, chr('b'), 0).command, 11);
    // 'a' is already bound as a whole, so a longer sequence starting with it could never be
    // reached. The check works in this direction as well as for a new key that is a prefix of a
    // stored one.
    EXPECT_EQ(t.add(chr('a'), ctl('B'), 12), key_error::Prefix);
}

TEST(KeyTableTest, AddReplacesInPlace) {
    Bytes cal = copyOf(BlockId::CalendarKeys);
    KeyTable t(cal, 140);
    ASSERT_EQ(t.add(ext(0x32), cmd::Up), 0) << "a stored binding of AltM to Cursor up";
    // The size and count are taken after the first addition, so the second one can only pass by
    // overwriting the command of the existing entry. A second entry for the same key would never
    // be found, as the first match decides.
    const uint16_t used = t.used();
    const size_t count = t.entryCount();
    ASSERT_EQ(t.add(ext(0x32), cmd::window::Move), 0) << "the start-up addition";
    EXPECT_EQ(t.used(), used);
    EXPECT_EQ(t.entryCount(), count);
    KeyMatcher m;
    EXPECT_EQ(m.feed(t, ext(0x32), kEditorOptions).command, cmd::window::Move);
}

TEST(KeyTableTest, CommandZeroVacatesAndSlotIsReused) {
    Bytes ed = copyOf(BlockId::EditorKeys);
    KeyTable t(ed, 500);
    const uint16_t used = t.used();
    ASSERT_EQ(t.add(ctl('L'), kNoCommand), 0);  // Ctrl+L: "Search again"
    KeyMatcher m;
    EXPECT_EQ(m.feed(t, ctl('L'), kEditorOptions).command, kNoCommand);
    EXPECT_EQ(m.feed(t, chr(0xFF), kEditorOptions).command, kCharacter) << "the vacated 0xFF key byte never matches";
    // Vacating keeps the entry's length, so the entries behind it do not move. The iterator
    // therefore stays on the same slot and later shows the new key byte written into it.
    const auto vacated = std::find_if(t.begin(), t.end(), [](KeyEntry e) { return e.command == kNoCommand; });
    ASSERT_NE(vacated, t.end());
    EXPECT_EQ((*vacated).keys[0], 0xFF);
    // A new one-byte sequence takes the vacated entry; the table does not grow.
    ASSERT_EQ(t.add(ctl('\\'), cmd::SearchAgain), 0);
    EXPECT_EQ(t.used(), used);
    EXPECT_EQ((*vacated).keys[0], 0x1C);
    EXPECT_EQ(m.feed(t, ctl('\\'), kEditorOptions).command, cmd::SearchAgain);
    // Removing a sequence that is not bound changes nothing.
    EXPECT_EQ(t.add(ext(0x85), kNoCommand), 0);
    EXPECT_EQ(t.used(), used);
}

TEST(KeyTableTest, AdditionErrorsLeaveTheTableUnchanged) {
    Bytes ed = copyOf(BlockId::EditorKeys);
    KeyTable t(ed, 500);
    // F1 has to be vacated first, because while it is bound alone the longer F1 ^A would be
    // refused as a prefix conflict. The copy for comparison is taken after both steps.
    ASSERT_EQ(t.add(ext(0x3B), kNoCommand), 0);
    ASSERT_EQ(t.add(ext(0x3B), ctl('A'), cmd::JumpBlockEnd), 0) << "a stored <F1><^A> instead of <F1>";
    const Bytes before = ed;
    const struct {
        const char* what;
        Bytes keys;
        int error;
    } cases[] = {
        {"F1 is a prefix of F1 ^A", {0x00, 0x3B}, key_error::Prefix},
        {"^K is a prefix of ^K^B", {0x0B}, key_error::Prefix},
        {"three control keys", {0x0B, 0x02, 0x03}, key_error::BadSequence},
        {"three keystrokes", {0x00, 0x85, 0x00, 0x86, 'x'}, key_error::BadSequence},
        {"no keystroke", {}, key_error::BadSequence},
        {"extended key cut short", {'x', 0x00}, key_error::BadSequence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.add(c.keys, 200), c.error);
        EXPECT_EQ(ed, before);
    }
    // The stored longer sequence still works and still blocks the start-up F1 addition.
    EXPECT_EQ(feedAll(t, {ext(0x3B), ctl('A')}, kEditorOptions).command, cmd::JumpBlockEnd);
    EXPECT_EQ(addStartupKeys(t, startup_keys::kEditor), key_error::Prefix);
}

// A table of `entryBytes` bytes of entries (4-byte extended-key entries, then one entry
// taking the rest), in an area of `area` bytes.
Bytes filledTable(uint16_t area, uint16_t entryBytes, uint8_t firstScan = 0x85) {
    Bytes bytes(area + 1u, 0);
    KeyTable t(bytes, area);
    uint8_t scan = firstScan;
    while (t.used() + 8 <= entryBytes) EXPECT_TRUE(t.append(Bytes{0x00, scan++}, 200));
    // The loop stops with 4 to 7 bytes left, enough for a valid last entry. For 497 it stops at
    // 492, and the remaining 5 bytes become a length, three 'q' keys and a command.
    const uint16_t rest = uint16_t(entryBytes - t.used());
    if (rest) { EXPECT_TRUE(t.append(Bytes(rest - 2u, 'q'), 201)); }
    EXPECT_EQ(t.used(), entryBytes);
    return bytes;
}

TEST(KeyTableTest, AreaFitsExactly) {
    Bytes full = filledTable(500, 500);
    KeyTable t(full, 500);
    EXPECT_EQ(t.used(), 500);
    EXPECT_EQ(full[500], 0) << "terminator right after the area";
    EXPECT_FALSE(t.append(Bytes{'z'}, 5)) << "one byte more does not fit";

    Bytes almost = filledTable(500, 497);
    KeyTable u(almost, 500);
    EXPECT_FALSE(u.append(Bytes{0x00, 0x3B, 0x00, 0x3C}, 5)) << "6 bytes into 3";
    EXPECT_TRUE(u.append(Bytes{'z'}, 5)) << "3 bytes into 3";
    EXPECT_EQ(u.used(), 500);

    Bytes tight = filledTable(500, 497);
    KeyTable v(tight, 500);
    const Bytes before = tight;
    // An extended key needs 4 bytes and only 3 are free. The refusal must come before any byte is
    // written, and the one-byte key that follows still fits.
    EXPECT_EQ(v.add(ext(0x3B), 7), key_error::TableFull);
    EXPECT_EQ(tight, before);
    EXPECT_EQ(v.add(chr('z'), 7), 0);
}

TEST(KeyTableTest, EditorStartupAdditionsFitIn450) {
    Bytes ed = copyOf(BlockId::EditorKeys);
    KeyTable t(ed, 500);
    ASSERT_EQ(t.used(), 378);
    ASSERT_EQ(addStartupKeys(t, startup_keys::kEditor), 0);
    // The 72 bytes added are 18 new entries of 4 bytes each. Start-up keys that the editor table
    // already binds change their command in place and take no room.
    EXPECT_EQ(t.used(), 450);
    EXPECT_EQ(t.entryCount(), 118u);
    KeyMatcher m;
    const struct {
        uint8_t scan;
        Command command;
    } keys[] = {{0x3B, cmd::popup::Help},  {0x3C, cmd::Search},         {0x3D, cmd::popup::Calculator},
                {0x2D, cmd::popup::Leave}, {0x23, cmd::popup::HelpKey}, {0x5D, cmd::ReadNewFile}};
    for (auto k : keys)
        EXPECT_EQ(m.feed(t, ext(k.scan), kEditorOptions).command, k.command) << "scan " << std::hex << int(k.scan);
    EXPECT_EQ(m.feed(t, ext(0xED), kEditorOptions).command, cmd::Help) << "ClkBoth stays help";

    // Stored tables that bind none of the 18 appended keys: 428 bytes leave just enough room.
    for (uint16_t stored : {uint16_t(428), uint16_t(429)}) {
        SCOPED_TRACE(stored);
        // F1, F2 and F3 are stored too: those start-up additions replace in place.
        Bytes trimmed = filledTable(500, uint16_t(stored - 12), 0x85);
        KeyTable s(trimmed, 500);
        ASSERT_TRUE(s.append(Bytes{0x00, 0x3B}, cmd::Help));
        ASSERT_TRUE(s.append(Bytes{0x00, 0x3C}, cmd::Save));
        ASSERT_TRUE(s.append(Bytes{0x00, 0x3D}, cmd::ReadNewFile));
        ASSERT_EQ(s.used(), stored);
        EXPECT_EQ(addStartupKeys(s, startup_keys::kEditor), stored == 428 ? 0 : key_error::TableFull);
        if (stored == 428) { EXPECT_EQ(s.used(), 500); }
    }
}

TEST(KeyTableTest, StartupAdditionsOfTheOtherWindows) {
    const struct {
        BlockId id;
        std::span<const StartupKey> keys;
        uint16_t usedAfter;
    } windows[] = {{BlockId::CalculatorKeys, startup_keys::kCalculator, 117},
                   {BlockId::CalendarKeys, startup_keys::kCalendar, 102},
                   {BlockId::QuickRefKeys, startup_keys::kQuickRef, 132}};
    for (const auto& w : windows) {
        SCOPED_TRACE(int(w.id));
        Bytes b = copyOf(w.id);
        // Each table is opened with the area recorded for its own block, since the areas differ
        // between windows and decide whether an addition fits.
        KeyTable t(b, block(w.id).area);
        EXPECT_EQ(addStartupKeys(t, w.keys), 0);
        EXPECT_EQ(t.used(), w.usedAfter);
        KeyMatcher m;
        EXPECT_EQ(m.feed(t, ext(0x32), kEditorOptions).command, cmd::window::Move);
    }
}

TEST(KeyTableTest, ClearEmptiesAreaAndTerminator) {
    Bytes ed = copyOf(BlockId::EditorKeys);
    KeyTable t(ed, 500);
    t.clear();
    EXPECT_EQ(t.used(), 0);
    // The range covers 501 bytes, the 500 of the area and the terminator behind it.
    EXPECT_TRUE(std::all_of(ed.begin(), ed.begin() + 501, [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace config
