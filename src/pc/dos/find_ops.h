// Find first / find next (functions 4Eh/4Fh) into the DTA, with DOS's attribute-mask rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/kernel.h"
#include "pc/machine.h"

namespace pc::dos {

#pragma pack(push, 1)
// The 43-byte find data block at the DTA. The first 21 bytes are DOS's own between calls.
struct FindData {
    uint8_t drive;       // 00 1 = A:
    char pattern[11];    // 01 search name in directory-entry form
    uint8_t searchAttr;  // 0C attribute mask
    uint16_t entry;      // 0D next entry of the search to look at
    uint16_t slot;       // 0F search slot
    uint32_t serial;     // 11 identifies the search in its slot
    uint8_t attr;        // 15
    uint16_t time;       // 16
    uint16_t date;       // 18
    uint32_t size;       // 1A
    char name[13];       // 1E "NAME.EXT", NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(FindData) == 0x2B);
static_assert(offsetof(FindData, searchAttr) == 0x0C);
static_assert(offsetof(FindData, attr) == 0x15);
static_assert(offsetof(FindData, time) == 0x16);
static_assert(offsetof(FindData, date) == 0x18);
static_assert(offsetof(FindData, size) == 0x1A);
static_assert(offsetof(FindData, name) == 0x1E);

Error findFirst(Machine& m, std::string_view pattern, uint16_t attributeMask);
Error findNext(Machine& m);

// The volume label of a drive's host directory: its upper-cased base name ("ROOT" for "/").
std::string volumeLabelOf(const std::string& hostRoot);

}  // namespace pc::dos
