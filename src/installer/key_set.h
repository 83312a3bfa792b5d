// KeyAssignments: a window's key table unpacked into up to three key sequences for each of
// the 255 commands, with the flags the key-assignment editor keeps; and KeySet, which
// unpacks a packed table into it, checks it for conflicts and packs it back.
#pragma once
#include <cstdint>
#include <span>

#include "pc/counted_string.h"
#include "pc/image_heap.h"

namespace installer {

constexpr int kKeyCommands = 255;
constexpr int kKeyColumns = 3;
constexpr int kKeyRecords = kKeyCommands * kKeyColumns;
constexpr int kMaxSequenceBytes = 6;

#pragma pack(push, 1)
struct KeyRecord {
    uint8_t modified;                           // the sequence was changed by its last edit
    uint8_t conflict;                           // set by the conflict check
    uint16_t command;                           // fixed by the record's place
    pc::CountedString<kMaxSequenceBytes> keys;  // key bytes; empty = no assignment
};

struct KeyAssignments {
    KeyRecord record[kKeyRecords];
    // Command 1..255, column 1..3.
    KeyRecord& at(int command, int column) { return record[(command - 1) * kKeyColumns + column - 1]; }
    const KeyRecord& at(int command, int column) const { return record[(command - 1) * kKeyColumns + column - 1]; }
};
#pragma pack(pop)
static_assert(sizeof(KeyRecord) == 11);
static_assert(offsetof(KeyRecord, command) == 2);
static_assert(offsetof(KeyRecord, keys) == 4);
static_assert(sizeof(KeyAssignments) == 8415);

// Clears every record, numbers it, then takes the table's entries in order: each goes into
// the first empty column of its command; a fourth sequence of a command is dropped, and so
// is an entry of more key bytes than a record holds.
void unpack(KeyAssignments& a, std::span<const uint8_t> table, uint16_t area);
// Zeroes area + 1 bytes of the table, then appends every record with keys in record order.
// False when an entry would end beyond the area: the table holds the entries packed so far.
bool pack(const KeyAssignments& a, std::span<uint8_t> table, uint16_t area);
// Sets the conflict flag of both records of every pair where one's keys are a prefix of the
// other's (equal sequences included); clears the others. True when any flag was set.
bool checkConflicts(KeyAssignments& a);
bool anyModified(const KeyAssignments& a);

// The key-assignment editor's state in the image heap: the assignments, the copy taken when
// the editor opened, and the packed table they came from.
class KeySet : public pc::ImageObject {
public:
    // Unpacks `table` (area + 1 bytes of PC memory); nullptr when memory is short.
    static KeySet* create(pc::ImageHeap& heap, std::span<uint8_t> table, uint16_t area);
    ~KeySet();

    KeyAssignments& keys() { return *keys_; }
    void saveCopy();     // the saved copy = the assignments now
    void restoreCopy();  // the assignments = the saved copy
    bool pack() { return installer::pack(*keys_, table_, area_); }

private:
    KeySet() = default;
    KeyAssignments* keys_ = nullptr;
    KeyAssignments* saved_ = nullptr;
    std::span<uint8_t> table_;
    uint16_t area_ = 0;
};

}  // namespace installer
