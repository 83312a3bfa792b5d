// INT 17h, the BIOS printer service: AH = function, DX = printer 0-2, AH = status on return.
#include <array>

#include "pc/drivers/printer.h"

namespace pc::drivers {

namespace {
using Service = uint8_t (*)(Machine&, PrinterPorts&, int port, uint8_t al);

uint8_t printChar(Machine& m, PrinterPorts& p, int port, uint8_t al) {
    if (int t = p.busyTicks(); t > 0) {
        // The BIOS waits for the printer with interrupts enabled; ticks arrive meanwhile.
        m.tick(t);
        m.sti();
    }
    return p.write(port, al);
}
uint8_t initPort(Machine&, PrinterPorts& p, int port, uint8_t) { return p.init(port); }
uint8_t readStatus(Machine&, PrinterPorts& p, int port, uint8_t) { return p.status(port); }

constexpr std::array<Service, 3> kServices{printChar, initPort, readStatus};

void int17(Machine& m, Regs& r) {
    if (r.ah() >= kServices.size()) return;  // unknown function: registers untouched
    PrinterPorts& ports = m.component<PrinterPorts>();
    r.a.setH(kServices[r.ah()](m, ports, int(r.dx()), r.al()));
}
}  // namespace

void installPrinters(Machine& m, const Settings& s) {
    m.addComponent<PrinterPorts>(s.lpt);
    m.writeEntry(kInt17Entry, CodeRef{m.code().define("printer service", {int17}), 0}, Segment());
    m.setVector(0x17, kInt17Entry);
}

}  // namespace pc::drivers
