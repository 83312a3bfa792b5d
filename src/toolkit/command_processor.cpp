/*
 * Turns keys and mouse events into command numbers by matching them against a packed key table
 * that each processor copies into its own heap area. Bindings are added to that area in place, and
 * getCommand feeds keys to a matcher until a sequence matches or fails. A small ring of queued
 * commands is served before any input is read, so pushed commands overtake waiting keys.
 */
#include "toolkit/command_processor.h"

#include <cstring>

#include "config/key_table.h"
#include "toolkit/command_window.h"
#include "toolkit/errors.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
// The span is one byte longer than the entry capacity, which leaves room for the terminator after
// a full table.
config::KeyTable tableOf(uint8_t* area, uint16_t size) {
    return config::KeyTable(std::span<uint8_t>(area, size_t(size) + 1), size);
}
}  // namespace

CommandProcessor* CommandProcessor::create(pc::Machine& m, std::span<const uint8_t> table, uint16_t areaSize,
                                           uint16_t options, uint16_t* error) {
    auto fail = [&](uint16_t e) -> CommandProcessor* {
        if (error) *error = e;
        return nullptr;
    };
    // Length of the entries up to the terminator; a table without one ends at its span.
    size_t used = 0;
    // The first byte of an entry counts the bytes after it, so an entry starting with 2 occupies
    // 3. A count below 2 or an entry running past the span is refused before anything is
    // allocated.
    while (used < table.size() && table[used]) {
        size_t len = size_t(table[used]) + 1;
        if (table[used] < 2 || used + len > table.size()) return fail(err::BadKeySequence);
        used += len;
    }
    // The terminator is not counted in used: with areaSize 10, ten entry bytes fit, because eleven
    // are allocated.
    if (used > areaSize) return fail(err::KeyTableFull);
    auto* cp = new (imageHeap(m)) CommandProcessor();
    if (!cp) return fail(err::NoMemory);
    cp->area_ = static_cast<uint8_t*>(imageHeap(m).allocateTagged(size_t(areaSize) + 1));
    if (!cp->area_) {
        delete cp;
        return fail(err::NoMemory);
    }
    // Zeroing the whole area also supplies the terminator behind the copied entries, even when the
    // source table had none.
    std::memset(cp->area_, 0, size_t(areaSize) + 1);
    if (used) std::memcpy(cp->area_, table.data(), used);
    cp->areaSize_ = areaSize;
    cp->options_ = options;
    if (error) *error = err::None;
    return cp;
}

CommandProcessor::~CommandProcessor() { pc::ImageHeap::releaseTagged(area_); }

std::span<const uint8_t> CommandProcessor::table() const {
    return std::span<const uint8_t>(area_, size_t(bytesUsed()) + 1);
}

uint16_t CommandProcessor::bytesUsed() const { return tableOf(area_, areaSize_).used(); }

uint16_t CommandProcessor::addCommand(uint16_t k, uint8_t command) {
    return addSequence(std::span<const uint16_t>(&k, 1), command);
}

uint16_t CommandProcessor::addCommand(uint16_t key1, uint16_t key2, uint8_t command) {
    uint16_t keys[2] = {key1, key2};
    return addSequence(keys, command);
}

uint16_t CommandProcessor::addSequence(std::span<const uint16_t> keys, uint8_t command) {
    if (keys.empty() || keys.size() > 2) return err::BadKeySequence;
    config::KeyTable t = tableOf(area_, areaSize_);
    if (keys.size() == 1) return uint16_t(t.add(config::KeyWord(keys[0]), command));
    return uint16_t(t.add(config::KeyWord(keys[0]), config::KeyWord(keys[1]), command));
}

// Packs the keys into the byte form the table uses and looks them up in one go. A sequence that is
// only the start of a longer entry gives 0, as does one that packs to more than kMaxKeyBytes.
uint8_t CommandProcessor::lookup(std::span<const uint16_t> keys) const {
    uint8_t seq[kMaxKeyBytes];
    size_t n = 0;
    for (uint16_t k : keys) {
        config::KeyBytes b = config::keyBytes(config::KeyWord(k));
        if (n + b.size > sizeof seq) return 0;
        for (int i = 0; i < b.size; ++i) seq[n++] = b.bytes[i];
    }
    config::KeyTableView::Lookup l = tableOf(area_, areaSize_).lookup(std::span<const uint8_t>(seq, n));
    return l.pending ? 0 : l.command;
}

bool CommandProcessor::pushCommand(uint8_t command, uint16_t k, uint8_t ch) {
    if (streamCount_ >= kStreamSize) return false;
    // The write slot follows from head and count: head 14 with 3 queued gives 17 % 16 = 1. A full
    // ring refuses the command instead of overwriting the oldest.
    stream_[(streamHead_ + streamCount_) % kStreamSize] = Command{command, k, ch};
    ++streamCount_;
    return true;
}

bool CommandProcessor::keyWaiting(pc::Machine& m) const {
    return streamCount_ > 0 || inputWaiting(m, options_ & config::key_option::MouseCommands);
}

void CommandProcessor::help(pc::Machine& m, CommandWindow* owner) {
    // Without an owner window the help procedure gets index 0.
    if (help_) help_(m, owner, owner ? owner->helpIndex() : 0);
}

Command CommandProcessor::getCommand(pc::Machine& m, CommandWindow* owner) {
    if (streamCount_) {
        Command c = stream_[streamHead_];
        streamHead_ = uint8_t((streamHead_ + 1) % kStreamSize);
        --streamCount_;
        return c;
    }
    bool mouse = options_ & config::key_option::MouseCommands;
    config::KeyTableView table = tableOf(area_, areaSize_);
    config::KeyMatcher matcher;
    uint16_t first = 0;
    bool prefixShown = false;
    Command result;
    for (int keysRead = 0;; ++keysRead) {
        Input in = waitKeyOrMouse(m, mouse);
        // Before the first key, a drag or repeat is a command of its own. Between the keys of a
        // sequence it is dropped, so moving the mouse after the prefix key does not break the
        // sequence.
        if (in.kind == InputKind::Drag || in.kind == InputKind::Repeat) {
            if (keysRead == 0)
                return Command{in.kind == InputKind::Drag ? cmd::MouseDrag : cmd::MouseRepeat, in.key, 0};
            // Cancels the loop's increment, so keysRead counts only keys fed to the matcher.
            --keysRead;  // mouse motion does not belong to a key sequence
            continue;
        }
        config::KeyWord k(in.key);
        // Kept apart because in.key is replaced by the later keys, while both prefix calls must
        // name the first one.
        if (keysRead == 0) first = in.key;
        config::KeyMatcher::Result r = matcher.feed(table, k, options_);
        result = Command{r.command, in.key, k.isExtended() ? uint8_t(0) : k.ch()};
        if (r.status == config::KeyMatcher::Status::Pending) {
            if (prefix_ && !prefixShown) prefix_(m, owner, first, true);
            prefixShown = true;
            continue;
        }
        break;
    }
    // Reached on a match and on a failure alike, so each pending call gets its closing call.
    if (prefixShown && prefix_) prefix_(m, owner, first, false);
    return result;
}

}  // namespace toolkit
