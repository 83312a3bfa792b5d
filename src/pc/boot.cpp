/*
 * Brings a machine up in a fixed order: BIOS data and services, then DOS and its drivers, then the
 * file system, and last the command interpreter, which needs the others in place.
 */
#include "pc/boot.h"

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/dos/dos.h"
#include "pc/dos/file_system.h"
#include "pc/drivers/ems.h"
#include "pc/drivers/mouse.h"
#include "pc/drivers/printer.h"
#include "pc/power_off.h"

namespace pc {

void boot(Machine& m, const Settings& s) {
    initBiosData(m, s.rows);
    bios::installBios(m, s);
    installPowerOffService(m);
    dos::install(m, s);
    drivers::installPrinters(m, s);
    drivers::installEms(m, s);
    drivers::installMouse(m, s);
    // The file system installs before the first process starts.
    dos::installFileSystem(m, s);
    dos::startCommandInterpreter(m);
}

}  // namespace pc
