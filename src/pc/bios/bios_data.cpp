#include "pc/bios/bios_data.h"

#include <cstring>

namespace pc {

void initBiosData(Machine& m, int rows) {
    BiosData& d = bda(m);
    std::memset(&d, 0, sizeof d);
    d.lptPorts[0] = 0x378;
    d.lptPorts[1] = 0x278;
    d.lptPorts[2] = 0x3BC;
    d.equipment = 0x0027;  // diskette present, coprocessor, 80x25 colour initial mode (bits 5-4 = 10)
    d.memoryKb = 640;
    d.kbdHead = d.kbdTail = 0x1E;
    d.kbdStart = 0x1E;
    d.kbdEnd = 0x3E;
    d.videoMode = 3;
    d.columns = 80;
    d.pageSize = uint16_t(80 * rows * 2 <= 4096 ? 4096 : 80 * rows * 2);
    d.cursorShape = 0x0607;  // start line 6, end line 7 (CGA-style underline)
    d.crtcPort = 0x3D4;
    d.modeSelect = 0x29;  // 80-column text, video on, blink enabled
    d.palette = 0x30;
    d.rowsMinus1 = uint8_t(rows - 1);
    d.charHeight = rows == 25 ? 16 : 8;
    d.egaControl = 0x60;  // 256 KB adapter memory, colour monitor, cursor emulation on
    d.egaSwitches = 0x09;
    d.vgaFlags = 0x11;
    d.kbdFlags3 = 0x10;  // 101/102-key keyboard installed
    for (int lpt = 0; lpt < 3; ++lpt) d.lptTimeout[lpt] = 0x14;
}

}  // namespace pc
