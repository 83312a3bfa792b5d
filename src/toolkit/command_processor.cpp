#include "toolkit/command_processor.h"

#include <cstring>

#include "toolkit/command_window.h"
#include "toolkit/errors.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr int kMaxKeys = CommandProcessor::kMaxKeyBytes;

// Key bytes of one keystroke: its character, or 0x00 and the scan code for an extended key.
// Grey keys read through the enhanced BIOS functions carry E0h as character.
int keyBytes(uint16_t k, uint8_t out[2]) {
    uint8_t ch = key::chr(k);
    if (ch == 0xE0 && key::scan(k) != 0) ch = 0;
    if (ch) {
        out[0] = ch;
        return 1;
    }
    out[0] = 0;
    out[1] = key::scan(k);
    return 2;
}

uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; }

bool printable(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || c >= 0x80; }

struct Entry {
    uint8_t* at;  // the length byte
    int keyLen;
    uint8_t* keys() const { return at + 1; }
    uint8_t& command() const { return at[1 + keyLen]; }
    int size() const { return keyLen + 2; }
};

// Walks the packed entries; fn returns true to stop.
template <class Fn>
void forEach(uint8_t* area, Fn fn) {
    for (uint8_t* p = area; *p;) {
        Entry e{p, *p - 1};
        if (fn(e)) return;
        p += e.size();
    }
}

uint8_t* endOf(uint8_t* area) {
    uint8_t* p = area;
    while (*p) p += *p + 1;
    return p;
}

enum class Match { None, Partial, Full };
}  // namespace

CommandProcessor* CommandProcessor::create(pc::Machine& m, std::span<const uint8_t> table,
                                           uint16_t areaSize, uint16_t options, uint16_t* error) {
    auto fail = [&](uint16_t e) -> CommandProcessor* {
        if (error) *error = e;
        return nullptr;
    };
    // Length of the entries up to the terminator; a table without one ends at its span.
    size_t used = 0;
    while (used < table.size() && table[used]) {
        size_t len = size_t(table[used]) + 1;
        if (table[used] < 2 || used + len > table.size()) return fail(err::BadKeySequence);
        used += len;
    }
    if (used > areaSize) return fail(err::KeyTableFull);
    auto* cp = new (imageHeap(m)) CommandProcessor();
    if (!cp) return fail(err::NoMemory);
    cp->area_ = static_cast<uint8_t*>(imageHeap(m).allocate(size_t(areaSize) + 1));
    if (!cp->area_) {
        delete cp;
        return fail(err::NoMemory);
    }
    std::memset(cp->area_, 0, size_t(areaSize) + 1);
    if (used) std::memcpy(cp->area_, table.data(), used);
    cp->areaSize_ = areaSize;
    cp->options_ = options;
    if (error) *error = err::None;
    return cp;
}

CommandProcessor::~CommandProcessor() {
    if (area_) pc::ImageHeap::owner(area_)->release(area_);
}

std::span<const uint8_t> CommandProcessor::table() const {
    return std::span<const uint8_t>(area_, size_t(bytesUsed()) + 1);
}

uint16_t CommandProcessor::bytesUsed() const { return uint16_t(endOf(area_) - area_); }

uint16_t CommandProcessor::addCommand(uint16_t k, uint8_t command) {
    return addSequence(std::span<const uint16_t>(&k, 1), command);
}

uint16_t CommandProcessor::addCommand(uint16_t key1, uint16_t key2, uint8_t command) {
    uint16_t keys[2] = {key1, key2};
    return addSequence(keys, command);
}

uint16_t CommandProcessor::addSequence(std::span<const uint16_t> keys, uint8_t command) {
    if (keys.empty() || keys.size() > 2) return err::BadKeySequence;
    uint8_t seq[4];
    int n = 0;
    for (uint16_t k : keys) n += keyBytes(k, seq + n);

    uint16_t result = err::None;
    bool done = false;
    forEach(area_, [&](const Entry& e) {
        if (e.command() == 0) return false;  // disabled entries match nothing
        int common = e.keyLen < n ? e.keyLen : n;
        if (std::memcmp(e.keys(), seq, size_t(common)) != 0) return false;
        if (e.keyLen == n) {
            if (command == 0) std::memset(e.keys(), 0xFF, size_t(e.keyLen));
            e.command() = command;
            done = true;
        } else {
            result = err::KeyConflict;
        }
        return true;
    });
    if (done || result) return result;
    if (command == 0) return err::None;  // nothing bound to disable

    // Reuse a disabled entry of the same length, else append.
    uint8_t* slot = nullptr;
    forEach(area_, [&](const Entry& e) {
        if (e.command() == 0 && e.keyLen == n) slot = e.at;
        return slot != nullptr;
    });
    if (!slot) {
        uint8_t* end = endOf(area_);
        if ((end - area_) + n + 2 > areaSize_) return err::KeyTableFull;
        slot = end;
        slot[n + 2] = 0;  // new terminator
    }
    slot[0] = uint8_t(n + 1);
    std::memcpy(slot + 1, seq, size_t(n));
    slot[1 + n] = command;
    return err::None;
}

