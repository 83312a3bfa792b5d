/*
 * Walks and edits packed key tables in place, and turns a stream of keystrokes into commands.
 * KeyTableView::entryEnd decides where an entry stops, and the iterator, endOfEntries and so
 * lookup rely on it. KeyTable rewrites bytes through the same view and must refresh the cached
 * end_ whenever the chain of length bytes changes. KeyMatcher::feed gathers key bytes across calls
 * and searches the table anew with the whole sequence after each key, until the result is no
 * longer pending.
 */
#include "config/key_table.h"

#include <algorithm>

namespace config {

// Steps over two bytes at a zero and one byte otherwise: 00 3B 0B gives 2, 0B 00 gives -1, and an
// empty run gives 0.
int keystrokeCount(std::span<const uint8_t> keys) {
    int count = 0;
    for (size_t i = 0; i < keys.size(); ++count) {
        if (keys[i] != 0) {
            ++i;
        } else {
            if (i + 1 >= keys.size()) return -1;
            i += 2;
        }
    }
    return count;
}

// --- KeyTableView ------------------------------------------------------------------------

KeyTableView::KeyTableView(std::span<const uint8_t> bytes, uint16_t area) : bytes_(bytes), area_(area) {
    // The terminator must fit after the area: too few bytes shrink the area to fit them.
    if (bytes_.size() <= area_) area_ = bytes_.empty() ? 0 : uint16_t(bytes_.size() - 1);
    // Needs the final area_, since the walk stops at it.
    end_ = endOfEntries();
}

// A real end is at least pos + 2, so 0 is free to mean that no entry starts here. The sum is
// formed in unsigned because pos + 1 + len can exceed 16 bits.
uint16_t KeyTableView::entryEnd(uint16_t pos) const {
    if (pos >= area_) return 0;
    const uint8_t len = bytes_[pos];
    if (len == 0) return 0;
    const unsigned end = pos + 1u + len;
    return end > area_ ? 0 : uint16_t(end);
}

uint16_t KeyTableView::endOfEntries() const {
    uint16_t pos = 0;
    while (uint16_t next = entryEnd(pos)) pos = next;
    return pos;
}

uint16_t KeyTableView::used() const { return end_; }

KeyEntry KeyTableView::Iterator::operator*() const {
    // Positions before end_ have a length of at least 1, so len - 1 cannot wrap; length 1 gives an
    // entry without keys.
    const uint8_t len = t_->bytes_[pos_];
    return KeyEntry{t_->bytes_.subspan(pos_ + 1u, len - 1u), t_->bytes_[pos_ + len], pos_};
}

KeyTableView::Iterator& KeyTableView::Iterator::operator++() {
    const uint16_t next = t_->entryEnd(pos_);
    pos_ = next ? next : t_->end_;
    return *this;
}

size_t KeyTableView::entryCount() const { return size_t(std::distance(begin(), end())); }

KeyTableView::Lookup KeyTableView::lookup(std::span<const uint8_t> keys) const {
    for (KeyEntry e : *this) {
        // Skipping shorter entries also keeps std::equal from reading past e.keys.
        if (e.command == kNoCommand || e.keys.size() < keys.size()) continue;
        if (!std::equal(keys.begin(), keys.end(), e.keys.begin())) continue;
        if (e.keys.size() == keys.size()) return Lookup{false, e.command};
        return Lookup{true, kNoCommand};
    }
    return Lookup{};
}

// --- KeyTable ------------------------------------------------------------------------------

KeyTable::KeyTable(std::span<uint8_t> bytes, uint16_t area) : KeyTableView(bytes, area) {}

namespace {

bool startsWith(std::span<const uint8_t> a, std::span<const uint8_t> prefix) {
    return a.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), a.begin());
}

}  // namespace

