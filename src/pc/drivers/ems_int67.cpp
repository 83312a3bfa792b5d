// INT 67h: the EMS functions by AH, each unpacking registers and calling Ems; AH = status.
#include <array>
#include <cstring>

#include "pc/drivers/device_header.h"
#include "pc/drivers/ems.h"

namespace pc::drivers {

namespace {
using Service = EmsStatus (*)(Machine&, Ems&, Regs&);

EmsStatus getStatus(Machine&, Ems&, Regs&) { return EmsStatus::Ok; }

EmsStatus getFrame(Machine&, Ems& e, Regs& r) {
    r.b = e.pageFrame().value;
    return EmsStatus::Ok;
}

// BX = free pages, DX = all pages, whether free or owned.
EmsStatus getCounts(Machine&, Ems& e, Regs& r) {
    r.b = uint16_t(e.freePages());
    r.d = uint16_t(e.totalPages());
    return EmsStatus::Ok;
}

// DX receives the handle only on success; after an error it keeps the caller's value.
EmsStatus allocatePages(Machine&, Ems& e, Regs& r) {
    uint16_t h = 0;
    EmsStatus s = e.allocate(r.bx(), h);
    if (s == EmsStatus::Ok) r.d = h;
    return s;
}

// AL = physical page, BX = logical page, DX = handle. BX = FFFFh reaches map() as kNoPage and
// unmaps.
EmsStatus mapPage(Machine&, Ems& e, Regs& r) { return e.map(r.al(), r.dx(), r.bx()); }
EmsStatus releaseHandle(Machine&, Ems& e, Regs& r) { return e.release(r.dx()); }

// The version is in BCD: 40h means 4.0.
EmsStatus getVersion(Machine&, Ems&, Regs& r) {
    r.a.setL(0x40);
    return EmsStatus::Ok;
}

EmsStatus saveMap(Machine&, Ems& e, Regs& r) { return e.savePageMap(r.dx()); }
EmsStatus restoreMap(Machine&, Ems& e, Regs& r) { return e.restorePageMap(r.dx()); }

// The system handle counts too, so BX is at least 1.
EmsStatus handleCount(Machine&, Ems& e, Regs& r) {
    r.b = uint16_t(e.activeHandles());
    return EmsStatus::Ok;
}

EmsStatus handlePages(Machine&, Ems& e, Regs& r) {
    unsigned pages = 0;
    EmsStatus s = e.pagesOf(r.dx(), pages);
    if (s == EmsStatus::Ok) r.b = uint16_t(pages);
    return s;
}

// Writes 4 bytes for each open handle at ES:DI, so three open handles take 12 bytes. The caller
// gives no buffer size and must provide room for them all.
EmsStatus allHandlePages(Machine& m, Ems& e, Regs& r) {
    Far out(r.di, r.es);
    auto list = e.handlePages();
    for (const auto& [h, pages] : list) {
        m.mem().write16(out, h);
        m.mem().write16(out + 2, pages);
        out = out + 4;
    }
    r.b = uint16_t(list.size());
    return EmsStatus::Ok;
}

// 4Eh page map: 4 entries of (handle word, logical page word), FFFFh for an unmapped page.
constexpr uint8_t kMapBytes = 4 * kPhysicalPages;

void writeMap(Memory& mem, Far to, const Ems::PageMap& pm) {
    for (const auto& e : pm) {
        mem.write16(to, e.handle);
        mem.write16(to + 2, e.page);
        to = to + 4;
    }
}

Ems::PageMap readMap(const Memory& mem, Far from) {
    Ems::PageMap pm;
    for (auto& e : pm) {
        e.handle = mem.read16(from);
        e.page = mem.read16(from + 2);
        // An entry with only one half FFFFh becomes wholly unmapped, because mapped() looks at the
        // handle alone.
        if (e.handle == kNoPage || e.page == kNoPage) e = Ems::Mapping{};
        from = from + 4;
    }
    return pm;
}

EmsStatus pageMapFunctions(Machine& m, Ems& e, Regs& r) {
    switch (r.al()) {
    case 0x00: writeMap(m.mem(), Far(r.di, r.es), e.currentMap()); return EmsStatus::Ok;
    case 0x01: return e.setMap(readMap(m.mem(), Far(r.si, r.ds)));
    case 0x02: {
        // The new map is read before the old one is written, since DS:SI and ES:DI may name the
        // same buffer.
        Ems::PageMap next = readMap(m.mem(), Far(r.si, r.ds));
        writeMap(m.mem(), Far(r.di, r.es), e.currentMap());
        return e.setMap(next);
    }
    case 0x03: r.a.setL(kMapBytes); return EmsStatus::Ok;
    default: return EmsStatus::BadSubfunction;
    }
}

// BX reports the pages the handle really has, also after a refusal: a handle with 4 pages that
// asks for too many gets 4 back. With a bad handle BX stays as it was.
EmsStatus reallocatePages(Machine&, Ems& e, Regs& r) {
    EmsStatus s = e.reallocate(r.dx(), r.bx());
    unsigned pages = 0;
    if (e.pagesOf(r.dx(), pages) == EmsStatus::Ok) r.b = uint16_t(pages);
    return s;
}

// Indexed by AH - 40h; an empty slot is an undefined function.
constexpr std::array<Service, 0x12> kServices{
    getStatus,   getFrame,       getCounts,        allocatePages, mapPage, releaseHandle,
    getVersion,  saveMap,        restoreMap,       nullptr,       nullptr, handleCount,
    handlePages, allHandlePages, pageMapFunctions, nullptr,       nullptr, reallocatePages,
};

void int67(Machine& m, Ems& ems, Regs& r) {
    // An AH below 40h wraps to a huge unsigned value and fails the range check. AH = 4Bh gives
    // index 11, handleCount.
    unsigned i = unsigned(r.ah()) - 0x40;
    Service f = i < kServices.size() ? kServices[i] : nullptr;
    EmsStatus s = f ? f(m, ems, r) : EmsStatus::BadFunction;
    // Set last and only in the high half, so a result that a service left in AL survives.
    r.a.setH(uint8_t(s));
}
}  // namespace

bool emsPresent(Machine& m) { return m.find<Ems>() != nullptr; }

void installEms(Machine& m, const Settings& s) {
    if (s.emsKb == 0) return;
    // Whole pages only: 1024 KB gives 64 pages, and a remainder under 16 KB is dropped.
    m.addComponent<Ems>(m.mem(), s.emsKb / 16);
    DeviceHeader& hdr = m.mem().at<DeviceHeader>(kEmsDeviceHeader);
    hdr.next = Far(0xFFFF, 0xFFFF);
    hdr.attribute = kCharacterDevice | kIoctlSupported;
    // 12h = 18 is the first byte after the header, the same offset that INT 67h enters at.
    hdr.strategy = 0x0012;
    hdr.interrupt = 0x0012;
    // Exactly 8 characters fill the field, so no terminating zero is stored.
    std::memcpy(hdr.name, "EMMXXXX0", 8);
    // The driver's code reaches its state through the machine, as ROM-like code does.
    Handler dispatcher = [](Machine& mm, Regs& r) { int67(mm, mm.component<Ems>(), r); };
    m.writeEntry(kInt67Entry, CodeRef{m.code().define("EMS driver", {dispatcher}), 0}, Segment());
    m.setVector(0x67, kInt67Entry);
}

}  // namespace pc::drivers
