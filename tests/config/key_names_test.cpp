// Key names, display forms, and the shipped tables written out in display form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/blocks.h"
#include "config/key_names.h"

namespace config {
namespace {

using Bytes = std::vector<uint8_t>;

// In these cases 0x00 joins with the byte after it to form one extended key, and any other byte
// stands alone, so 00 3B 01 is F1 followed by ^A. A 0x00 with nothing after it shows as <>, and so
// does a pair whose code has no name. Position matters too: 0x0D alone is <Enter> and 0x1B alone
// is <Esc>, but after ^K they become <^M> and <^[>, while a blank is <Space> in both places.
TEST(KeyNamesTest, DisplayForms) {
    const struct {
        Bytes keys;
        const char* shown;
    } cases[] = {
        {{0x0D}, "<Enter>"},
        {{0x0B, 0x0D}, "<^K><^M>"},
        {{0x11, 0x03}, "<^Q><^C>"},
        {{0x00, 0x3B}, "<F1>"},
        {{0x00, 0xA6}, "<>"},
        {{0x00, 0x02}, "<>"},
        {{0x00, 0x00}, "<^Break>"},
        {{0x00, 0xEF}, "<ClkLeft>"},
        {{0x00, 0x3B, 0x01}, "<F1><^A>"},
        {{0x08}, "<BkSp>"},
        {{0x09}, "<Tab>"},
        {{0x0A}, "<^Enter>"},
        {{0x1B}, "<Esc>"},
        {{0x0B, 0x1B}, "<^K><^[>"},
        {{0x20}, "<Space>"},
        {{0x0B, 0x20}, "<^K><Space>"},
        {{0x7F}, "<^BkSp>"},
        {{0xFF}, "<#255>"},
        {{0x01}, "<^A>"},
        {{0x1F}, "<^_>"},
        {{'='}, "<=>"},
        {{'a'}, "<a>"},
        {{0x0B, '0'}, "<^K><0>"},
        {{'x', 0x00}, "<x><>"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(displayForm(c.keys).view(), c.shown);
    }
    // The second argument is a fixed width: the 8 characters are followed by 6 blanks to make 14.
    EXPECT_EQ(displayForm(Bytes{0x0B, 0x02}, 14).view(), "<^K><^B>      ");
    // Longer text is cut at that width, even inside a name: of 22 characters the first 14 remain.
    EXPECT_EQ(displayForm(Bytes{0x00, 0x9C, 0x00, 0x9C}, 14).view(), "<AltCenter><Al");
    // The low byte, 0x0D, gives the name here, and a single key's name comes without angle
    // brackets.
    EXPECT_EQ(keyName(KeyWord(0x1C0D)).view(), "Enter");
    EXPECT_EQ(keyName(KeyWord::extended(0xED)).view(), "ClkBoth");
    EXPECT_EQ(keyName(KeyWord(0x1E61)).view(), "a");
}

TEST(KeyNamesTest, NameTables) {
    // Many rows sit at the edge of a run: 0xA5 has a name and 0xA6 has none, and 0xE8 and 0xF0 lie
    // on either side of the mouse codes. Blank codes between named ones, such as 0x2A, would show
    // up a table whose gap had been closed, which would shift every later name.
    const struct {
        uint8_t scan;
        const char* name;
    } extended[] = {{0x00, "^Break"}, {0x01, "AltEsc"},   {0x02, ""},          {0x03, "^@"},      {0x0F, "ShTab"},
                    {0x19, "AltP"},   {0x1C, "AltEnter"}, {0x1D, ""},          {0x29, "Alt`"},    {0x2A, ""},
                    {0x2B, "Alt\\"},  {0x35, "Alt/"},     {0x36, ""},          {0x44, "F10"},     {0x4C, "Center"},
                    {0x4E, ""},       {0x5D, "ShF10"},    {0x71, "AltF10"},    {0x72, "^PrtSc"},  {0x81, "Alt0"},
                    {0x84, "^PgUp"},  {0x8C, "AltF12"},   {0x94, "^Tab"},      {0x95, ""},        {0x96, ""},
                    {0x9A, ""},       {0x9E, ""},         {0xA4, ""},          {0xA5, "AltTab"},  {0xA6, ""},
                    {0xE8, ""},       {0xE9, "ClkThree"}, {0xEC, "ClkCenter"}, {0xEF, "ClkLeft"}, {0xF0, ""},
                    {0xFF, ""}};
    // The cast makes a failure print the code as a number; a uint8_t would be printed as a
    // character.
    for (auto e : extended) EXPECT_EQ(extendedKeyName(e.scan), e.name) << std::hex << int(e.scan);

    // Key caps are numbered apart from extended keys: 0x4E is Plus here but has no extended name,
    // and 0x2A is LtShift. The rows 0x59 and 0xFF check that codes past F12 give an empty name.
    const struct {
        uint8_t scan;
        const char* name;
    } caps[] = {{0x00, ""},        {0x01, "Esc"},     {0x0B, "0"},     {0x0E, "Bksp"}, {0x10, "Q"},
                {0x1D, "Ctrl"},    {0x2A, "LtShift"}, {0x2B, "\\"},    {0x32, "M"},    {0x36, "RtShift"},
                {0x3A, "CapLock"}, {0x46, "ScrLock"}, {0x4A, "Minus"}, {0x4E, "Plus"}, {0x54, "SysReq"},
                {0x55, ""},        {0x56, ""},        {0x57, "F11"},   {0x58, "F12"},  {0x59, ""},
                {0xFF, ""}};
    for (auto c : caps) EXPECT_EQ(keyCapName(c.scan), c.name) << std::hex << int(c.scan);
}

// The shipped tables in the notation "command <keys>, <keys>; ...", commands in the order
// of their first entry.
std::string describe(BlockId id) {
    std::string out;
    // -1 stands for the start, before any command has been seen, and so also holds back the first
    // "; ".
    int last = -1;
    for (KeyEntry e : keyTable(id)) {
        // Only neighbouring entries are joined. A command that came back after a different one
        // would start a new group, so the text also fixes the order of the entries. F1 and
        // ClkBoth, adjacent and both bound to 31, give "31 <F1>, <ClkBoth>".
        if (e.command == last) {
            out += ", ";
        } else {
            if (last >= 0) out += "; ";
            out += std::to_string(e.command) + " ";
            last = e.command;
        }
        // The view is appended in the same statement, while the object displayForm() returned is
        // still alive.
        out += displayForm(e.keys).view();
    }
    return out;
}

TEST(ShippedTablesTest, DefaultBindings) {
    // Each table stands on its own, and a key may mean something else in another one: the minus
    // key is 151 for the calculator, 25 in the pick table and 39 in the entry table. Adjacent
    // literals join without a separator and a break may fall between a command and its keys, so
    // the blank before a closing quote is part of the expected text.
    const struct {
        BlockId id;
        const char* bindings;
    } tables[] = {
        {BlockId::EditorKeys,
         "31 <F1>, <ClkBoth>; 113 <F2>, <^K><^S>; 112 <F3>; 81 <F7>, <^K><^B>; 82 <F8>, "
         "<^K><^K>; 8 <Home>, <^Q><^S>; 12 <Up>, <^E>; 18 <PgUp>, <^R>; 10 <Left>, <^S>; 11 "
         "<Right>, <^D>; 9 <End>, <^Q><^D>; 13 <Down>, <^X>; 19 <PgDn>, <^C>; 30 <Ins>, <^V>; "
         "25 <Del>, <^G>; 16 <^Left>, <^A>; 17 <^Right>, <^F>; 21 <^End>, <^Q><^X>; 23 "
         "<^PgDn>, <^Q><^C>; 20 <^Home>, <^Q><^E>; 22 <^PgUp>, <^Q><^R>; 36 <^B>; 24 <BkSp>, "
         "<^BkSp>; 32 <Tab>; 105 <^L>; 3 <Enter>; 101 <^N>; 2 <^P>; 29 <^T>; 14 <^W>; 28 "
         "<^Y>; 15 <^Z>; 254 <^J><^C>; 253 <^J><^K>; 100 <^J><^L>; 252 <^J><^P>; 87 "
         "<^K><^C>; 116 <^K><^D>; 37 <^K><^G>; 84 <^K><^H>; 94 <^K><^I>; 80 <^K><^M>; 114 "
         "<^K><^N>; 118 <^K><^P>; 117 <^K><^Q>; 85 <^K><^R>; 90 <^K><^T>; 95 <^K><^U>; 88 "
         "<^K><^V>; 86 <^K><^W>; 115 <^K><^X>; 89 <^K><^Y>; 60 <^K><0>; 61 <^K><1>; 62 "
         "<^K><2>; 63 <^K><3>; 96 <^O><^B>; 102 <^O><^C>; 108 <^O><^F>; 34 <^O><^I>; 93 "
         "<^O><^O>; 110 <^O><^R>; 111 <^O><^S>; 109 <^O><^T>; 91 <^O><^U>; 92 <^O><^V>; 35 "
         "<^O><^W>; 104 <^Q><^A>; 98 <^Q><^B>; 103 <^Q><^F>; 99 <^Q><^K>; 7 <^Q><^L>; 97 "
         "<^Q><^P>; 26 <^Q><^Y>; 70 <^Q><0>; 71 <^Q><1>; 72 <^Q><2>; 73 <^Q><3>; 6 "
         "<ClkLeft>"},
        {BlockId::CalculatorKeys,
         "4 <^Break>, <Esc>, <ClkRight>; 31 <F1>, <ClkBoth>; 154 <^A>; 155 <^B>; 156 <^C>; "
         "157 <^D>; 158 <^E>; 159 <^F>; 24 <BkSp>; 3 <Enter>, <=>; 152 <*>; 150 <+>; 151 <->; "
         "175 <.>; 153 </>; 164 <A>; 160 <B>; 171 <C>; 161 <D>; 172 <E>; 162 <F>; 106 <H>; "
         "173 <I>; 165 <L>; 166 <M>; 167 <N>; 168 <O>; 163 <P>; 169 <R>; 174 <S>; 170 <X>; 6 "
         "<ClkLeft>"},
        {BlockId::CalendarKeys,
         "31 <F1>, <ClkBoth>; 8 <Home>; 12 <Up>, <^E>, <^W>; 251 <PgUp>, <^R>; 10 <Left>, "
         "<^S>; 11 <Right>, <^D>; 9 <End>; 13 <Down>, <^X>, <^Z>; 250 <PgDn>, <^C>; 252 "
         "<^PgDn>, <^Q><^C>; 254 <^Home>; 253 <^PgUp>, <^Q><^R>; 3 <Enter>; 4 <Esc>, "
         "<ClkRight>; 6 <ClkLeft>"},
        {BlockId::QuickRefKeys,
         "4 <^Break>, <Esc>, <ClkRight>; 31 <F1>, <ClkBoth>; 8 <Home>, <^Q><^S>; 12 <Up>, "
         "<^E>, <^W>; 18 <PgUp>, <^R>; 10 <Left>, <^S>; 11 <Right>, <^D>; 9 <End>, <^Q><^D>; "
         "13 <Down>, <^X>, <^Z>; 19 <PgDn>, <^C>; 16 <^Left>, <^A>; 17 <^Right>, <^F>; 23 "
         "<^PgDn>, <^Q><^C>; 22 <^PgUp>, <^Q><^R>; 176 <^B>; 6 <ClkLeft>"},
        {BlockId::PickKeys,
         "12 <Up>, <^E>, <^W>; 13 <Down>, <^X>, <^Z>; 18 <PgUp>, <^R>; 19 <PgDn>, <^C>; 10 "
         "<Left>, <^S>; 11 <Right>, <^D>; 31 <F1>, <ClkBoth>; 8 <Home>, <^Q><^R>; 9 <End>, "
         "<^Q><^C>; 4 <Esc>, <ClkRight>; 3 <Enter>; 30 <Ins>; 25 <Del>, <->; 119 <Space>, "
         "<+>; 84 <^Enter>; 81 <^K><^B>, <F7>; 82 <^K><^K>, <F8>; 7 <^K><^H>; 6 <ClkLeft>"},
        {BlockId::MenuKeys,
         "12 <Up>, <^E>, <^W>; 13 <Down>, <^X>, <^Z>; 10 <Left>, <^S>; 11 <Right>, <^D>; 31 "
         "<F1>, <ClkBoth>; 8 <Home>, <^Q><^R>; 9 <End>, <^Q><^C>; 4 <Esc>, <ClkRight>; 3 "
         "<Enter>; 6 <ClkLeft>"},
        {BlockId::HelpKeys,
         "12 <Up>, <^E>; 13 <Down>, <^X>; 18 <PgUp>, <^R>; 19 <PgDn>, <^C>; 10 <Left>, <^S>; "
         "11 <Right>, <^D>; 56 <F1>, <ClkBoth>; 55 <AltF1>; 4 <Esc>, <ClkRight>; 3 <Enter>; 8 "
         "<Home>, <^Q><^S>; 9 <End>, <^Q><^D>; 21 <^End>, <^Q><^X>; 23 <^PgDn>, <^Q><^C>; 20 "
         "<^Home>, <^Q><^E>; 22 <^PgUp>, <^Q><^R>; 14 <^W>; 15 <^Z>; 16 <^Left>, <^A>; 17 "
         "<^Right>, <^F>; 57 <Tab>; 58 <ShTab>; 81 <^K><^B>, <F7>; 87 <^K><^C>, <F4>; 84 "
         "<^K><^H>; 82 <^K><^K>, <F8>; 6 <ClkLeft>"},
        {BlockId::EntryKeys,
         "4 <^Break>, <Esc>, <ClkRight>; 31 <F1>, <ClkBoth>; 8 <Home>, <^Q><^S>; 12 <Up>, "
         "<^E>; 10 <Left>, <^S>; 11 <Right>, <^D>; 9 <End>, <^Q><^D>; 13 <Down>, <^X>; 30 "
         "<Ins>, <^V>; 25 <Del>, <^G>; 16 <^Left>, <^A>; 17 <^Right>, <^F>; 26 <^End>, "
         "<^Q><^Y>; 27 <^Home>; 24 <BkSp>, <^BkSp>; 47 <^Enter>; 3 <Enter>, <ClkCenter>; 2 "
         "<^P>; 7 <^R>, <^Q><^L>; 29 <^T>; 28 <^Y>; 39 <->; 38 <+>, <Space>; 6 <ClkLeft>"},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(block(t.id).identText());
        // One comparison covers the whole table, so adding, dropping, moving or rebinding an entry
        // fails here.
        EXPECT_EQ(describe(t.id), t.bindings);
    }
}

// An entry takes a length byte, its key bytes and the command, so F1, stored as 03 00 3B 1F, needs
// four bytes and a one-byte key three. The menu table has 12 two-byte and 8 one-byte sequences: 12
// * 4 + 8 * 3 = 72, its `used` figure. Adding or removing a binding therefore changes both `used`
// and `entries` here.
TEST(ShippedTablesTest, AreasAndSpareBytes) {
    const struct {
        BlockId id;
        uint16_t area, blockBytes, used;
        size_t entries;
    } tables[] = {{BlockId::EditorKeys, 500, 502, 378, 100}, {BlockId::CalculatorKeys, 160, 162, 113, 36},
                  {BlockId::CalendarKeys, 140, 141, 98, 27}, {BlockId::QuickRefKeys, 160, 161, 120, 33},
                  {BlockId::PickKeys, 160, 161, 126, 35},    {BlockId::MenuKeys, 110, 111, 72, 20},
                  {BlockId::HelpKeys, 210, 211, 171, 46},    {BlockId::EntryKeys, 180, 181, 148, 42}};
    for (const auto& t : tables) {
        const BlockInfo& b = block(t.id);
        SCOPED_TRACE(b.identText());
        EXPECT_EQ(b.area, t.area);
        EXPECT_EQ(b.data.size(), t.blockBytes);
        const KeyTableView v = keyTable(t.id);
        EXPECT_EQ(v.used(), t.used);
        EXPECT_EQ(v.entryCount(), t.entries);
        // Everything after the last entry has to be zero up to the end of the block, which is 161
        // - 120 = 41 bytes for the chart's keys.
        for (size_t i = t.used; i < b.data.size(); ++i) EXPECT_EQ(b.data[i], 0) << "byte " << i;
        // No shipped sequence is a prefix of another in the same table.
        for (KeyEntry a : v) {
            for (KeyEntry c : v) {
                // An entry is told from itself by its offset, not by its keys, so two entries with
                // equal keys are still compared and fail. The size test also keeps std::equal from
                // reading beyond the end of c.keys.
                if (a.offset == c.offset || a.keys.size() > c.keys.size()) continue;
                // A sequence that begins a longer one could match before the longer one is
                // complete. This is why ^K, which opens many of the editor's sequences, is not
                // bound on its own there.
                EXPECT_FALSE(std::equal(a.keys.begin(), a.keys.end(), c.keys.begin()))
                    << displayForm(a.keys).view() << " prefixes " << displayForm(c.keys).view();
            }
        }
    }
}

}  // namespace
}  // namespace config
