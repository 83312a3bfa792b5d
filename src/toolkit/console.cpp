#include "toolkit/console.h"

#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
void video(pc::Machine& m, pc::Regs& r) { m.interrupt(0x10, r); }

// BIOS function 09h fills count cells from the cursor on but does not move the cursor.
void writeCharAttr(pc::Machine& m, uint8_t ch, uint8_t attr, uint16_t count) {
    pc::Regs r = pc::ahRegs(0x09, ch);
    r.b = uint16_t((toolkitData(m).activePage << 8) | attr);
    r.c = count;
    video(m, r);
}

void teletype(pc::Machine& m, uint8_t ch) {
    pc::Regs r = pc::ahRegs(0x0E, ch);
    r.b.setH(toolkitData(m).activePage);
    video(m, r);
}
}  // namespace

void setConsoleAttrs(pc::Machine& m, uint8_t normal, uint8_t high) {
    ToolkitData& d = toolkitData(m);
    d.normalAttr = normal;
    d.highAttr = high;
}

void highVideo(pc::Machine& m) { toolkitData(m).consoleHigh = 1; }
void normalVideo(pc::Machine& m) { toolkitData(m).consoleHigh = 0; }

uint8_t consoleAttr(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    return d.consoleHigh ? d.highAttr : d.normalAttr;
}

void consoleWrite(pc::Machine& m, std::string_view s) {
    PointerGuard g(m);
    uint8_t attr = consoleAttr(m);
    for (char c : s) {
        uint8_t ch = uint8_t(c);
        // Teletype keeps the cell's attribute: paint the cell first, then let the BIOS
        // advance, wrap and scroll (and the host see the character as console output).
        if (ch != '\r' && ch != '\n' && ch != '\b' && ch != 0x07) writeCharAttr(m, ch, attr, 1);
        teletype(m, ch);
    }
}

void consoleWriteLine(pc::Machine& m, std::string_view s) {
    consoleWrite(m, s);
    consoleWrite(m, "\r\n");
}

void clearScreen(pc::Machine& m) {
    refreshScreen(m);
    PointerGuard g(m);
    pc::Regs r = pc::ahRegs(0x06, 0);
    r.b.setH(consoleAttr(m));
    r.c = 0;
    // Corners are zero-based: an 80 by 25 screen gives 0x184F, row 24 and column 79.
    r.d = uint16_t(((screenHeight(m) - 1) << 8) | (screenWidth(m) - 1));
    video(m, r);
    setCursor(m, pc::Row(1), pc::Col(1));
}

void clearToEndOfLine(pc::Machine& m) {
    int col = cursorCol(m).value;
    int n = screenWidth(m) - col + 1;
    if (n <= 0) return;
    PointerGuard g(m);
    writeCharAttr(m, ' ', consoleAttr(m), uint16_t(n));
    // The same blanks as teletype output, and back over them, so that a console that sees
    // only teletype output (a terminal before a program takes the screen) loses the old text
    // too. All but the last cell: teletype output there would wrap to the next line.
    for (int i = 1; i < n; ++i) teletype(m, ' ');
    for (int i = 1; i < n; ++i) teletype(m, '\b');
}

}  // namespace toolkit
