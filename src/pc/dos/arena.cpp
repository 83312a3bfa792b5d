/*
 * Manages conventional memory as a chain of blocks, each led by a one-paragraph header in PC
 * memory with its type, owner and size. The next header lies at seg + size + 1, and owner 0 marks
 * a free block. Freeing only clears the owner; neighbouring free blocks are merged later, when an
 * allocation or a resize comes to them. Programs can overwrite the headers, so their type is
 * checked before the chain is followed, and a bad one is reported as a broken arena.
 */
#include "pc/dos/arena.h"

#include <algorithm>
#include <cstring>

#include "pc/bytes.h"
#include "pc/dos/dos_data.h"

namespace pc::dos {

namespace {

const ArenaHeader& headerAt(const Machine& m, uint16_t seg) { return m.mem().at<ArenaHeader>(Far(0, seg)); }
ArenaHeader& headerAt(Machine& m, uint16_t seg) { return m.mem().at<ArenaHeader>(Far(0, seg)); }

bool validType(uint8_t t) { return t == kArenaMiddle || t == kArenaLast; }

// Segment of the header after `seg`, or 0 when `seg` is the last one.
uint32_t nextHeader(const Machine& m, uint16_t seg) {
    const ArenaHeader& h = headerAt(m, seg);
    if (h.type == kArenaLast) return 0;
    // Kept in 32 bits: a damaged size can push the sum past FFFFh, which must stay above the top
    // of memory and not wrap round to a low segment.
    return uint32_t(seg) + h.size + 1;
}

// A following header is usable when it lies below the top of memory and carries a valid type.
bool followingValid(const Machine& m, uint32_t next) {
    return next < memoryTop(m).value && validType(headerAt(m, uint16_t(next)).type);
}

void clearHeaderTail(ArenaHeader& h) {
    std::memset(h.unused, 0, sizeof h.unused);
    std::memset(h.name, 0, sizeof h.name);
}

// Merges the free blocks that follow the block at header `seg` into it. False when the
// chain is broken on the way.
bool absorbFollowingFree(Machine& m, uint16_t seg) {
    // The owner of the first block is not looked at, so resizeBlock can use this to grow a block
    // in use. Merges made before a break in the chain is found remain.
    ArenaHeader& h = headerAt(m, seg);
    while (h.type == kArenaMiddle) {
        uint32_t next = uint32_t(seg) + h.size + 1;
        if (!followingValid(m, next)) return false;
        const ArenaHeader& n = headerAt(m, uint16_t(next));
        if (n.owner != 0) break;
        // The absorbed header becomes usable memory as well: 10h and 20h paragraphs merge into
        // 31h. Taking over its type makes the block the last one if the absorbed block was, which
        // ends the loop.
        h.size = uint16_t(h.size + n.size + 1);
        h.type = n.type;
    }
    return true;
}

// Cuts the block at header `seg` to `keep` paragraphs; the rest becomes a free block.
void split(Machine& m, uint16_t seg, uint16_t keep) {
    // Cutting 100h paragraphs to 40h puts a header at seg + 41h with BFh paragraphs behind it, one
    // having gone to the header. If just one paragraph is left over, the rest is a free block of
    // size 0.
    ArenaHeader& h = headerAt(m, seg);
    if (h.size <= keep) return;
    auto restSeg = uint16_t(seg + keep + 1);
    ArenaHeader& rest = headerAt(m, restSeg);
    // The old type has to be copied before h becomes a middle block, or the end of the chain would
    // be lost.
    rest.type = h.type;
    rest.owner = 0;
    rest.size = uint16_t(h.size - keep - 1);
    clearHeaderTail(rest);
    h.type = kArenaMiddle;
    h.size = keep;
}

}  // namespace

void initArena(Machine& m, Segment first, Segment top) {
    DosData& d = dosData(m);
    d.firstMcb = first.value;
    d.vars.memoryTop = top.value;
    ArenaHeader& h = headerAt(m, first.value);
    h.type = kArenaLast;
    h.owner = 0;
    // top is the first segment past the arena, and one paragraph goes to the header: from 1000h to
    // A000h the block has 8FFFh paragraphs.
    h.size = uint16_t(top.value - first.value - 1);
    clearHeaderTail(h);
}

Segment firstArenaHeader(const Machine& m) { return Segment(dosData(m).firstMcb); }
Segment memoryTop(const Machine& m) { return Segment(dosData(m).vars.memoryTop); }

FitStrategy fitStrategy(const Machine& m) { return FitStrategy(dosData(m).vars.allocStrategy); }
void setFitStrategy(Machine& m, FitStrategy s) { dosData(m).vars.allocStrategy = uint8_t(s); }

ArenaResult allocateBlock(Machine& m, uint16_t paragraphs, Segment owner) {
    ArenaResult res;
    FitStrategy strategy = fitStrategy(m);
    uint32_t chosen = 0;
    uint16_t largest = 0;
    for (uint32_t seg = firstArenaHeader(m).value; seg;) {
        if (seg >= memoryTop(m).value || !validType(headerAt(m, uint16_t(seg)).type)) {
            res.error = Error::ArenaTrashed;
            return res;
        }
        auto s = uint16_t(seg);
        if (headerAt(m, s).owner == 0) {
            // Merging comes before measuring, so a run of free blocks is offered as one, even if
            // this request then fails.
            if (!absorbFollowingFree(m, s)) {
                res.error = Error::ArenaTrashed;
                return res;
            }
            uint16_t size = headerAt(m, s).size;
            largest = std::max(largest, size);
            if (size >= paragraphs) {
                // Last fit lets each later block that fits replace the choice. Best fit replaces
                // it only with a strictly smaller one, so the lowest of equal blocks wins.
                bool better = chosen == 0 || strategy == FitStrategy::Last ||
                              (strategy == FitStrategy::Best && size < headerAt(m, uint16_t(chosen)).size);
                if (better) chosen = seg;
                // First fit stops here, so damage further up the chain goes unnoticed by this
                // call.
                if (strategy == FitStrategy::First) break;
            }
        }
        seg = nextHeader(m, s);
    }
    if (!chosen) {
        res.error = Error::InsufficientMemory;
        res.largest = largest;
        return res;
    }
    auto c = uint16_t(chosen);
    // From 100h paragraphs a request for 40h leaves BFh below and puts the new header at c + C0h.
    // An exact fit must take the other branch, since lowSize would wrap below zero.
    if (strategy == FitStrategy::Last && headerAt(m, c).size > paragraphs) {
        // Take the top of the block: the free part stays below.
        uint16_t lowSize = uint16_t(headerAt(m, c).size - paragraphs - 1);
        split(m, c, lowSize);
        c = uint16_t(c + lowSize + 1);
    } else {
        split(m, c, paragraphs);
    }
    ArenaHeader& h = headerAt(m, c);
    h.owner = owner.value;
    clearHeaderTail(h);
    res.block = Segment(uint16_t(c + 1));
    return res;
}

Error freeBlock(Machine& m, Segment block) {
    ArenaHeader& h = arenaHeader(m, block);
    if (!validType(h.type)) return Error::InvalidBlock;
    h.owner = 0;
    return Error::None;
}

ArenaResult resizeBlock(Machine& m, Segment block, uint16_t paragraphs) {
    ArenaResult res;
    auto seg = uint16_t(block.value - 1);
    ArenaHeader& h = headerAt(m, seg);
    if (!validType(h.type)) {  // DOS takes a bad header in front of the block as a broken chain
        res.error = Error::ArenaTrashed;
        return res;
    }
    if (paragraphs > h.size && !absorbFollowingFree(m, seg)) {
        res.error = Error::ArenaTrashed;
        return res;
    }
    // h refers to the header in PC memory, so this second test sees the size after merging.
    if (paragraphs > h.size) {
        // DOS leaves the block as large as it could make it.
        res.error = Error::InsufficientMemory;
        res.largest = h.size;
        return res;
    }
    uint16_t before = h.size;
    split(m, seg, paragraphs);
    // A shrink leaves a free rest that may touch another free block. Without a cut there is no
    // rest, and this address would be the header of the next block.
    if (paragraphs < before) absorbFollowingFree(m, uint16_t(seg + paragraphs + 1));
    res.block = block;
    return res;
}

std::vector<Segment> blocksOwnedBy(const Machine& m, Segment owner) {
    std::vector<Segment> out;
    // If the chain is broken, only the blocks in front of the break are found.
    for (const ArenaBlock& b : walkArena(m).blocks)
        if (b.owner == owner.value) out.push_back(Segment(uint16_t(b.header.value + 1)));
    return out;
}

void setArenaName(Machine& m, Segment block, std::string_view name) {
    if (dosData(m).vars.versionMajor < 4) return;
    ArenaHeader& h = arenaHeader(m, block);
    std::memset(h.name, 0, sizeof h.name);
    // A name that fills the field has no terminator, so readers must stop at the field's size, as
    // walkArena does.
    pc::copyBytes(h.name, name.data(), std::min(name.size(), sizeof h.name));
}

// Only reads: free neighbours are listed separately, unmerged. A break ends the walk and records
// where, keeping the blocks found so far.
ArenaWalk walkArena(const Machine& m) {
    ArenaWalk w;
    uint32_t top = memoryTop(m).value;
    for (uint32_t seg = firstArenaHeader(m).value; seg;) {
        if (seg >= top || !validType(headerAt(m, uint16_t(seg)).type)) {
            w.intact = false;
            w.brokenAt = Segment(uint16_t(seg));
            break;
        }
        const ArenaHeader& h = headerAt(m, uint16_t(seg));
        ArenaBlock b;
        b.header = Segment(uint16_t(seg));
        b.type = h.type;
        b.owner = h.owner;
        b.paragraphs = h.size;
        if (dosData(m).vars.versionMajor >= 4) {
            size_t n = 0;
            while (n < sizeof h.name && h.name[n]) ++n;
            b.name.assign(h.name, n);
        }
        w.blocks.push_back(std::move(b));
        seg = nextHeader(m, uint16_t(seg));
    }
    return w;
}

FreeMemory freeConventionalMemory(const Machine& m) {
    FreeMemory f;
    uint32_t run = 0;  // paragraphs of adjacent free blocks, as allocation would merge them
    bool inRun = false;
    for (const ArenaBlock& b : walkArena(m).blocks) {
        if (b.owner != 0) {
            inRun = false;
            continue;
        }
        f.totalBytes += uint32_t(b.paragraphs) * 16;
        // The header between two free blocks counts here but not in the total: neighbours of 10h
        // and 20h paragraphs give a largest block of 31h (784 bytes) and a total of 30h (768
        // bytes).
        run = inRun ? run + 1 + b.paragraphs : b.paragraphs;
        inRun = true;
        f.largestBytes = std::max(f.largestBytes, run * 16);
    }
    return f;
}

}  // namespace pc::dos
