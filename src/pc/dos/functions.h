// Registration of the kernel's INT 21h functions, one group per source file (internal).
#pragma once
#include "pc/dos/kernel.h"

namespace pc::dos {

void registerSystemFunctions(Kernel& k);   // vectors, version, break, PSP, DTA, flags, E3h
void registerClockFunctions(Kernel& k);    // 2Ah-2Dh
void registerConsoleFunctions(Kernel& k);  // 01h-0Ch
void registerMemoryFunctions(Kernel& k);   // 48h-4Ah, 58h
void registerProcessFunctions(Kernel& k);  // 00h, 31h, 4Bh-4Dh

}  // namespace pc::dos

namespace pc::dos {

// A function the reported DOS version does not have yet: answers as DOS does for an
// unknown function (AL = 0) and returns true.
bool notInThisVersion(Machine& m, Regs& r, uint8_t major);

}  // namespace pc::dos