uint8_t CommandProcessor::lookup(std::span<const uint16_t> keys) const {
    uint8_t seq[kMaxKeys * 2];
    int n = 0;
    for (uint16_t k : keys) {
        if (n + 2 > int(sizeof seq)) return 0;
        n += keyBytes(k, seq + n);
    }
    uint8_t found = 0;
    forEach(area_, [&](const Entry& e) {
        if (e.command() == 0 || e.keyLen != n || std::memcmp(e.keys(), seq, size_t(n)) != 0) return false;
        found = e.command();
        return true;
    });
    return found;
}

bool CommandProcessor::pushCommand(uint8_t command, uint16_t k, uint8_t ch) {
    if (streamCount_ >= kStreamSize) return false;
    stream_[(streamHead_ + streamCount_) % kStreamSize] = Command{command, k, ch};
    ++streamCount_;
    return true;
}

bool CommandProcessor::keyWaiting(pc::Machine& m) const {
    return streamCount_ > 0 || inputWaiting(m, options_ & cpopt::Mouse);
}

void CommandProcessor::help(pc::Machine& m, CommandWindow* owner) {
    if (help_) help_(m, owner, owner ? owner->helpIndex() : 0);
}

Command CommandProcessor::getCommand(pc::Machine& m, CommandWindow* owner) {
    if (streamCount_) {
        Command c = stream_[streamHead_];
        streamHead_ = uint8_t((streamHead_ + 1) % kStreamSize);
        --streamCount_;
        return c;
    }
    bool mouse = options_ & cpopt::Mouse;
    uint8_t seq[kMaxKeys + 2];
    int n = 0;
    uint16_t first = 0;
    bool prefixShown = false;
    Command result;
    for (int keysRead = 0;; ++keysRead) {
        Input in = waitKeyOrMouse(m, mouse);
        if (in.kind == InputKind::Drag || in.kind == InputKind::Repeat) {
            if (keysRead == 0)
                return Command{in.kind == InputKind::Drag ? cmd::MouseDrag : cmd::MouseRepeat, in.key, 0};
            continue;  // mouse motion does not belong to a key sequence
        }
        uint16_t k = in.key;
        if (keysRead == 0) first = k;
        uint8_t bytes[2];
        int len = keyBytes(k, bytes);
        if (len == 1) {
            if (options_ & cpopt::Upper) bytes[0] = upper(bytes[0]);
            if (keysRead > 0 && (options_ & cpopt::FoldControl)) {
                uint8_t u = upper(bytes[0]);
                if (u >= 'A' && u <= '_') bytes[0] = uint8_t(u - 0x40);
            }
        }
        std::memcpy(seq + n, bytes, size_t(len));
        n += len;
        result = Command{cmd::None, k, key::chr(k) == 0xE0 && key::scan(k) ? uint8_t(0) : key::chr(k)};

        Match match = Match::None;
        uint8_t command = 0;
        forEach(area_, [&](const Entry& e) {
            if (e.command() == 0 || e.keyLen < n || std::memcmp(e.keys(), seq, size_t(n)) != 0) return false;
            match = e.keyLen == n ? Match::Full : Match::Partial;
            command = e.command();
            return true;
        });
        if (match == Match::Partial && n + 2 <= kMaxKeys) {
            if (prefix_ && !prefixShown) prefix_(m, owner, first, true);
            prefixShown = true;
            continue;
        }
        if (match == Match::Full) result.command = command;
        else if (keysRead == 0 && len == 1 && printable(key::chr(k))) result.command = cmd::Char;
        break;
    }
    if (prefixShown && prefix_) prefix_(m, owner, first, false);
    return result;
}

}  // namespace toolkit
