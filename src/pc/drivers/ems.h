// The expanded-memory driver (INT 67h, a LIM 4.0 subset). Logical 16 KB pages live in host
// memory owned by this component; the page frame is four physical pages at E000h whose bytes
// are the mapped pages: mapping copies a page in, and the page is copied back before its
// physical page is given to another one (both in one pass when a mapped page is replaced),
// so memory reads always see the mapped page.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::drivers {

enum class EmsStatus : uint8_t {
    Ok = 0x00,
    Internal = 0x80,
    BadHandle = 0x83,
    BadFunction = 0x84,
    NoHandles = 0x85,
    SaveRestore = 0x86,    // a saved mapping context still exists for the handle
    TooManyPages = 0x87,   // more pages than exist in the system
    NotEnoughFree = 0x88,  // more pages than are free
    ZeroPages = 0x89,
    BadLogicalPage = 0x8A,
    BadPhysicalPage = 0x8B,
    SaveAreaFull = 0x8C,
    AlreadySaved = 0x8D,
    NothingSaved = 0x8E,
    BadSubfunction = 0x8F,
    CorruptMap = 0xA3,
};

constexpr uint32_t kEmsPageSize = 16384;
constexpr int kPhysicalPages = 4;
constexpr uint16_t kPageFrameSeg = 0xE000;
constexpr uint16_t kEmsDriverSeg = 0xC800;  // device header "EMMXXXX0" at offset 0
constexpr uint16_t kNoPage = 0xFFFF;

class Ems {
public:
    static constexpr int kMaxHandles = 255;  // handle 0 is the system's and always open
    static constexpr int kSaveSlots = 32;    // page maps saved by 47h at once
    // A physical page's mapping as 4Eh stores it.
    struct Mapping {
        uint16_t handle = kNoPage;
        uint16_t page = kNoPage;
        bool mapped() const { return handle != kNoPage; }
        bool operator==(const Mapping&) const = default;
    };
    using PageMap = std::array<Mapping, kPhysicalPages>;

    Ems(Memory& mem, unsigned totalPages);

    unsigned totalPages() const { return unsigned(store_.size()); }
    unsigned freePages() const { return unsigned(freeSlots_.size()); }
    Segment pageFrame() const { return Segment(kPageFrameSeg); }

    EmsStatus allocate(unsigned pages, uint16_t& handle);
    EmsStatus reallocate(uint16_t handle, unsigned pages);
    EmsStatus release(uint16_t handle);
    EmsStatus map(int physical, uint16_t handle, uint16_t logical);  // logical FFFFh = unmap
    EmsStatus savePageMap(uint16_t handle);
    EmsStatus restorePageMap(uint16_t handle);
    EmsStatus pagesOf(uint16_t handle, unsigned& pages) const;
    unsigned activeHandles() const;
    // (handle, pages) for every open handle, lowest handle first.
    std::vector<std::pair<uint16_t, uint16_t>> handlePages() const;
    PageMap currentMap() const { return map_; }
    EmsStatus setMap(const PageMap& m);

private:
    struct Handle {
        bool open = false;
        std::vector<uint32_t> slots;  // logical page n is store_[slots[n]]
        bool saved = false;
        PageMap savedMap{};
    };
    bool validHandle(uint16_t h) const { return h < handles_.size() && handles_[h].open; }
    uint8_t* frame(int physical);
    uint8_t* page(const Mapping& m);
    void flush(int physical);                                    // copies the frame back into its logical page
    bool mappedElsewhere(int physical, const Mapping& m) const;  // in another physical page
    void unmapSlot(uint32_t slot);
    uint32_t takeSlot();

    Memory& mem_;
    std::vector<std::unique_ptr<uint8_t[]>> store_;  // allocated on first use
    std::vector<uint32_t> freeSlots_;
    std::vector<Handle> handles_;
    PageMap map_{};
    int savedCount_ = 0;
};

// Installs the driver when the settings give EMS memory: the Ems component, the device
// header named "EMMXXXX0" at C800:0000 and INT 67h pointing into that segment.
void installEms(Machine& m, const Settings& s);
// True while the EMS driver is installed; DOS then offers the character device EMMXXXX0.
bool emsPresent(Machine& m);
// The driver's device header (for INT 24h's BP:SI and device listings).
constexpr Far kEmsDeviceHeader{0x0000, kEmsDriverSeg};
constexpr Far kInt67Entry{0x0012, kEmsDriverSeg};

}  // namespace pc::drivers
