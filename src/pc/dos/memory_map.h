// The memory map a listing like MEM /C shows: the arena chain with owners and sizes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace pc::dos {

enum class BlockKind : uint8_t { Free, Dos, Program, Environment, Data };

struct MemoryMapEntry {
    Segment header;  // the arena header; the block starts one paragraph later
    uint16_t paragraphs = 0;
    uint16_t owner = 0;  // PSP, 0 free, 8 DOS
    BlockKind kind = BlockKind::Free;
    std::string ownerName;  // program name (arena name field or environment path), "" if free
};

struct MemoryMap {
    std::vector<MemoryMapEntry> blocks;
    bool intact = true;              // false: the chain is broken after the last block listed
    uint32_t conventionalBytes = 0;  // up to the top of conventional memory
    uint32_t dosBytes = 0;           // below the first arena header (DOS itself)
    uint32_t freeBytes = 0;
    uint32_t largestFreeBytes = 0;  // the largest program that could be loaded, PSP included
};

MemoryMap memoryMap(const Machine& m);
// The name of the program whose PSP is `psp`, "" when it cannot be told.
std::string programName(const Machine& m, Segment psp);

}  // namespace pc::dos
