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
        std::string owner = b.kind == dos::BlockKind::Free ? "(free)" : b.ownerName;
        if (owner.empty() && b.kind != dos::BlockKind::Free) owner = line("%04Xh", unsigned(b.owner));
        out += line("  %04Xh    %10s  %-8s  %s\n", unsigned(b.header.value),
                    grouped(uint32_t(b.paragraphs) * 16).c_str(), owner.c_str(), kindName(b.kind));
    }
    if (!map.intact) out += "  (the chain of memory blocks is broken here)\n";
    uint32_t used = map.conventionalBytes - map.freeBytes;
    auto figure = [&out](const char* what, uint64_t bytes, bool inK) {
        out += line("%-22s %11s bytes", what, grouped(bytes).c_str());
        out += inK ? " (" + kb(bytes) + ")\n" : "\n";
    };
    out += "\n";
    figure("Conventional memory:", map.conventionalBytes, true);
    figure("  used:", used, false);
    figure("  free:", map.freeBytes, true);
    figure("Largest program:", map.largestFreeBytes, true);
    if (auto* ems = m.find<drivers::Ems>()) {
        unsigned total = ems->totalPages(), free = ems->freePages(), handles = ems->activeHandles();
        figure("EMS memory:", uint64_t(total) * drivers::kEmsPageSize, true);
        out += line("%-22s %11u pages of 16K, %u in use, %u free; %u handle%s\n", "", total,
                    total - free, free, handles, handles == 1 ? "" : "s");
        out += line("%-22s %10Xh\n", "  page frame:", unsigned(ems->pageFrame().value));
    } else {
        out += line("%-22s %s\n", "EMS memory:", "no EMS driver");
    }
    return out;
}

}  // namespace pc::host
