// The BIOS data area at 0040:0000, byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

namespace pc {

#pragma pack(push, 1)
struct BiosData {
    uint16_t comPorts[4];    // 00
    uint16_t lptPorts[3];    // 08
    uint16_t ebdaSeg;        // 0E
    uint16_t equipment;      // 10
    uint8_t postFlag;        // 12
    uint16_t memoryKb;       // 13
    uint8_t pad15[2];        // 15
    uint8_t kbdFlags1;       // 17
    uint8_t kbdFlags2;       // 18
    uint8_t altKeypad;       // 19
    uint16_t kbdHead;        // 1A
    uint16_t kbdTail;        // 1C
    uint16_t kbdBuffer[16];  // 1E
    uint8_t pad3e[11];       // 3E diskette data
    uint8_t videoMode;       // 49
    uint16_t columns;        // 4A
    uint16_t pageSize;       // 4C
    uint16_t pageOffset;     // 4E
    uint16_t cursorPos[8];   // 50 low byte column, high byte row
    uint16_t cursorShape;    // 60 low byte end line, high byte start line
    uint8_t activePage;      // 62
    uint16_t crtcPort;       // 63
    uint8_t modeSelect;      // 65 bit 5: attribute bit 7 blinks
    uint8_t palette;         // 66
    uint8_t pad67[5];        // 67
    uint32_t ticks;          // 6C
    uint8_t midnight;        // 70
    uint8_t breakFlag;       // 71
    uint16_t resetFlag;      // 72
    uint8_t pad74[4];        // 74
    uint8_t lptTimeout[4];   // 78
    uint8_t comTimeout[4];   // 7C
    uint16_t kbdStart;       // 80
    uint16_t kbdEnd;         // 82
    uint8_t rowsMinus1;      // 84
    uint16_t charHeight;     // 85
    uint8_t egaControl;      // 87
    uint8_t egaSwitches;     // 88
    uint8_t vgaFlags;        // 89
    uint8_t pad8a[12];       // 8A
    uint8_t kbdFlags3;       // 96
    uint8_t kbdLeds;         // 97
    uint8_t pad98[0x58];     // 98
    uint8_t intraApp[16];    // F0
};
#pragma pack(pop)
static_assert(sizeof(BiosData) == 0x100);
static_assert(offsetof(BiosData, kbdFlags1) == 0x17);
static_assert(offsetof(BiosData, kbdHead) == 0x1A);
static_assert(offsetof(BiosData, kbdBuffer) == 0x1E);
static_assert(offsetof(BiosData, videoMode) == 0x49);
static_assert(offsetof(BiosData, cursorPos) == 0x50);
static_assert(offsetof(BiosData, cursorShape) == 0x60);
static_assert(offsetof(BiosData, modeSelect) == 0x65);
static_assert(offsetof(BiosData, ticks) == 0x6C);
static_assert(offsetof(BiosData, midnight) == 0x70);
static_assert(offsetof(BiosData, kbdStart) == 0x80);
static_assert(offsetof(BiosData, rowsMinus1) == 0x84);
static_assert(offsetof(BiosData, egaControl) == 0x87);
static_assert(offsetof(BiosData, kbdFlags3) == 0x96);
static_assert(offsetof(BiosData, intraApp) == 0xF0);

inline BiosData& bda(Machine& m) { return m.mem().at<BiosData>(Far(0, kBiosDataSeg)); }

// Fills the BIOS data area as a PC with a VGA in mode 3 and an enhanced keyboard has it.
void initBiosData(Machine& m, int rows);

}  // namespace pc
