/*
 * Adds the Bios component first, then runs the services, timer, keyboard and video installers.
 */
#include "pc/bios/bios.h"

#include "pc/bios/bios_internal.h"

namespace pc::bios {

void installBios(Machine& m, const Settings& s) {
    m.addComponent<Bios>(s);
    installServices(m, s);
    installTimer(m);
    installKeyboard(m);
    installVideo(m, s);
}

}  // namespace pc::bios
