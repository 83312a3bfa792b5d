// KeyAssignments through unpack, the conflict check and pack.
#include "installer/key_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/blocks.h"
#include "config/key_names.h"

namespace installer::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A packed table of (keys, command) entries in an area of `area` bytes.
Bytes table(const std::vector<std::pair<Bytes, uint8_t>>& entries, uint16_t area = 160) {
    // One byte more than the area, filled with zeros, so a zero length still follows the last
    // entry when the entries fill the area exactly.
    Bytes t(area + 1, 0);
    size_t at = 0;
    for (const auto& [keys, command] : entries) {
        // The length counts the keys and the command but not itself: 'B' for command 5 is stored
        // as 02 42 05.
        t[at++] = uint8_t(keys.size() + 1);
        for (uint8_t k : keys) t[at++] = k;
        t[at++] = command;
    }
    return t;
}

// Writes straight into the record, past the key field's editing rules. The command number and the
// conflict flag stay as they were, so checkConflicts has to run afterwards.
void setKeys(KeyAssignments& a, int command, int column, const Bytes& keys) {
    KeyRecord& r = a.at(command, column);
    r.keys.len = uint8_t(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) r.keys.chars[i] = char(keys[i]);
}

TEST(KeySetTest, ConflictsArePrefixesOfOtherSequencesEqualOnesIncluded) {
    struct Case {
        const char* name;
        int cmdA, colA;
        Bytes keysA;
        int cmdB, colB;
        Bytes keysB;
        bool conflict;
    };
    const Case cases[] = {
        {"same sequence twice for one command", 81, 1, {0x0B, 0x02}, 81, 2, {0x0B, 0x02}, true},
        {"Ctrl+K alone against Ctrl+K Ctrl+B", 99, 1, {0x0B}, 81, 1, {0x0B, 0x02}, true},
        {"Ctrl+K Ctrl+B against Ctrl+K Ctrl+C", 81, 1, {0x0B, 0x02}, 87, 1, {0x0B, 0x03}, false},
        {"an extended key against its own prefix byte", 10, 1, {0x00}, 11, 1, {0x00, 0x4D}, true},
        {"a command not listed still takes part", 252, 3, {0x0A, 0x10}, 113, 1, {0x0A}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyAssignments a;
        // An empty table leaves the records without keys, so the two set below are the sole source
        // of a conflict.
        unpack(a, table({}), 160);
        setKeys(a, c.cmdA, c.colA, c.keysA);
        setKeys(a, c.cmdB, c.colB, c.keysB);
        EXPECT_EQ(checkConflicts(a), c.conflict);
        EXPECT_EQ(a.at(c.cmdA, c.colA).conflict, c.conflict);
        EXPECT_EQ(a.at(c.cmdB, c.colB).conflict, c.conflict);
        // Exactly the two records of the pair may be flagged. This also shows that records without
        // keys do not count as a prefix of the others.
        int flagged = 0;
        for (const KeyRecord& r : a.record) flagged += r.conflict;
        EXPECT_EQ(flagged, c.conflict ? 2 : 0);
    }
}

TEST(KeySetTest, AFourthSequenceIsDroppedAndPackingOrdersByCommand) {
    // Command 5 comes after command 9 and has four sequences: B, C and D fill its three columns
    // and E is dropped. Packing puts 5 before 9.
    Bytes stored = table({{{'A'}, 9}, {{'B'}, 5}, {{'C'}, 5}, {{'D'}, 5}, {{'E'}, 5}, {{0x00, 0x3B}, 31}});
    KeyAssignments a;
    unpack(a, stored, 160);
    EXPECT_EQ(a.at(5, 1).keys.view(), "B");
    EXPECT_EQ(a.at(5, 3).keys.view(), "D");
    EXPECT_EQ(a.at(31, 1).command, 31);
    // Filled with 0xEE so that the comparison of the whole buffer also proves that pack writes
    // zeros after the last entry.
    Bytes packed(161, 0xEE);
    ASSERT_TRUE(pack(a, packed, 160));
    EXPECT_EQ(packed, table({{{'B'}, 5}, {{'C'}, 5}, {{'D'}, 5}, {{'A'}, 9}, {{0x00, 0x3B}, 31}}));
}

TEST(KeySetTest, ShippedTablesSurviveAnUnpackAndPackWithTheirBindings) {
    for (config::BlockId id : {config::BlockId::EditorKeys, config::BlockId::CalculatorKeys,
                               config::BlockId::CalendarKeys, config::BlockId::QuickRefKeys}) {
        const config::BlockInfo& b = config::block(id);
        SCOPED_TRACE(std::string(b.identText()));
        KeyAssignments a;
        unpack(a, b.data, b.area);
        EXPECT_FALSE(checkConflicts(a));
        Bytes packed(b.data.size(), 0);
        ASSERT_TRUE(pack(a, packed, b.area));
        config::KeyTableView before(b.data, b.area), after(packed, b.area);
        EXPECT_EQ(before.used(), after.used());
        // Compares by lookup and not byte by byte, because packing orders entries by command and
        // may move them while the bindings stay the same.
        for (const config::KeyEntry& e : before) EXPECT_EQ(after.lookup(e.keys).command, e.command);
    }
}

TEST(KeySetTest, KeysThatDoNotFitStopThePackAtTheEntryThatOverflows) {
    KeyAssignments a;
    unpack(a, table({}, 10), 10);
    // Three keys plus the length and the command make 5 bytes.
    setKeys(a, 1 + 1, 1, {'A', 'B', 'C'});  // 5 bytes
    setKeys(a, 3, 1, {'D', 'E', 'F'});      // 5 more: 10 fit exactly
    // Ten bytes of area and one for the closing zero, which does not count against the area.
    Bytes packed(11, 0xEE);
    EXPECT_TRUE(pack(a, packed, 10));
    // Needs 3 more bytes, 13 in an area of 10. The pack fails, yet the two entries before it
    // remain complete and the closing zero is still in place.
    setKeys(a, 4, 1, {'G'});
    EXPECT_FALSE(pack(a, packed, 10));
    EXPECT_EQ(packed, table({{{'A', 'B', 'C'}, 2}, {{'D', 'E', 'F'}, 3}}, 10));
}

}  // namespace
}  // namespace installer::test
