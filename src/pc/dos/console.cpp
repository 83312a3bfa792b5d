/*
 * Sends output to BIOS teletype and takes input from INT 16h, keeping the column and the pending
 * flags in the DOS data area between calls. Reads go through nextWaiting, which tries a
 * half-delivered extended key, then a noted Ctrl-Break, then the BIOS buffer. It hands a Ctrl-C
 * over as plain character 03h, so callers that want breaks handled must run checkBreak first. That
 * consumes the break before raising INT 23h, because the handler may end the program by an
 * exception.
 */
#include "pc/dos/console.h"

#include "pc/bios/bios_data.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/termination.h"

namespace pc::dos {

namespace {
constexpr uint8_t kCtrlC = 0x03;

void teletype(Machine& m, uint8_t ch) {
    Regs r = ahRegs(0x0E, ch);
    r.b = uint16_t(bda(m).activePage << 8 | 0x07);
    m.interrupt(0x10, r);
}

// INT 16h function 01h: the waiting key word, or false.
bool peekKey(Machine& m, uint16_t& word) {
    Regs r = ahRegs(0x01);
    // Preset to "no key", so a handler that leaves the flags alone does not look like a keypress.
    r.setZf(true);
    m.interrupt(0x16, r);
    if (r.zf()) return false;
    word = r.ax();
    return true;
}

uint16_t takeKey(Machine& m) {
    Regs r = ahRegs(0x00);
    m.interrupt(0x16, r);
    return r.ax();
}

// The next waiting character without waiting: handles the extended-key second byte and
// drops the word 0000 that a Ctrl-Break leaves in the BIOS buffer.
bool nextWaiting(Machine& m, bool consume, uint8_t& ch) {
    KernelVars& v = dosData(m).vars;
    if (v.hasPendingScan) {
        ch = v.pendingScan;
        if (consume) v.hasPendingScan = 0;
        return true;
    }
    if (v.breakPending) {
        ch = kCtrlC;
        if (consume) v.breakPending = 0;
        return true;
    }
    uint16_t word = 0;
    while (peekKey(m, word)) {
        // Removed even when the caller only peeks; left at the head it would hide the keys behind
        // it.
        if (word == 0x0000) {
            takeKey(m);
            continue;
        }
        ch = uint8_t(word);
        if (consume) {
            takeKey(m);
            // F1 arrives as 3B00h: this call returns 0 and the next one returns 3Bh. A peek stores
            // nothing, as the key is still in the buffer.
            if (ch == 0) {
                v.pendingScan = uint8_t(word >> 8);
                v.hasPendingScan = 1;
            }
        }
        return true;
    }
    return false;
}

void idleWait(Machine& m) {
    // INT 28h is held back while a critical error is being handled, but the machine still idles.
    if (!criticalErrorFlag(m)) {
        Regs r;
        m.interrupt(0x28, r);
    }
    m.idle();
}

void echo(Machine& m, uint8_t ch) {
    if (ch < 0x20 && ch != '\t' && ch != '\r' && ch != '\n' && ch != 0x07) {
        consoleWrite(m, '^');
        consoleWrite(m, uint8_t(ch + 0x40));
    } else {
        consoleWrite(m, ch);
    }
}

int echoWidth(uint8_t ch) { return ch < 0x20 && ch != '\t' ? 2 : 1; }
}  // namespace

void consoleWrite(Machine& m, uint8_t ch) {
    KernelVars& v = dosData(m).vars;
    switch (ch) {
    case '\t':
        // Writes at least one space: column 5 goes to 8, and column 8 goes to 16.
        do {
            teletype(m, ' ');
            ++v.consoleColumn;
        } while (v.consoleColumn % 8);
        return;
    case '\r': v.consoleColumn = 0; break;
    case '\b':
        if (v.consoleColumn) --v.consoleColumn;
        break;
    case '\n':
    case 0x07: break;
    default: ++v.consoleColumn; break;
    }
    teletype(m, ch);
}

void consoleWrite(Machine& m, std::string_view text) {
    for (char c : text) consoleWrite(m, uint8_t(c));
}

bool checkBreak(Machine& m) {
    KernelVars& v = dosData(m).vars;
    bool seen = false;
    if (v.breakPending) {
        v.breakPending = 0;
        seen = true;
    } else if (!v.hasPendingScan) {
        // Only the head of the buffer is examined, so an ordinary key hides a Ctrl-C typed after
        // it. With a scan code pending the buffer is not looked at.
        for (uint16_t word = 0; peekKey(m, word);) {
            if (word != 0x0000 && uint8_t(word) != kCtrlC) break;  // an ordinary key stays
            takeKey(m);
            if (word != 0x0000) {
                seen = true;
                break;
            }
        }
    }
    if (seen) {
        consoleWrite(m, "^C\r\n");
        raiseBreak(m);
    }
    return seen;
}

uint8_t consoleRead(Machine& m, BreakCheck check) {
    for (;;) {
        if (check == BreakCheck::On && checkBreak(m)) continue;
        uint8_t ch = 0;
        if (nextWaiting(m, true, ch)) return ch;
        idleWait(m);
    }
}

bool consoleReady(Machine& m, BreakCheck check) {
    if (check == BreakCheck::On) checkBreak(m);
    uint8_t ch = 0;
    return nextWaiting(m, false, ch);
}

bool consoleTryRead(Machine& m, uint8_t& ch) { return nextWaiting(m, true, ch); }

void consoleFlush(Machine& m) {
    KernelVars& v = dosData(m).vars;
    // Drops the second half of an extended key too, or it would be read as a fresh character. A
    // noted Ctrl-Break survives the flush.
    v.hasPendingScan = 0;
    uint16_t word = 0;
    while (peekKey(m, word)) takeKey(m);
}

std::string consoleReadLine(Machine& m, uint8_t max, BreakCheck check) {
    std::string line;
    if (max == 0) return line;
    for (;;) {
        if (check == BreakCheck::On && checkBreak(m)) {
            line.clear();  // the interrupted call starts over
            continue;
        }
        // The check was just made above, so it is off here. A Ctrl-C typed during the wait comes
        // back as a character and is handled next.
        uint8_t ch = consoleRead(m, BreakCheck::Off);
        if (ch == kCtrlC && check == BreakCheck::On) {
            consoleWrite(m, "^C\r\n");
            raiseBreak(m);
            line.clear();
            continue;
        }
        if (ch == 0) {  // extended key: the template editing keys are not kept
            consoleRead(m, BreakCheck::Off);
            continue;
        }
        if (ch == '\r') {
            consoleWrite(m, '\r');
            return line;
        }
        if (ch == '\b' || ch == 0x7F) {
            if (!line.empty()) {
                for (int i = echoWidth(uint8_t(line.back())); i > 0; --i) consoleWrite(m, "\b \b");
                line.pop_back();
            }
            continue;
        }
        if (ch == 0x1B) {
            consoleWrite(m, "\\\r\n");
            line.clear();
            continue;
        }
        // Keeps one place for the CR: with max 5, four characters fit and the fifth only beeps.
        if (line.size() + 1 >= max) {
            consoleWrite(m, 0x07);
            continue;
        }
        line.push_back(char(ch));
        echo(m, ch);
    }
}

}  // namespace pc::dos