int KeyTable::add(std::span<const uint8_t> keys, Command command) {
    const int strokes = keystrokeCount(keys);
    if (strokes < 1 || strokes > 2) return key_error::BadSequence;

    // Equal sequences must be handled before the prefix test below, which would also accept them
    // and report Prefix.
    for (KeyEntry e : *this) {
        if (e.command == kNoCommand || e.keys.size() != keys.size()) continue;
        if (!startsWith(e.keys, keys)) continue;
        uint8_t* entry = mut() + e.offset;
        if (command != kNoCommand) {
            entry[1 + keys.size()] = command;
        } else {
            // The length byte stays, so later entries remain reachable and end_ needs no refresh.
            std::fill_n(entry + 1, keys.size(), uint8_t(0xFF));
            entry[1 + keys.size()] = kNoCommand;
        }
        return 0;
    }
    for (KeyEntry e : *this) {
        if (e.command == kNoCommand || e.keys.empty()) continue;  // these never match
        if (startsWith(e.keys, keys) || startsWith(keys, e.keys)) return key_error::Prefix;
    }
    if (command == kNoCommand) return 0;  // nothing bound to vacate

    // Only an equal key length fits, because the length byte is left as it is.
    for (KeyEntry e : *this) {
        if (e.command == kNoCommand && e.keys.size() == keys.size()) {
            uint8_t* entry = mut() + e.offset;
            std::copy(keys.begin(), keys.end(), entry + 1);
            entry[1 + keys.size()] = command;
            return 0;
        }
    }
    return append(keys, command) ? 0 : key_error::TableFull;
}

int KeyTable::add(KeyWord first, Command command) {
    const KeyBytes a = keyBytes(first);
    return add(a.span(), command);
}

int KeyTable::add(KeyWord first, KeyWord second, Command command) {
    const KeyBytes a = keyBytes(first), b = keyBytes(second);
    // Two extended keys take 2 + 2 bytes, the most that can occur.
    uint8_t keys[4];
    std::copy_n(a.bytes, a.size, keys);
    std::copy_n(b.bytes, b.size, keys + a.size);
    return add(std::span<const uint8_t>(keys, size_t(a.size + b.size)), command);
}

void KeyTable::clear() {
    std::fill_n(mut(), std::min<size_t>(area_ + 1u, bytes_.size()), uint8_t(0));
    refresh();
}

bool KeyTable::append(std::span<const uint8_t> keys, Command command) {
    // 254 key bytes give length byte 255, the largest it can hold.
    if (keys.size() > KeyMatcher::kMaxKeyBytes) return false;
    const size_t need = keys.size() + 2;
    if (end_ + need > area_) return false;
    uint8_t* entry = mut() + end_;
    entry[0] = uint8_t(keys.size() + 1);
    std::copy(keys.begin(), keys.end(), entry + 1);
    entry[1 + keys.size()] = command;
    entry[need] = 0;  // end_ + need <= area_: the terminator stays inside the block
    refresh();
    return true;
}

// --- KeyMatcher ----------------------------------------------------------------------------

namespace {

constexpr uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; }
constexpr bool printable(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || c >= 0x80; }

}  // namespace

KeyMatcher::Result KeyMatcher::feed(const KeyTableView& table, KeyWord key, uint16_t options) {
    if (key.isMouse() && !(options & key_option::MouseCommands)) {
        reset();
        return Result{};
    }
    KeyBytes kb = keyBytes(key);
    if (!key.isExtended()) {
        uint8_t c = kb.bytes[0];
        if (options & key_option::UpperCase) c = upper(c);
        // The first key is never folded. After Ctrl-K, s goes 0x73 to 0x53 to 0x13, the code of
        // Ctrl-S, while digits stay as typed.
        if (keys_ > 0 && (options & key_option::FoldControl)) {
            const uint8_t u = upper(c);
            if (u >= 0x41 && u <= 0x5F) c = uint8_t(u - 0x40);
        }
        kb.bytes[0] = c;
    }
    if (size_ + kb.size > kMaxKeyBytes) {
        reset();
        return Result{};
    }
    std::copy_n(kb.bytes, kb.size, bytes_ + size_);
    size_ = uint8_t(size_ + kb.size);
    ++keys_;

    const KeyTableView::Lookup found = table.lookup(collected());
    if (found.pending) return Result{Status::Pending, kNoCommand};
    Result r{Status::Complete, found.command};
    // Tests keys_ before reset() clears it, so a key that fails to complete a sequence is not
    // delivered as text.
    if (r.command == kNoCommand && keys_ == 1 && !key.isExtended() && printable(key.ch())) r.command = kCharacter;
    reset();
    return r;
}

}  // namespace config
