#include "pc/host/pc_reports.h"

#include <cstdio>

#include "pc/dos/memory_map.h"
#include "pc/drivers/ems.h"

namespace pc::host {

namespace {
// 612345 -> "612,345"
std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string kb(uint64_t bytes) { return grouped(bytes / 1024) + "K"; }

const char* kindName(dos::BlockKind k) {
    switch (k) {
    case dos::BlockKind::Free: return "free";
    case dos::BlockKind::Dos: return "system";
    case dos::BlockKind::Program: return "program";
    case dos::BlockKind::Environment: return "environment";
    case dos::BlockKind::Data: return "data";
    }
    return "?";
}

std::string line(const char* fmt, auto... args) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
}  // namespace

std::string memoryReport(Machine& m) {
    dos::MemoryMap map = dos::memoryMap(m);
    std::string out = "Memory blocks\n\n";
    out += "  Segment       Bytes  Owner     Kind\n";
    out += "  -------  ----------  --------  -----------\n";
    out += line("  %04Xh    %10s  %-8s  %s\n", 0u, grouped(map.dosBytes).c_str(), "DOS",
                "system (vectors, BIOS data, kernel)");
    for (const auto& b : map.blocks) {
        std::string owner = b.kind == dos::BlockKind::Free ? "" : b.ownerName;
        if (owner.empty() && b.kind != dos::BlockKind::Free) owner = line("%04Xh", unsigned(b.owner));
        out += line("  %04Xh    %10s  %-8s  %s\n", unsigned(b.header.value),
                    grouped(uint32_t(b.paragraphs) * 16).c_str(), owner.c_str(), kindName(b.kind));
    }
    if (!map.intact) out += "  (the chain of memory blocks is broken here)\n";
    uint32_t used = map.conventionalBytes - map.freeBytes;
    out += "\n";
    out += line("Conventional memory:  %s bytes total (%s), %s used, %s free (%s)\n",
                grouped(map.conventionalBytes).c_str(), kb(map.conventionalBytes).c_str(),
                grouped(used).c_str(), grouped(map.freeBytes).c_str(), kb(map.freeBytes).c_str());
    out += line("Largest executable program size:  %s bytes (%s)\n",
                grouped(map.largestFreeBytes).c_str(), kb(map.largestFreeBytes).c_str());
    if (auto* ems = m.find<drivers::Ems>()) {
        unsigned total = ems->totalPages(), free = ems->freePages();
        out += line("EMS memory:  %u of %u pages in use (%s of %s), %u handles, page frame at %04Xh\n",
                    total - free, total, kb(uint64_t(total - free) * drivers::kEmsPageSize).c_str(),
                    kb(uint64_t(total) * drivers::kEmsPageSize).c_str(), ems->activeHandles(),
                    unsigned(ems->pageFrame().value));
    } else {
        out += "EMS memory:  no EMS driver\n";
    }
    return out;
}

}  // namespace pc::host
