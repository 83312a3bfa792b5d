// The slow services other programs guard (print screen, disk, serial, absolute disk access)
// and the small ones (equipment, memory size, system services).
#include <cstring>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/bios_internal.h"
#include "pc/bios/service_table.h"
#include "pc/bios/timer.h"
#include "pc/bios/video.h"

namespace pc::bios {

namespace {
constexpr Far kPrintScreenStatus{0x0000, 0x0050};  // 00 idle, 01 printing, FF failed
constexpr Far kDisketteStatus{0x41, kBiosDataSeg};
constexpr Far kFixedDiskStatus{0x74, kBiosDataSeg};
constexpr Far kDisketteParams{0xEFC7, kBiosRomSeg};

// --- INT 05h: print screen ---------------------------------------------------------------
bool printChar(Machine& m, uint8_t ch) {
    Regs r;
    r.a = ch;  // AH=00h print, DX=0 printer 0
    m.interrupt(0x17, r);
    return !(r.ah() & 0x29);  // time-out, I/O error, out of paper
}

void printScreen(Machine& m, Regs&) {
    if (m.mem().read8(kPrintScreenStatus) == 0x01) return;  // already printing
    m.mem().write8(kPrintScreenStatus, 0x01);
    m.sti();
    stayBusy(m, 0x05);
    bool ok = printChar(m, '\r') && printChar(m, '\n');
    int rows = inTextMode(m) ? screenRows(m) : 0;
    for (int row = 0; ok && row < rows; ++row) {
        for (int col = 0; ok && col < screenColumns(m); ++col) ok = printChar(m, readCell(m, Row(row), Col(col)).ch);
        ok = ok && printChar(m, '\r') && printChar(m, '\n');
    }
    m.mem().write8(kPrintScreenStatus, ok ? 0x00 : 0xFF);
}

// --- INT 13h: disk ------------------------------------------------------------------------
// There are no sector-level disks: DOS drives are host directories. Diskette drives exist
// as the settings give them (A:, B: with a class), so programs can ask their type.
namespace disk {
constexpr uint8_t BadCommand = 0x01, TimeOut = 0x80;

struct DisketteType {
    uint8_t biosType, maxCylinder, sectors;
};
constexpr DisketteType kTypes[] = {{1, 39, 9}, {3, 79, 9}, {2, 79, 15}, {4, 79, 18}, {6, 79, 36}};

const DriveMapping* diskette(Machine& m, uint8_t dl) {
    if (dl > 1) return nullptr;
    const DriveMapping& d = m.component<Bios>().drives[dl];
    return (!d.hostDir.empty() && d.diskClass >= 0 && d.diskClass <= 4) ? &d : nullptr;
}

int disketteCount(Machine& m) { return (diskette(m, 0) ? 1 : 0) + (diskette(m, 1) ? 1 : 0); }

void finish(Machine& m, Regs& r, uint8_t status) {
    r.a.setH(status);
    r.setCf(status != 0);
    m.mem().write8(r.dl() & 0x80 ? kFixedDiskStatus : kDisketteStatus, status);
}

// Status for a call that needs the drive: 0 if it is there.
uint8_t presence(Machine& m, uint8_t dl) {
    if (dl & 0x80) return BadCommand;  // no fixed disks at BIOS level
    if (dl > 1) return BadCommand;
    return diskette(m, dl) ? 0 : TimeOut;
}

void resetFn(Machine& m, Regs& r) { finish(m, r, presence(m, r.dl())); }

void statusFn(Machine& m, Regs& r) {
    uint8_t s = m.mem().read8(r.dl() & 0x80 ? kFixedDiskStatus : kDisketteStatus);
    r.a = uint16_t(s << 8);
    r.setCf(s != 0);
}

void sectorsFn(Machine& m, Regs& r) {  // read, write, verify, format: no medium reachable
    uint8_t s = presence(m, r.dl());
    r.a.setL(0);
    finish(m, r, s ? s : TimeOut);
}

void parametersFn(Machine& m, Regs& r) {
    if (r.dl() & 0x80) {
        r.d.setL(0);  // no fixed disks
        return finish(m, r, BadCommand);
    }
    r.a = 0;
    r.b = 0;
    r.c = 0;
    r.d.setH(0);
    if (const DriveMapping* d = diskette(m, r.dl())) {
        const DisketteType& t = kTypes[d->diskClass];
        r.b.setL(t.biosType);
        r.c = uint16_t(t.maxCylinder << 8 | t.sectors);
        r.d.setH(1);
        r.es = kDisketteParams.seg;
        r.di = kDisketteParams.off;
    }
    r.d.setL(uint8_t(disketteCount(m)));
    finish(m, r, 0);
}

void diskTypeFn(Machine& m, Regs& r) {
    const DriveMapping* d = (r.dl() & 0x80) ? nullptr : diskette(m, r.dl());
    r.setCf(false);
    if (!d) return r.a.setH(0);                 // no such drive
    r.a.setH(d->diskClass == 0 ? 0x01 : 0x02);  // 360 KB drives have no change line
}

void changeLineFn(Machine& m, Regs& r) { finish(m, r, presence(m, r.dl())); }
void acceptFn(Machine& m, Regs& r) { finish(m, r, presence(m, r.dl())); }

constexpr ServiceTable kInt13 = [] {
    ServiceTable t;
    t.set(0x00, resetFn);
    t.set(0x01, statusFn);
    for (uint8_t ah : {0x02, 0x03, 0x04, 0x05}) t.set(ah, sectorsFn);
    t.set(0x08, parametersFn);
    t.set(0x15, diskTypeFn);
    t.set(0x16, changeLineFn);
    t.set(0x17, acceptFn);
    t.set(0x18, acceptFn);
    return t;
}();
}  // namespace disk

void diskService(Machine& m, Regs& r) {
    stayBusy(m, 0x13);
    if (!disk::kInt13.dispatch(m, r, r.ah())) disk::finish(m, r, disk::BadCommand);
}

// --- INT 14h: serial ports ---------------------------------------------------------------
// No serial ports are fitted (0040:0000 lists none): every function reports a time-out.
void serialService(Machine& m, Regs& r) {
    stayBusy(m, 0x14);
    if (r.ah() > 0x05) return;
    r.a = 0x8000;
}

// --- INT 25h / 26h: absolute disk read and write -----------------------------------------
// Mapped drives are host directories without sectors: "not ready"; others: "unknown unit".
// CF and AX carry the result; the rest of the caller's flags word is left as it came.
void absoluteDisk(Machine& m, Regs& r, uint8_t intNo) {
    stayBusy(m, intNo);
    const auto& drives = m.component<Bios>().drives;
    bool mapped = r.al() < drives.size() && !drives[r.al()].hostDir.empty();
    r.a = mapped ? 0x8002 : 0x0101;
    r.setCf(true);
}
void absoluteRead(Machine& m, Regs& r) { absoluteDisk(m, r, 0x25); }
void absoluteWrite(Machine& m, Regs& r) { absoluteDisk(m, r, 0x26); }

// --- INT 11h, 12h, 15h -------------------------------------------------------------------
void equipmentService(Machine& m, Regs& r) { r.a = bda(m).equipment; }
void memorySizeService(Machine& m, Regs& r) { r.a = bda(m).memoryKb; }

void sysOk(Machine&, Regs& r) {
    r.a.setH(0);
    r.setCf(false);
}
void keyIntercept(Machine&, Regs&) {}  // AH=4Fh: keep the scan code (CF stays set)
void extendedMemory(Machine&, Regs& r) {
    r.a = 0;
    r.setCf(false);
}
void configuration(Machine& m, Regs& r) {
    r.es = rom::configTable.seg;
    r.b = rom::configTable.off;
    sysOk(m, r);
}
// AH=86h: wait CX:DX microseconds, in whole ticks, with interrupts enabled.
void waitMicroseconds(Machine& m, Regs& r) {
    uint64_t us = (uint64_t(r.cx()) << 16) | r.dx();
    uint64_t ticks = (us * 1193182 + 65536ull * 1000000 - 1) / (65536ull * 1000000);
    uint64_t until = m.ticksRaised() + ticks;
    bool wasIf = m.interruptsEnabled();
    while (m.ticksRaised() < until) {
        m.sti();
        m.idle();
    }
    if (!wasIf) m.cli();
    r.setCf(false);
}

constexpr ServiceTable kInt15 = [] {
    ServiceTable t;
    t.set(0x4F, keyIntercept);
    t.set(0x85, sysOk);
    t.set(0x86, waitMicroseconds);
    t.set(0x88, extendedMemory);
    t.set(0x90, sysOk);
    t.set(0x91, sysOk);
    t.set(0xC0, configuration);
    return t;
}();

void systemService(Machine& m, Regs& r) {
    if (kInt15.dispatch(m, r, r.ah())) return;
    r.a.setH(0x86);  // function not supported
    r.setCf(true);
}

void writeRomTables(Machine& m) {
    // System configuration: length, model FCh, submodel, revision, features (2nd PIC,
    // real-time clock, keyboard intercept through INT 15h AH=4Fh).
    static constexpr uint8_t kConfig[] = {0x08, 0x00, 0xFC, 0x01, 0x00, 0x70, 0x00, 0x00, 0x00, 0x00};
    m.mem().copyIn(rom::configTable.linear(), kConfig, sizeof kConfig);
    static constexpr uint8_t kDiskette[] = {0xAF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08};
    m.mem().copyIn(kDisketteParams.linear(), kDiskette, sizeof kDiskette);
    m.mem().write8(rom::iret, 0xCF);  // IRET
    m.mem().writeString(Far(0xFFF5, kBiosRomSeg), "01/10/92", false);
    m.mem().write8(Far(0xFFFE, kBiosRomSeg), 0xFC);  // AT-class model byte
}
}  // namespace

void stayBusy(Machine& m, uint8_t intNo) {
    Bios* b = m.find<Bios>();
    unsigned n = b ? b->busyTicks(intNo) : 0;
    if (!n) return;
    bool wasIf = m.interruptsEnabled();
    uint64_t until = m.ticksRaised() + n;
    while (m.ticksRaised() < until) {
        m.sti();
        m.idle();
    }
    if (!wasIf) m.cli();
}

void installServices(Machine& m, const Settings& s) {
    m.component<Bios>().drives = s.drives;
    writeRomTables(m);
    // Every vector nobody claims points at the ROM's lone IRET, as a PC's BIOS leaves them.
    for (int n = 0; n < 256; ++n) m.setVector(uint8_t(n), rom::iret);
    struct Install {
        uint8_t intNo;
        Far at;
        ServiceFn fn;
    };
    static constexpr Install services[] = {
        {0x05, rom::int05, printScreen},  {0x11, rom::int11, equipmentService}, {0x12, rom::int12, memorySizeService},
        {0x13, rom::int13, diskService},  {0x14, rom::int14, serialService},    {0x15, rom::int15, systemService},
        {0x25, rom::int25, absoluteRead}, {0x26, rom::int26, absoluteWrite},
    };
    std::vector<Handler> code;
    for (const Install& i : services) code.emplace_back(i.fn);
    uint16_t program = m.code().define("BIOS services", std::move(code));
    for (size_t k = 0; k < std::size(services); ++k) {
        m.writeEntry(services[k].at, CodeRef{program, uint16_t(k)}, Segment());
        m.setVector(services[k].intNo, services[k].at);
    }
    m.setVector(0x1B, rom::iret);
    m.setVector(0x1E, kDisketteParams);
    m.mem().write8(kPrintScreenStatus, 0x00);
    BiosData& d = bda(m);
    int diskettes = (disk::diskette(m, 0) ? 1 : 0) + (disk::diskette(m, 1) ? 1 : 0);
    d.equipment = uint16_t((d.equipment & ~0xC1) | (diskettes ? 0x01 : 0) | (diskettes > 1 ? 0x40 : 0));
}

}  // namespace pc::bios
