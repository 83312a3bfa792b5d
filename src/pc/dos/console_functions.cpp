// INT 21h console functions 01h-0Ch over the console of console.h.
#include <string>

#include "pc/dos/console.h"
#include "pc/dos/functions.h"

namespace pc::dos {

namespace {
void readEcho(Machine& m, Regs& r) {
    uint8_t ch = consoleRead(m, BreakCheck::On);
    // A 0 announces an extended key and is not echoed.
    if (ch) consoleWrite(m, ch);
    r.a.setL(ch);
}

void writeChar(Machine& m, Regs& r) {
    checkBreak(m);
    consoleWrite(m, r.dl());
    r.a.setL(r.dl());
}

// 06h: DL = FFh reads without waiting (ZF set when nothing is there), else writes DL.
void directIo(Machine& m, Regs& r) {
    // FFh selects reading, so that character cannot be written here. Neither direction checks for
    // breaks, so a Ctrl-C is read as 03h.
    if (r.dl() != 0xFF) {
        consoleWrite(m, r.dl());
        r.a.setL(r.dl());
        return;
    }
    uint8_t ch = 0;
    bool got = consoleTryRead(m, ch);
    r.setZf(!got);
    r.a.setL(got ? ch : 0);
}

void writeString(Machine& m, Regs& r) {
    Far p(r.dx(), r.ds);
    for (uint32_t n = 0; n < 0x10000; ++n, p = p + 1) {  // ends at '$' (or after 64 KB)
        uint8_t ch = m.mem().read8(p);
        if (ch == '$') break;
        // Checked before each character, so a long string can be interrupted midway.
        checkBreak(m);
        consoleWrite(m, ch);
    }
    r.a.setL('$');
}

// 0Ah: DS:DX = buffer (max, count, characters); the line ends with CR in the buffer.
void readLine(Machine& m, Regs& r) {
    Far buf(r.dx(), r.ds);
    uint8_t max = m.mem().read8(buf);
    std::string line = consoleReadLine(m, max, BreakCheck::On);
    // With max 0 there is no room even for the CR, so the buffer stays untouched.
    if (max == 0) return;
    m.mem().write8(buf + 1, uint8_t(line.size()));
    for (size_t i = 0; i < line.size(); ++i) m.mem().write8(buf + uint16_t(2 + i), uint8_t(line[i]));
    // For "abc" the count is 3, the text takes offsets 2 to 4 and the CR goes to 5. The count
    // leaves out the CR. A full line puts it at offset max + 1, the buffer's last byte.
    m.mem().write8(buf + uint16_t(2 + line.size()), '\r');
}

void inputStatus(Machine& m, Regs& r) {
    bool ready = consoleReady(m, BreakCheck::On);
    if (!ready) {
        // Gives INT 28h handlers a turn when nothing is waiting, then looks once more, as a key
        // may have come meanwhile.
        Regs idle;
        m.interrupt(0x28, idle);
        ready = consoleReady(m, BreakCheck::Off);
    }
    r.a.setL(ready ? 0xFF : 0x00);
}

void flushAndRead(Machine& m, Regs& r) {
    consoleFlush(m);
    uint8_t fn = r.al();
    // The inner handler is called directly, not through INT 21h, so AH is set to its number by
    // hand and put back to 0Ch afterwards. Functions not listed only flush and return AL = 0.
    r.a.setH(fn);
    switch (fn) {
    case 0x01: readEcho(m, r); break;
    case 0x06: directIo(m, r); break;
    case 0x07: r.a.setL(consoleRead(m, BreakCheck::Off)); break;
    case 0x08: r.a.setL(consoleRead(m, BreakCheck::On)); break;
    case 0x0A: readLine(m, r); break;
    default: r.a.setL(0); break;
    }
    r.a.setH(0x0C);
}
}  // namespace

void registerConsoleFunctions(Kernel& k) {
    k.setFunction(0x01, readEcho);
    k.setFunction(0x02, writeChar);
    k.setFunction(0x06, directIo);
    k.setFunction(0x07, [](Machine& m, Regs& r) { r.a.setL(consoleRead(m, BreakCheck::Off)); });
    k.setFunction(0x08, [](Machine& m, Regs& r) { r.a.setL(consoleRead(m, BreakCheck::On)); });
    k.setFunction(0x09, writeString);
    k.setFunction(0x0A, readLine);
    k.setFunction(0x0B, inputStatus);
    k.setFunction(0x0C, flushAndRead);
}

}  // namespace pc::dos
