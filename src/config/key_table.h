// Packed command key tables: the format, matching keystrokes to command numbers and adding
// commands in place. Pure logic over bytes; the toolkit's command processor and MORINST
// build on it.
//
// Table format: entries, then a 0x00 terminator. Entry: L (= key bytes + 1), the key bytes,
// the command byte. A key with a character code is one byte (the character); an extended
// key (character 0) is 0x00 followed by its scan code. A table lives in a fixed area: its
// entries use at most `area` bytes and the terminator follows them, so the bytes handed to
// a view hold at least area + 1 bytes. A table with no terminator inside its area ends at
// the area's end; an entry running past the area's end is not part of the table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "config/key_words.h"

namespace config {

using Command = uint8_t;
constexpr Command kNoCommand = 0;  // the keys are not a command (and never stored as one)
constexpr Command kCharacter = 1;  // a printable key delivered as a character

// Command processor option bits that affect matching.
namespace key_option {
constexpr uint16_t FoldControl = 0x0001;    // later keys of a sequence: letters -> control codes
constexpr uint16_t MouseCommands = 0x0002;  // mouse buttons are matched like keys
constexpr uint16_t UpperCase = 0x0004;      // letters are upper-cased before matching
}  // namespace key_option

// Errors of adding a command to a table.
namespace key_error {
constexpr int Prefix = 12050;       // the sequence is a prefix of a stored one, or the reverse
constexpr int TableFull = 12051;    // not enough room left in the area
constexpr int BadSequence = 18501;  // not one or two keystrokes
}  // namespace key_error

// The key bytes of one keystroke: 1 byte, or 2 for an extended key.
struct KeyBytes {
    uint8_t bytes[2] = {};
    uint8_t size = 0;
    constexpr std::span<const uint8_t> span() const { return {bytes, size}; }
};
constexpr KeyBytes keyBytes(KeyWord k) {
    if (k.isExtended()) return KeyBytes{{0x00, k.scan()}, 2};
    return KeyBytes{{k.ch(), 0}, 1};
}

// Number of keystrokes in a run of key bytes, or -1 when it ends inside an extended key.
int keystrokeCount(std::span<const uint8_t> keys);

struct KeyEntry {
    std::span<const uint8_t> keys;
    Command command = kNoCommand;
    uint16_t offset = 0;  // of the entry's length byte within the table
};

// Read-only view of a table over a block's bytes.
class KeyTableView {
public:
    // `bytes` holds the area and at least one byte after it (fewer bytes shrink the area).
    KeyTableView(std::span<const uint8_t> bytes, uint16_t area);

    uint16_t area() const { return area_; }
    // Bytes taken by the entries, i.e. the offset of the terminator (or of the area's end).
    uint16_t used() const;
    uint16_t free() const { return uint16_t(area_ - used()); }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = KeyEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = KeyEntry;
        Iterator() = default;
        Iterator(const KeyTableView* t, uint16_t pos) : t_(t), pos_(pos) {}
        KeyEntry operator*() const;
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& o) const { return pos_ == o.pos_; }

    private:
        const KeyTableView* t_ = nullptr;
        uint16_t pos_ = 0;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, end_); }
    size_t entryCount() const;

    // The first entry whose key bytes equal `keys` or begin with them: Pending when the
    // entry is longer (read another key), the entry's command when equal, and kNoCommand
    // when no entry matches. Vacated entries (command 0) take no part.
    struct Lookup {
        bool pending = false;
        Command command = kNoCommand;
    };
    Lookup lookup(std::span<const uint8_t> keys) const;

    std::span<const uint8_t> bytes() const { return bytes_; }

protected:
    friend class Iterator;
    // End of the entry at `pos` (pos + 1 + L), or 0 when no entry starts there.
    uint16_t entryEnd(uint16_t pos) const;
    uint16_t endOfEntries() const;
    std::span<const uint8_t> bytes_;
    uint16_t area_;
    uint16_t end_;  // offset just past the last entry
};

// A table that can be changed in place.
class KeyTable : public KeyTableView {
public:
    KeyTable(std::span<uint8_t> bytes, uint16_t area);

    // Binds `keys` (one or two keystrokes) to `command`: an equal stored sequence gets its
    // command replaced (command 0 vacates it); a sequence that is a prefix of a stored one
    // or the reverse is error Prefix; otherwise the entry fills the first vacated entry of
    // the same length or goes at the end (key bytes + 2 bytes must be free, else
    // TableFull). Returns 0 or a key_error value; the table is unchanged on error.
    int add(std::span<const uint8_t> keys, Command command);
    int add(KeyWord first, Command command);
    int add(KeyWord first, KeyWord second, Command command);

    // Empties the table (all area + 1 bytes become 0).
    void clear();
    // Appends an entry at the end without any check but room: false when it would end
    // beyond the area (the table is unchanged then). For building tables in order.
    bool append(std::span<const uint8_t> keys, Command command);

private:
    uint8_t* mut() { return const_cast<uint8_t*>(bytes_.data()); }
    void refresh() { end_ = endOfEntries(); }
};

// Collects the keystrokes of a sequence and matches them against a table. Holds the
// pending prefix between keys; a completed match starts a new sequence.
class KeyMatcher {
public:
    static constexpr size_t kMaxKeyBytes = 254;  // the longest sequence an entry can hold

    enum class Status : uint8_t { Pending, Complete };
    struct Result {
        Status status = Status::Complete;
        Command command = kNoCommand;  // kCharacter: the key is a character; 0: no command
    };

    // One keystroke. Complete with kNoCommand when the collected keys are no command; a
    // single printable key (0x20..0x7E or 0x80 and above) that is no command is kCharacter.
    // Without option MouseCommands a mouse key is no command.
    Result feed(const KeyTableView& table, KeyWord key, uint16_t options);

    bool pending() const { return size_ != 0; }
    std::span<const uint8_t> collected() const { return {bytes_, size_}; }
    void reset() {
        size_ = 0;
        keys_ = 0;
    }

private:
    uint8_t bytes_[kMaxKeyBytes] = {};
    uint8_t size_ = 0;
    uint8_t keys_ = 0;  // keystrokes collected
};

}  // namespace config
