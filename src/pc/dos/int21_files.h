// The file functions' entries in the INT 21h table.
#pragma once
#include "pc/dos/kernel.h"

namespace pc::dos {

void registerFileFunctions(Kernel& k);

}  // namespace pc::dos
