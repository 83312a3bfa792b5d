#include "pc/boot.h"

#include "pc/bios/bios_data.h"

namespace pc {

void boot(Machine& m, const Settings& s) {
    initBiosData(m, s.rows);
}

}  // namespace pc
