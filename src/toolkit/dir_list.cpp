// Directory list: creation, entries and their display, the header and the command loop.
// Reading directories is in dir_read.cpp.
#include "toolkit/dir_list.h"

#include <algorithm>
#include <cstring>

#include "toolkit/string_utils.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

DirList::~DirList() { pc::ImageHeap::releaseTagged(slots_); }

uint16_t DirList::create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t windowOptions,
                         CommandProcessor* processor, uint32_t memory, uint16_t listOptions, uint16_t dirOptions) {
    // DOS fills buffers inside this object: it must be one of the image's.
    if (!imageHeap(m).contains(this)) return err::NoMemory;
    if (uint16_t e = PickList::create(m, textArea, colors, windowOptions, processor, 0, kEntryWidth, listOptions))
        return e;
    setItemMargins(1, 1);
    dirOptions_ = dirOptions;
    // A repeated create gives its old block back first, so that memory counts as free when the
    // largest block is measured below.
    pc::ImageHeap::releaseTagged(slots_);
    slots_ = nullptr;
    if (memory == 0) {
        uint32_t largest = imageHeap(m).largestFree();
        memory = largest > pc::ImageHeap::kTagSize ? largest - pc::ImageHeap::kTagSize : 0;
    }
    memory = std::min(memory, kMaxMemory);
    // A slot takes 44 bytes and its sort index 2, hence 46 per entry, with one share left unused.
    // The maximum of 65521 bytes gives 1424 - 1 = 1423 entries; anything under 92 bytes gives none
    // and is refused.
    capacity_ = int(memory / kBytesPerEntry) - 1;
    if (capacity_ < 1) return err::NoMemory;
    slots_ = static_cast<Slot*>(imageHeap(m).allocateTagged(memory));
    if (!slots_) return err::NoMemory;
    order_ = reinterpret_cast<uint16_t*>(slots_ + capacity_);
    used_ = 0;
    failed_ = false;
    return err::None;
}

void DirList::release(pc::Machine& m) {
    PickList::release(m);
    pc::ImageHeap::releaseTagged(slots_);
    slots_ = nullptr;
    order_ = nullptr;
    capacity_ = used_ = 0;
}

// Goes from display position through order_ to the slot, without a range check: index must lie in
// 1 to used_, and sortEntries must have run since the last add.
const DirEntry& DirList::entry(int index) const { return slots_[order_[index - 1]].entry; }

bool DirList::itemText(pc::Machine&, int index, ItemText& text) {
    // An index outside the list yields empty text and true; a real entry yields its prepared text
    // and false.
    if (index < 1 || index > used_) {
        text.clear();
        return true;
    }
    text.assign(std::string_view(slots_[order_[index - 1]].text, kEntryWidth));
    return false;
}

// "name         " + size right-aligned in 9, "    <dir>", or "[C:]" for a drive.
void DirList::format(Slot& s) const {
    const DirEntry& e = s.entry;
    CountedString<kEntryWidth> t;
    if (e.isDrive()) {
        t = "[";
        t.append(e.name.view());
        t.append("]");
        str::padRight(t, kEntryWidth);
    } else {
        t = e.name.view();
        // Case changes only the display text; the entry keeps its name as read. The options are
        // looked at when an entry is added, so a later setDirOptions shows only after the next
        // listing.
        bool upper = e.isDirectory() ? (dirOptions_ & dlopt::UpperDirs) : (dirOptions_ & dlopt::UpperFiles);
        if (!upper) str::toLower(t);
        str::padRight(t, 13);
        if (e.isDirectory()) {
            t.append("    <dir>");
        } else {
            CountedString<12> size;
            str::numberToText(size, long(e.size), 9);
            t.append(size.view());
        }
        // The copy below takes the full 22 characters with no terminator, so the text must be
        // filled out to that width.
        str::padRight(t, kEntryWidth);
    }
    std::memcpy(s.text, t.data(), kEntryWidth);
}

// Sorts the two-byte indices and leaves the slots in place. Drives come first; directories and
// files are then mixed in byte order of their names.
void DirList::sortEntries() {
    for (int i = 0; i < used_; ++i) order_[i] = uint16_t(i);
    std::sort(order_, order_ + used_, [this](uint16_t a, uint16_t b) {
        const DirEntry& x = slots_[a].entry;
        const DirEntry& y = slots_[b].entry;
        if (x.isDrive() != y.isDrive()) return x.isDrive();
        return x.name.view() < y.name.view();
    });
}

CountedString<79> DirList::fullMask() const {
    CountedString<79> s(dir_.view());
    s.append(pattern_.view());
    return s;
}

void DirList::updateHeader() {
    CountedString<79> mask = (dirOptions_ & dlopt::FullMask) ? fullMask() : CountedString<79>(pattern_.view());
    CountedString<kHeaderRoom + 2> h(" ");
    std::string_view v = mask.view();
    // A long mask keeps its drive and its tail: 2 + 3 + 23 characters make exactly the 28 allowed.
    // A pattern alone has at most 12 and is never shortened.
    if (v.size() > size_t(kHeaderRoom)) {
        h.append(v.substr(0, 2));
        h.append("...");
        h.append(v.substr(v.size() - 23));
    } else {
        h.append(v);
    }
    h.append(" ");
    setHeader(hpos::TopCentre, h.view());
}

uint16_t DirList::report(pc::Machine& m, uint16_t code) {
    std::string_view message;
    // Codes from 20000 up are already the list's own and pass unchanged. DOS code 5 becomes 20005
    // with an empty message, while 21 and 152 both end as 20152.
    if (code < err::DirBase) {
        switch (code) {
        case 2: code = err::DirFileNotFound; break;
        case 3: code = err::DirPathNotFound; break;
        case 15: code = err::DirInvalidDrive; break;
        case 18: code = err::DirNoMatch; break;
        case 21:  // DOS "not ready", as a failed critical error leaves it
        case 152: code = err::DirNotReady; break;
        default: code = uint16_t(err::DirBase + code); break;
        }
    }
    switch (code) {
    case err::DirFileNotFound: message = "File not found"; break;
    case err::DirPathNotFound: message = "Path not found"; break;
    case err::DirInvalidDrive: message = "Invalid drive"; break;
    case err::DirNoMatch: message = "No matching files"; break;
    case err::DirNotReady: message = "Drive not ready"; break;
    case err::DirTooMany: message = "Too many files"; break;
    default: break;
    }
    lastError_ = code;
    // A full list is still usable, so only the other errors make process end with cmd::Error.
    if (code != err::DirTooMany) failed_ = true;
    reportError(m, code, message);
    return code;
}

uint8_t DirList::process(pc::Machine& m) {
    for (;;) {
        // Tested on every round because enter reports its own failures and its result is not
        // looked at here. The flag stays set, so further calls return at once until setMask or
        // create clears it.
        if (failed_) {
            setLastCommand(cmd::Error);
            return cmd::Error;
        }
        uint8_t c = PickList::process(m);
        if (c != cmd::Select) return c;
        // Copied, because entering a directory or drive refills the slots that entry refers to.
        DirEntry e = entry(chosen());
        if (!e.isDrive() && !e.isDirectory()) {
            path_ = dir_.view();
            path_.append(e.name.view());
            str::toUpper(path_);
            setLastCommand(cmd::Select);
            return cmd::Select;
        }
        enter(m, e);
    }
}

}  // namespace toolkit
