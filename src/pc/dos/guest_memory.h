// Moving bytes between host buffers and guest memory at DS:DX-style addresses: the offset
// wraps inside its segment and the address inside the 1 MiB, as on the 8086.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/memory.h"

namespace pc::dos {

void copyToGuest(Memory& mem, Far at, const void* src, size_t n);
void copyFromGuest(const Memory& mem, Far at, void* dst, size_t n);
// The n bytes at `at` as one host run when they neither wrap in their segment nor pass the
// 1 MiB (a transfer can then go straight to or from guest memory); nullptr otherwise.
uint8_t* guestRun(Memory& mem, Far at, size_t n);
// An ASCIIZ path name of at most `max` bytes (longer names are cut there).
std::string readAsciiz(const Memory& mem, Far at, size_t max = 128);

}  // namespace pc::dos
