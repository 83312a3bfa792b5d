// The installation record through which resident copies find one another, and the
// identification calls (INT 16h AX=F0F0h / E0E0h) that answer for it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace resident {

#pragma pack(push, 1)
struct InstallRecord {
    pc::Far name;           // counted string: the resident copy's name
    uint16_t version;       // 0x0400
    pc::Far remoteEntry;    // far-call entry of the remote request, 0:0 when none
    pc::Far next;           // the next (older) record, 0:0 at the end
    pc::Far previous;       // the previous (newer) record, 0:0 for the newest
    pc::Far kernelData;     // the owner's kernel data
    uint32_t remoteResult;  // result of the last remote request
};
#pragma pack(pop)
static_assert(sizeof(InstallRecord) == 26);
static_assert(offsetof(InstallRecord, version) == 4);
static_assert(offsetof(InstallRecord, remoteEntry) == 6);
static_assert(offsetof(InstallRecord, next) == 10);
static_assert(offsetof(InstallRecord, previous) == 14);
static_assert(offsetof(InstallRecord, kernelData) == 18);
static_assert(offsetof(InstallRecord, remoteResult) == 22);

constexpr uint16_t kRecordVersion = 0x0400;
constexpr uint16_t kIdentifyDirect = 0xF0F0;      // answer 0x0F0F with ES:DI = the record
constexpr uint16_t kIdentifyThroughBda = 0xE0E0;  // answer 0x1F1F with the record at 0040:00F0

// Asks the resident copies for the newest installation record; 0:0 when none answers.
pc::Far newestRecord(pc::Machine& m);
// The record of the installed copy whose name equals `name` exactly, following the chain
// from the newest record; 0:0 when there is none.
pc::Far findInstalledCopy(pc::Machine& m, std::string_view name);

}  // namespace resident
