/*
 * Walks the arena chain and gives each block a kind and, where it can, the name of its owner. The
 * owner word decides first: free, DOS or a process. For a process, programName finds the name, and
 * it reads a PSP only after looksLikePsp accepts the segment, so an owner word that leads nowhere
 * gives an empty name. The machine is only read, never changed.
 */
#include "pc/dos/memory_map.h"

#include "pc/dos/arena.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/environment.h"
#include "pc/dos/process.h"

namespace pc::dos {

namespace {
// The lower bound leaves room for an arena header in front of the PSP, so psp - 1 cannot wrap. CD
// 20 is the INT 20h instruction that opens a PSP.
bool looksLikePsp(const Machine& m, Segment psp) {
    if (psp.value < firstArenaHeader(m).value + 1 || psp.value >= memoryTop(m).value) return false;
    const auto& h = m.mem().at<ArenaHeader>(Far(0, uint16_t(psp.value - 1)));
    if (h.type != kArenaMiddle && h.type != kArenaLast) return false;
    return m.mem().read8(Far(0, psp.value)) == 0xCD && m.mem().read8(Far(1, psp.value)) == 0x20;
}

// "C:\BIN\PROG.EXE" gives "PROG". Without a dot, find returns npos and substr keeps the whole
// name.
std::string baseName(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name.substr(0, name.find('.'));
}
}  // namespace

std::string programName(const Machine& m, Segment psp) {
    if (!looksLikePsp(m, psp)) return {};
    const auto& h = m.mem().at<ArenaHeader>(Far(0, uint16_t(psp.value - 1)));
    // The header's name counts only where the block owns itself, that is, where it holds the PSP.
    if (dosData(m).vars.versionMajor >= 4 && h.owner == psp.value && h.name[0]) {
        // A name that fills the field has no terminating zero, so the field's size bounds the
        // scan.
        size_t n = 0;
        while (n < sizeof h.name && h.name[n]) ++n;
        return std::string(h.name, n);
    }
    const auto& p = m.mem().at<Psp>(Far(0, psp.value));
    return baseName(environmentProgramPath(m, Segment(p.environment)));
}

MemoryMap memoryMap(const Machine& m) {
    MemoryMap map;
    ArenaWalk walk = walkArena(m);
    map.intact = walk.intact;
    map.conventionalBytes = uint32_t(memoryTop(m).value) << 4;
    map.dosBytes = uint32_t(firstArenaHeader(m).value) << 4;
    for (const ArenaBlock& b : walk.blocks) {
        MemoryMapEntry e;
        e.header = b.header;
        e.paragraphs = b.paragraphs;
        e.owner = b.owner;
        auto block = uint16_t(b.header.value + 1);
        if (b.owner == 0) {
            e.kind = BlockKind::Free;
        } else if (b.owner == kDosOwner) {
            e.kind = BlockKind::Dos;
            e.ownerName = b.name.empty() ? "DOS" : b.name;
        } else {
            e.ownerName = programName(m, Segment(b.owner));
            // A program's own block starts with its PSP, so its owner equals its first paragraph.
            // The environment belongs to the same owner and is told apart by the PSP's environment
            // field.
            if (b.owner == block) e.kind = BlockKind::Program;
            else if (looksLikePsp(m, Segment(b.owner)) && m.mem().at<Psp>(Far(0, b.owner)).environment == block)
                e.kind = BlockKind::Environment;
            else e.kind = BlockKind::Data;
        }
        map.blocks.push_back(std::move(e));
    }
    FreeMemory f = freeConventionalMemory(m);
    map.freeBytes = f.totalBytes;
    map.largestFreeBytes = f.largestBytes;
    return map;
}

}  // namespace pc::dos
