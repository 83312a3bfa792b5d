// Powering the PC on: BIOS data, BIOS services, DOS and the drivers the settings ask for.
#pragma once
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc {

// Boots a machine with the given settings. A headless machine keeps its clock manual.
void boot(Machine& m, const Settings& s);

}  // namespace pc
