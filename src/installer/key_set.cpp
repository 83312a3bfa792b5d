/*
 * Turns a packed key table into a fixed grid of records, three per command, and back.
 * KeySet::create unpacks the table once; edits then touch only the records, and pack rewrites the
 * whole table from them. The restore copy is separate from both and is first filled by saveCopy,
 * which therefore has to run before restoreCopy.
 */
#include "installer/key_set.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "config/key_table.h"
#include "pc/bytes.h"

namespace installer {

void unpack(KeyAssignments& a, std::span<const uint8_t> table, uint16_t area) {
    for (KeyRecord& r : a.record) r = KeyRecord{};
    // Empty records are numbered too, because pack takes the command from the record and a later
    // edit may fill any of them.
    for (int c = 1; c <= kKeyCommands; ++c)
        for (int col = 1; col <= kKeyColumns; ++col) a.at(c, col).command = uint16_t(c);
    for (const config::KeyEntry& e : config::KeyTableView(table, area)) {
        // Such entries fit no record: an empty sequence would leave its column looking free, and
        // one over 6 bytes would overrun `chars`.
        if (e.command == config::kNoCommand || e.keys.empty() || e.keys.size() > kMaxSequenceBytes) continue;
        for (int col = 1; col <= kKeyColumns; ++col) {
            KeyRecord& r = a.at(e.command, col);
            if (r.keys.len != 0) continue;
            r.keys.len = uint8_t(e.keys.size());
            pc::copyBytes(r.keys.chars, e.keys.data(), e.keys.size());
            break;
        }
    }
}

bool pack(const KeyAssignments& a, std::span<uint8_t> table, uint16_t area) {
    config::KeyTable t(table, area);
    t.clear();
    // Empty columns leave no trace in the table: a command with keys only in column 3 comes back
    // in column 1 at the next unpack.
    for (const KeyRecord& r : a.record) {
        if (r.keys.len == 0) continue;
        if (!t.append(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(r.keys.chars), r.keys.len),
                      config::Command(r.command)))
            return false;
    }
    return true;
}

namespace {
bool isPrefix(const KeyRecord& shorter, const KeyRecord& longer) {
    return shorter.keys.len <= longer.keys.len &&
           std::equal(shorter.keys.chars, shorter.keys.chars + shorter.keys.len, longer.keys.chars);
}
}  // namespace

// Each pair is met in both orders, so testing one direction is enough. 0B and 0B 03 conflict, 0B
// 03 and 0B 04 do not. Empty records are skipped because an empty sequence would be a prefix of
// every other.
bool checkConflicts(KeyAssignments& a) {
    bool any = false;
    for (KeyRecord& r : a.record) r.conflict = 0;
    for (KeyRecord& first : a.record) {
        if (first.keys.len == 0) continue;
        for (KeyRecord& second : a.record) {
            if (&second == &first || second.keys.len == 0 || !isPrefix(second, first)) continue;
            first.conflict = second.conflict = 1;
            any = true;
        }
    }
    return any;
}

bool anyModified(const KeyAssignments& a) {
    return std::any_of(std::begin(a.record), std::end(a.record), [](const KeyRecord& r) { return r.modified != 0; });
}

KeySet* KeySet::create(pc::ImageHeap& heap, std::span<uint8_t> table, uint16_t area) {
    KeySet* s = new (heap) KeySet();
    if (!s) return nullptr;
    void* keys = heap.allocateTagged(sizeof(KeyAssignments));
    void* saved = heap.allocateTagged(sizeof(KeyAssignments));
    s->keys_ = keys ? new (keys) KeyAssignments : nullptr;
    s->saved_ = saved ? new (saved) KeyAssignments : nullptr;
    if (!s->keys_ || !s->saved_) {
        delete s;
        return nullptr;
    }
    s->table_ = table;
    s->area_ = area;
    unpack(*s->keys_, table, area);
    return s;
}

KeySet::~KeySet() {
    pc::ImageHeap::releaseTagged(keys_);
    pc::ImageHeap::releaseTagged(saved_);
}

void KeySet::saveCopy() { *saved_ = *keys_; }
void KeySet::restoreCopy() { *keys_ = *saved_; }

}  // namespace installer
