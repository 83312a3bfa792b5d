// The DOS memory arena: a chain of one-paragraph headers ('M'/'Z', owner, size, name) in
// conventional memory, and the allocate / free / resize operations of functions 48h-4Ah.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/dos/kernel.h"
#include "pc/machine.h"

namespace pc::dos {

#pragma pack(push, 1)
struct ArenaHeader {
    uint8_t type;    // 'M' another header follows, 'Z' the last block
    uint16_t owner;  // PSP of the owner, 0 = free, 8 = DOS
    uint16_t size;   // paragraphs, not counting this header
    uint8_t unused[3];
    char name[8];  // DOS 4+: owner program name, NUL-padded
};
#pragma pack(pop)
static_assert(sizeof(ArenaHeader) == 16);
static_assert(offsetof(ArenaHeader, owner) == 1);
static_assert(offsetof(ArenaHeader, size) == 3);
static_assert(offsetof(ArenaHeader, name) == 8);

constexpr uint8_t kArenaMiddle = 'M';
constexpr uint8_t kArenaLast = 'Z';

// The header in front of a block (block segment - 1).
inline ArenaHeader& arenaHeader(Machine& m, Segment block) {
    return m.mem().at<ArenaHeader>(Far(0, uint16_t(block.value - 1)));
}

// Result of an arena operation: the segment allocated, or the error with the largest
// size that would have worked (error 8).
struct ArenaResult {
    Error error = Error::None;
    Segment block;         // 48h: the new block
    uint16_t largest = 0;  // error 8: largest block (48h) or largest size for this one (4Ah)
    bool ok() const { return error == Error::None; }
};

enum class FitStrategy : uint8_t { First = 0, Best = 1, Last = 2 };

// Lays out one free block from `first` (a header segment) to `top` (first segment past
// conventional memory).
void initArena(Machine& m, Segment first, Segment top);
Segment firstArenaHeader(const Machine& m);
Segment memoryTop(const Machine& m);

ArenaResult allocateBlock(Machine& m, uint16_t paragraphs, Segment owner);
Error freeBlock(Machine& m, Segment block);
// Grows or shrinks a block in place. On error 8 the block has been made as large as it
// can be (as DOS does) and `largest` is that size.
ArenaResult resizeBlock(Machine& m, Segment block, uint16_t paragraphs);
FitStrategy fitStrategy(const Machine& m);
void setFitStrategy(Machine& m, FitStrategy s);

// Every block owned by `owner`, in chain order (block segments, not headers).
std::vector<Segment> blocksOwnedBy(const Machine& m, Segment owner);
// Writes the owner name of a block (DOS 4+ keep it at header offset 8; earlier no-op).
void setArenaName(Machine& m, Segment block, std::string_view name);

// One block of the chain as a memory listing shows it.
struct ArenaBlock {
    Segment header;
    uint8_t type = 0;
    uint16_t owner = 0;
    uint16_t paragraphs = 0;
    std::string name;  // header name field (DOS 4+), empty when not set
};
struct ArenaWalk {
    std::vector<ArenaBlock> blocks;
    bool intact = true;  // false: the chain hit a header that is neither 'M' nor 'Z'
    Segment brokenAt;    // header segment where it broke
};
ArenaWalk walkArena(const Machine& m);

// Free conventional memory: all free blocks, and the largest one, in bytes.
struct FreeMemory {
    uint32_t totalBytes = 0;
    uint32_t largestBytes = 0;
};
FreeMemory freeConventionalMemory(const Machine& m);

}  // namespace pc::dos
