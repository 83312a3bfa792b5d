/*
 * Routes reads, writes and status queries on character devices to the console routines or to INT
 * 17h, chosen by DeviceId. Reads and writes move data between guest memory and host buffers, and
 * CON takes a different path depending on the file's raw flag. A printer that fails hands the byte
 * to criticalError, whose answer steers the write loop. The unread part of a cooked line lives in
 * a string the caller owns, so successive reads must be given the same one.
 */
#include "pc/dos/devices.h"

#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/dos/console.h"
#include "pc/dos/critical.h"
#include "pc/dos/file_table.h"
#include "pc/dos/guest_memory.h"
#include "pc/drivers/printer.h"

namespace pc::dos {

namespace {
constexpr uint8_t kLineBuffer = 128;  // DOS's console line: 127 characters before the CR

// PRN shares port 0 with LPT1. The -1 is how callers recognise a device that is not a printer.
int printerOf(DeviceId d) {
    switch (d) {
    case DeviceId::Prn:
    case DeviceId::Lpt1: return 0;
    case DeviceId::Lpt2: return 1;
    case DeviceId::Lpt3: return 2;
    default: return -1;
    }
}

uint8_t int17(Machine& m, uint8_t ah, int port, uint8_t al = 0) {
    Regs r = ahRegs(ah, al);
    r.d = uint16_t(port);
    m.interrupt(0x17, r);
    return r.ah();
}

Result<uint16_t> readConsole(Machine& m, bool raw, std::string& pending, Far buffer, uint16_t count) {
    if (raw) {  // binary mode: characters as they come, no echo, no Ctrl-C
        // Blocks until all `count` keys have arrived, then copies them in one go. `pending` is
        // left alone, so the rest of a cooked line survives a raw read.
        std::string bytes;
        while (bytes.size() < count) bytes.push_back(char(consoleRead(m, BreakCheck::Off)));
        copyToGuest(m.mem(), buffer, bytes.data(), bytes.size());
        return Result<uint16_t>::of(count);
    }
    // Must come before the line input, or a read of zero bytes would wait for the keyboard.
    if (count == 0) return Result<uint16_t>::of(0);
    if (pending.empty()) {
        // Typing DIR stores five bytes: a read of 3 returns DIR and the next returns CR LF without
        // waiting. An empty line still yields two bytes.
        pending = consoleReadLine(m, kLineBuffer, BreakCheck::On) + "\r\n";
        consoleWrite(m, '\n');  // the CR was echoed by the line input
    }
    size_t n = std::min<size_t>(count, pending.size());
    copyToGuest(m.mem(), buffer, pending.data(), n);
    pending.erase(0, n);
    return Result<uint16_t>::of(uint16_t(n));
}

void writeConsole(Machine& m, bool raw, const std::vector<uint8_t>& bytes) {
    for (uint8_t ch : bytes) {
        if (!raw) {
            consoleWrite(m, ch);
            continue;
        }
        Regs r = ahRegs(0x0E, ch);
        // BH is the page on display and BL the colour, 07h. Raw output goes straight to the BIOS
        // and bypasses consoleWrite.
        r.b = uint16_t(bda(m).activePage << 8 | 0x07);
        m.interrupt(0x10, r);
    }
}

// Bytes to a printer through INT 17h. A failing status raises the critical error: retry
// sends the byte again, ignore counts it as printed, fail ends the write with 13h + code.
Result<uint16_t> writePrinter(Machine& m, int port, const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
        for (;;) {
            uint8_t status = int17(m, 0x00, port, byte);
            if (!drivers::printerFailed(status)) break;
            CriticalError e;
            e.code = drivers::printerCriticalError(status);
            e.write = true;
            e.device = true;
            CriticalAnswer a = criticalError(m, e);
            // Leaves only the inner loop, so the next byte follows. Retry matches neither test and
            // sends the same byte again.
            if (a == CriticalAnswer::Ignore) break;
            if (a == CriticalAnswer::Fail) return Result<uint16_t>::failure(criticalFailure(e.code));
        }
    }
    return Result<uint16_t>::of(uint16_t(bytes.size()));
}
}  // namespace

uint16_t deviceInfo(DeviceId d, bool raw) {
    uint16_t info = 0;
    switch (d) {
    case DeviceId::Con: info = 0x80D3; break;
    case DeviceId::Nul: info = 0x8084; break;
    case DeviceId::Prn:
    case DeviceId::Lpt1:
    case DeviceId::Lpt2:
    case DeviceId::Lpt3: info = 0xA0C0; break;
    case DeviceId::Aux: info = 0x80C0; break;
    case DeviceId::Ems: info = 0xC0C0; break;
    }
    // Bit 5 marks binary mode: CON's 80D3h becomes 80F3h.
    return raw ? uint16_t(info | 0x20) : info;
}

bool deviceInputReady(Machine& m, DeviceId d) {
    if (d == DeviceId::Con) return consoleReady(m, BreakCheck::Off);
    // NUL is the one device here that reports no input; the others claim to be ready although
    // readDevice gives them zero bytes.
    return d != DeviceId::Nul;
}

bool deviceOutputReady(Machine& m, DeviceId d) {
    int port = printerOf(d);
    if (port < 0) return true;
    // Function 02h only asks for the status, so nothing is printed by the query.
    uint8_t status = int17(m, 0x02, port);
    return !drivers::printerFailed(status) && (status & drivers::lptStatus::NotBusy);
}

Result<uint16_t> readDevice(Machine& m, OpenFile& f, std::string& pending, Far buffer, uint16_t count) {
    if (*f.device == DeviceId::Con) return readConsole(m, f.raw, pending, buffer, count);
    return Result<uint16_t>::of(0);
}

Result<uint16_t> writeDevice(Machine& m, OpenFile& f, Far data, uint16_t count) {
    std::vector<uint8_t> bytes(count);
    copyFromGuest(m.mem(), data, bytes.data(), count);
    DeviceId d = *f.device;
    if (d == DeviceId::Con) {
        writeConsole(m, f.raw, bytes);
        return Result<uint16_t>::of(count);
    }
    if (int port = printerOf(d); port >= 0) return writePrinter(m, port, bytes);
    // NUL, AUX and EMS end up here: the data is dropped and the full count reported.
    return Result<uint16_t>::of(count);
}

}  // namespace pc::dos
