#include "pc/dos/devices.h"

#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/dos/file_table.h"
#include "pc/dos/guest_memory.h"
#include "pc/dos/process_link.h"
#include "pc/dos/program.h"
#include "pc/printer_port.h"

namespace pc::dos {

namespace {
constexpr size_t kLineMax = 126;  // characters of a console line before its CR LF

int printerOf(DeviceId d) {
    switch (d) {
        case DeviceId::Prn:
        case DeviceId::Lpt1: return 0;
        case DeviceId::Lpt2: return 1;
        case DeviceId::Lpt3: return 2;
        default: return -1;
    }
}

void teletype(Machine& m, uint8_t ch) {
    Regs r;
    r.a = uint16_t(0x0E00 | ch);
    r.b = uint16_t(bda(m).activePage << 8 | 0x07);
    m.interrupt(0x10, r);
}

void echo(Machine& m, std::string_view s) {
    for (char c : s) teletype(m, uint8_t(c));
}

bool keyWaiting(Machine& m) {
    Regs r;
    r.a = 0x0100;
    r.setZf(true);  // no keyboard BIOS: no key
    m.interrupt(0x16, r);
    return !r.zf();
}

// Waits for a key as DOS's console input does: idle calls (INT 28h) between looks.
uint16_t waitKey(Machine& m) {
    while (!keyWaiting(m)) {
        Regs idle;
        m.interrupt(0x28, idle);
        m.idle();
    }
    Regs r;
    r.a = 0x0000;
    m.interrupt(0x16, r);
    return r.ax();
}

// Ctrl-C at the console: INT 23h; a handler that returns with CF set ends the program.
void consoleBreak(Machine& m) {
    echo(m, "^C\r\n");
    Regs r;
    m.interrupt(0x23, r);
    if (r.cf()) throw ProgramHalt{0};
}

std::string readLine(Machine& m) {
    std::string line;
    for (;;) {
        uint8_t ch = uint8_t(waitKey(m));
        if (ch == 0) continue;  // extended keys do not edit a line
        if (ch == '\r') {
            echo(m, "\r\n");
            return line + "\r\n";
        }
        if (ch == 0x08) {
            if (line.empty()) continue;
            uint8_t gone = uint8_t(line.back());
            line.pop_back();
            echo(m, gone < 0x20 ? "\b\b  \b\b" : "\b \b");
            continue;
        }
        if (ch == 0x1B) {  // cancel the line
            echo(m, "\\\r\n");
            line.clear();
            continue;
        }
        if (ch == 0x03) {
            consoleBreak(m);
            line.clear();
            continue;
        }
        if (line.size() >= kLineMax) {
            teletype(m, 0x07);
            continue;
        }
        line.push_back(char(ch));
        if (ch < 0x20) echo(m, std::string{'^', char(ch + '@')});
        else teletype(m, ch);
    }
}

Result<uint16_t> readConsole(Machine& m, bool raw, std::string& pending, Far buffer, uint16_t count) {
    if (raw) {
        std::vector<uint8_t> bytes;
        while (bytes.size() < count) {
            if (!pending.empty()) {
                bytes.push_back(uint8_t(pending[0]));
                pending.erase(0, 1);
                continue;
            }
            uint16_t key = waitKey(m);
            bytes.push_back(uint8_t(key));
            if (uint8_t(key) == 0) pending.push_back(char(key >> 8));  // extended key: 0, scan
        }
        copyToGuest(m.mem(), buffer, bytes.data(), bytes.size());
        return Result<uint16_t>::of(count);
    }
    if (count == 0) return Result<uint16_t>::of(0);
    if (pending.empty()) pending = readLine(m);
    size_t n = std::min<size_t>(count, pending.size());
    copyToGuest(m.mem(), buffer, pending.data(), n);
    pending.erase(0, n);
    return Result<uint16_t>::of(uint16_t(n));
}

void writeConsole(Machine& m, bool raw, const std::vector<uint8_t>& bytes) {
    for (uint8_t ch : bytes) {
        if (ch == '\t' && !raw) {
            uint8_t page = bda(m).activePage & 7;
            int col = bda(m).cursorPos[page] & 0xFF;
            do teletype(m, ' ');
            while (++col % 8);
            continue;
        }
        teletype(m, ch);
    }
}

uint8_t criticalCodeOf(PrinterStatus s) {
    switch (s) {
        case PrinterStatus::OutOfPaper: return 0x09;
        case PrinterStatus::Fault: return 0x0A;
        default: return 0x02;
    }
}

Result<uint16_t> writePrinter(Machine& m, int port, const std::vector<uint8_t>& bytes) {
    PrinterPort* printer = m.find<PrinterPort>();
    for (uint8_t byte : bytes) {
        for (;;) {
            PrinterStatus s = printer ? printer->write(m, port, byte) : PrinterStatus::NotReady;
            if (s == PrinterStatus::Ok) break;
            CriticalError e;
            e.code = criticalCodeOf(s);
            e.write = true;
            e.characterDevice = true;
            e.allowIgnore = true;
            CriticalAction a = raiseCriticalError(m, e);
            if (a == CriticalAction::Ignore) break;
            if (a == CriticalAction::Fail) return Result<uint16_t>::failure(criticalFailure(e.code));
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
    return raw ? uint16_t(info | 0x20) : info;
}

bool deviceInputReady(Machine& m, DeviceId d) {
    if (d == DeviceId::Con) return keyWaiting(m);
    return d != DeviceId::Nul;
}

bool deviceOutputReady(Machine& m, DeviceId d) {
    int port = printerOf(d);
    if (port < 0) return true;
    PrinterPort* printer = m.find<PrinterPort>();
    return printer && printer->ready(m, port);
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
    return Result<uint16_t>::of(count);
}

}  // namespace pc::dos
