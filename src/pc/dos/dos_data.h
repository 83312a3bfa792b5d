// DOS's own data, low in memory: the list of lists, the swappable data area with the
// critical-error and in-DOS flags, and the kernel's private variables, byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/machine.h"

namespace pc::dos {

constexpr uint16_t kDosDataSeg = 0x0070;  // DOS data segment
constexpr uint16_t kDosCodeSeg = 0x0100;  // DOS code: handler entries and IRET stubs
constexpr uint16_t kDosOwner = 0x0008;    // arena owner of DOS's own blocks
constexpr uint16_t kFirstMcb = 0x0980;    // first memory arena header

// Entry points in the DOS code segment.
namespace dos_entry {
constexpr uint16_t Int20 = 0x0000;
constexpr uint16_t Int21 = 0x0010;
constexpr uint16_t Int23 = 0x0020;  // default Ctrl-C handler: ends the program
constexpr uint16_t Int24 = 0x0030;  // default critical-error handler: asks the user
constexpr uint16_t Int28 = 0x0040;  // default idle handler: an IRET
constexpr uint16_t Int1B = 0x0050;  // console driver's Ctrl-Break handler
constexpr uint16_t Int22 = 0x0060;  // where a terminating program returns to DOS
constexpr uint16_t CpmCall = 0x0070;
constexpr uint16_t Iret = 0x0080;   // shared IRET for vectors DOS leaves unused
constexpr uint16_t Int27 = 0x0090;  // old terminate-and-stay-resident
constexpr uint16_t Int29 = 0x00A0;  // fast console output
}  // namespace dos_entry

#pragma pack(push, 1)
// Swappable data area (DOS 3.1+ order; function 5D06h points here).
struct SwappableData {
    uint8_t criticalError;   // 00 (DOS 2: the in-DOS flag; see inDosAddress)
    uint8_t inDos;           // 01 (DOS 2: the critical-error flag)
    uint8_t errorDrive;      // 02 drive of the current critical error
    uint8_t errorLocus;      // 03 locus of the last error
    uint16_t extendedError;  // 04 extended error code of the last failing call
    uint8_t errorAction;     // 06 suggested action
    uint8_t errorClass;      // 07 error class
    Far errorPointer;        // 08 ES:DI of the last error
    Far dta;                 // 0C current disk transfer area
    uint16_t psp;            // 10 current PSP
    uint16_t int23Sp;        // 12 SP across an INT 23h
    uint16_t returnCode;     // 14 AH = termination type, AL = exit code (function 4Dh)
    uint8_t currentDrive;    // 16 0 = A:
    uint8_t breakChecking;   // 17 function 33h state: 1 = check on every call
    uint8_t pad18[6];        // 18
};

// The kernel's own variables (not a DOS layout; kept in DOS's data so they are bytes).
struct KernelVars {
    uint8_t breakPending;    // 00 Ctrl-Break seen by INT 1Bh, not yet acted on
    uint8_t pendingScan;     // 01 scan code of an extended key, returned by the next read
    uint8_t hasPendingScan;  // 02
    uint8_t consoleColumn;   // 03 cursor column as the console output counts it (tabs)
    uint8_t allocStrategy;   // 04 function 58h: 0 first fit, 1 best fit, 2 last fit
    uint8_t versionMajor;    // 05 reported by function 30h
    uint8_t versionMinor;    // 06
    uint8_t trueMajor;       // 07 reported by function 3306h
    uint8_t trueMinor;       // 08
    uint8_t netwareLogin;    // 09 function E3h answers as a logged-in NetWare shell
    uint16_t memoryTop;      // 0A first segment past conventional memory
    uint16_t rootPsp;        // 0C the command interpreter's PSP (its own parent)
    uint8_t pad0e[2];        // 0E
};

struct DosData {
    uint8_t pad00[0x24];        // 000
    uint16_t firstMcb;          // 024 word before the list of lists: first arena header
    uint8_t listOfLists[0x5A];  // 026 function 52h points here (fields DOS keeps elsewhere)
    KernelVars vars;            // 080
    char scratchPath[0x80];     // 090 a path buffer for DOS's own calls
    uint8_t pad110[0x8B];       // 110
    SwappableData sda;          // 19B critical-error flag at 019Bh, in-DOS flag at 019Ch
};
#pragma pack(pop)
static_assert(sizeof(SwappableData) == 0x1E);
static_assert(offsetof(SwappableData, dta) == 0x0C);
static_assert(offsetof(SwappableData, psp) == 0x10);
static_assert(offsetof(SwappableData, returnCode) == 0x14);
static_assert(offsetof(SwappableData, breakChecking) == 0x17);
static_assert(sizeof(KernelVars) == 0x10);
static_assert(offsetof(DosData, firstMcb) == 0x24);
static_assert(offsetof(DosData, listOfLists) == 0x26);
static_assert(offsetof(DosData, vars) == 0x80);
static_assert(offsetof(DosData, sda) == 0x19B);

constexpr uint16_t kListOfListsOffset = offsetof(DosData, listOfLists);
constexpr uint16_t kSdaOffset = offsetof(DosData, sda);

inline DosData& dosData(Machine& m) { return m.mem().at<DosData>(Far(0, kDosDataSeg)); }
inline const DosData& dosData(const Machine& m) { return m.mem().at<DosData>(Far(0, kDosDataSeg)); }

// The flags as function 34h and DOS's own placement give them: from DOS 3.0 on the
// critical-error flag is the byte just before the in-DOS flag, under DOS 2 just after it.
inline Far inDosAddress(const Machine& m) {
    return Far(uint16_t(kSdaOffset + (dosData(m).vars.versionMajor >= 3 ? 1 : 0)), kDosDataSeg);
}
inline Far criticalErrorAddress(const Machine& m) {
    return Far(uint16_t(kSdaOffset + (dosData(m).vars.versionMajor >= 3 ? 0 : 1)), kDosDataSeg);
}
inline uint8_t& inDosFlag(Machine& m) { return *m.mem().ptr(inDosAddress(m)); }
inline uint8_t& criticalErrorFlag(Machine& m) { return *m.mem().ptr(criticalErrorAddress(m)); }

}  // namespace pc::dos
