// Printer output for DOS's PRN and LPT1-LPT3 devices. The printer driver provides the
// implementation as a machine component (`m.provide<PrinterPort>(...)`); without one the
// printers are not ready.
#pragma once
#include <cstdint>

namespace pc {

class Machine;

enum class PrinterStatus : uint8_t { Ok, NotReady, OutOfPaper, Fault };

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Sends one byte to LPT(port + 1), port 0-2.
    virtual PrinterStatus write(Machine& m, int port, uint8_t byte) = 0;
    virtual bool ready(Machine& m, int port) = 0;
};

}  // namespace pc
