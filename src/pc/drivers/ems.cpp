/*
 * Hands out 16 KB pages to handles and shows up to four at a time in the page frame by copying
 * bytes. A handle lists slots of the store, and a mapping names a handle and an index into that
 * list. Programs write to the frame copy of a mapped page, so the store can lag behind until
 * flush() or the one-pass move in map() brings the bytes back. Shrinking a handle drops the
 * mappings of the lost pages first, so a mapped entry of map_ refers to an open handle and an
 * existing page.
 */
#include "pc/drivers/ems.h"

#include <algorithm>
#include <cstring>

#include "pc/drivers/page_copy.h"

namespace pc::drivers {

// The free list is a stack filled from the highest number down: with 4 pages it holds 3, 2, 1, 0,
// and slot 0 is popped first.
Ems::Ems(Memory& mem, unsigned totalPages) : mem_(mem), store_(totalPages), handles_(kMaxHandles) {
    freeSlots_.reserve(totalPages);
    for (unsigned i = totalPages; i-- > 0;) freeSlots_.push_back(i);  // lowest slot taken first
    handles_[0].open = true;
}

// Physical page 1 lies at E0000h + 4000h = E4000h. The number is not checked here; map() rejects
// values outside 0 to 3.
uint8_t* Ems::frame(int physical) { return mem_.ptr(uint32_t(kPageFrameSeg) * 16 + uint32_t(physical) * kEmsPageSize); }

uint8_t* Ems::page(const Mapping& m) { return store_[handles_[m.handle].slots[m.page]].get(); }

// The caller must have checked freePages(), because back() on an empty list is undefined.
uint32_t Ems::takeSlot() {
    uint32_t s = freeSlots_.back();
    freeSlots_.pop_back();
    if (!store_[s]) store_[s] = std::make_unique<uint8_t[]>(kEmsPageSize);  // zeroed
    else std::memset(store_[s].get(), 0, kEmsPageSize);                     // no bytes of a previous owner
    return s;
}

// Copies physical page p back into its logical page. When the same logical page is also
// mapped into other physical pages, the writes made through each copy are merged (byte by
// byte against the last synchronised contents) and every copy then shows the merged page.
void Ems::flush(int p) {
    const Mapping m = map_[size_t(p)];
    if (!m.mapped()) return;
    uint8_t* store = page(m);
    std::vector<int> aliases;
    for (int q = 0; q < kPhysicalPages; ++q)
        if (q != p && map_[size_t(q)] == m) aliases.push_back(q);
    if (aliases.empty()) {
        std::memcpy(store, frame(p), kEmsPageSize);
        return;
    }
    // A snapshot is needed because store changes during the merge. If a byte was 10 and one copy
    // has 12 while another still has 10, only the 12 differs from base and is kept.
    std::vector<uint8_t> base(store, store + kEmsPageSize);
    // p goes last, so its byte wins where two copies changed the same offset.
    aliases.push_back(p);
    for (int q : aliases) {
        const uint8_t* f = frame(q);
        for (uint32_t i = 0; i < kEmsPageSize; ++i)
            if (f[i] != base[i]) store[i] = f[i];
    }
    aliases.pop_back();
    for (int q : aliases) std::memcpy(frame(q), store, kEmsPageSize);
}

bool Ems::mappedElsewhere(int p, const Mapping& m) const {
    for (int q = 0; q < kPhysicalPages; ++q)
        if (q != p && map_[size_t(q)] == m) return true;
    return false;
}

// Drops mappings without a flush, since the page's contents are being given up. The scan does not
// stop at the first hit because one slot can be mapped in several physical pages.
void Ems::unmapSlot(uint32_t slot) {
    for (auto& m : map_)
        if (m.mapped() && handles_[m.handle].slots[m.page] == slot) m = Mapping{};
}

// ---------------------------------------------------------------------------------------
EmsStatus Ems::allocate(unsigned pages, uint16_t& handle) {
    if (pages == 0) return EmsStatus::ZeroPages;
    if (pages > totalPages()) return EmsStatus::TooManyPages;
    if (pages > freePages()) return EmsStatus::NotEnoughFree;
    // Starting at 1 keeps handle 0 out of allocation. No slot has been taken yet, so failing here
    // leaves nothing to undo.
    auto it = std::find_if(handles_.begin() + 1, handles_.end(), [](const Handle& h) { return !h.open; });
    if (it == handles_.end()) return EmsStatus::NoHandles;
    *it = Handle{};
    it->open = true;
    for (unsigned i = 0; i < pages; ++i) it->slots.push_back(takeSlot());
    handle = uint16_t(it - handles_.begin());
    return EmsStatus::Ok;
}

EmsStatus Ems::reallocate(uint16_t h, unsigned pages) {
    if (!validHandle(h)) return EmsStatus::BadHandle;
    Handle& hd = handles_[h];
    if (pages > totalPages()) return EmsStatus::TooManyPages;
    // The size comparison comes first so that the unsigned subtraction cannot wrap. Growing from 4
    // to 10 pages needs 6 free ones.
    if (pages > hd.slots.size() && pages - hd.slots.size() > freePages()) return EmsStatus::NotEnoughFree;
    while (hd.slots.size() > pages) {
        // Must run before pop_back(), because unmapSlot() finds the slot through the handle's
        // list.
        unmapSlot(hd.slots.back());
        freeSlots_.push_back(hd.slots.back());
        hd.slots.pop_back();
    }
    while (hd.slots.size() < pages) hd.slots.push_back(takeSlot());
    return EmsStatus::Ok;
}

EmsStatus Ems::release(uint16_t h) {
    if (!validHandle(h)) return EmsStatus::BadHandle;
    // Closing the handle now would strand its entry in savedCount_, which only restorePageMap()
    // lowers.
    if (handles_[h].saved) return EmsStatus::SaveRestore;
    reallocate(h, 0);
    if (h != 0) handles_[h].open = false;  // the system handle stays open with no pages
    return EmsStatus::Ok;
}

EmsStatus Ems::map(int p, uint16_t h, uint16_t logical) {
    if (p < 0 || p >= kPhysicalPages) return EmsStatus::BadPhysicalPage;
    if (!validHandle(h)) return EmsStatus::BadHandle;
    if (logical == kNoPage) {
        // Must come before the entry is cleared, because flush() takes the page to write from
        // map_[p].
        flush(p);
        map_[size_t(p)] = Mapping{};
        return EmsStatus::Ok;
    }
    if (logical >= handles_[h].slots.size()) return EmsStatus::BadLogicalPage;
    const Mapping want{h, logical};
    if (map_[size_t(p)] == want) return EmsStatus::Ok;  // the frame already holds it
    const Mapping leaving = map_[size_t(p)];
    if (leaving.mapped() && !mappedElsewhere(p, leaving) && !mappedElsewhere(p, want)) {
        // Neither page has another copy in the frame: the store holds the arriving page's
        // latest bytes and only this frame page holds the leaving one's, so one pass moves both.
        rotateThroughFrame(page(leaving), frame(p), page(want), kEmsPageSize);
        map_[size_t(p)] = want;
        return EmsStatus::Ok;
    }
    flush(p);
    map_[size_t(p)] = Mapping{};
    for (int q = 0; q < kPhysicalPages; ++q)
        if (map_[size_t(q)] == want) flush(q);  // the store must hold its latest bytes
    std::memcpy(frame(p), page(want), kEmsPageSize);
    map_[size_t(p)] = want;
    return EmsStatus::Ok;
}

EmsStatus Ems::setMap(const PageMap& m) {
    // All entries are checked before the first is applied, so a bad map changes nothing.
    for (const Mapping& e : m)
        if (e.mapped() && (!validHandle(e.handle) || e.page >= handles_[e.handle].slots.size()))
            return EmsStatus::CorruptMap;
    for (int p = 0; p < kPhysicalPages; ++p) {
        const Mapping& e = m[size_t(p)];
        if (e.mapped()) map(p, e.handle, e.page);
        else if (map_[size_t(p)].mapped()) map(p, map_[size_t(p)].handle, kNoPage);
    }
    return EmsStatus::Ok;
}

EmsStatus Ems::savePageMap(uint16_t h) {
    if (!validHandle(h)) return EmsStatus::BadHandle;
    Handle& hd = handles_[h];
    if (hd.saved) return EmsStatus::AlreadySaved;
    if (savedCount_ == kSaveSlots) return EmsStatus::SaveAreaFull;
    hd.saved = true;
    // Only the assignments are saved, not the page bytes, and they may name pages of other handles
    // than h.
    hd.savedMap = map_;
    ++savedCount_;
    return EmsStatus::Ok;
}

EmsStatus Ems::restorePageMap(uint16_t h) {
    if (!validHandle(h)) return EmsStatus::BadHandle;
    Handle& hd = handles_[h];
    if (!hd.saved) return EmsStatus::NothingSaved;
    PageMap m = hd.savedMap;
    // Pages released or shrunk away since the save come back unmapped.
    for (Mapping& e : m)
        if (e.mapped() && (!validHandle(e.handle) || e.page >= handles_[e.handle].slots.size())) e = Mapping{};
    setMap(m);
    hd.saved = false;
    --savedCount_;
    return EmsStatus::Ok;
}

EmsStatus Ems::pagesOf(uint16_t h, unsigned& pages) const {
    if (!validHandle(h)) return EmsStatus::BadHandle;
    pages = unsigned(handles_[h].slots.size());
    return EmsStatus::Ok;
}

unsigned Ems::activeHandles() const {
    return unsigned(std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.open; }));
}

std::vector<std::pair<uint16_t, uint16_t>> Ems::handlePages() const {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (size_t h = 0; h < handles_.size(); ++h)
        if (handles_[h].open) out.emplace_back(uint16_t(h), uint16_t(handles_[h].slots.size()));
    return out;
}

}  // namespace pc::drivers
