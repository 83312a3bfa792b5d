// The parallel printers LPT1-LPT3 and their host destinations. One PrinterPorts component
// serves both the BIOS (INT 17h) and DOS handle output on PRN/LPTn.
#pragma once
#include <sys/types.h>
#include <array>
#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::drivers {

// INT 17h status bits.
namespace lptStatus {
constexpr uint8_t TimeOut = 0x01;
constexpr uint8_t IoError = 0x08;
constexpr uint8_t Selected = 0x10;
constexpr uint8_t OutOfPaper = 0x20;
constexpr uint8_t Acknowledge = 0x40;
constexpr uint8_t NotBusy = 0x80;
constexpr uint8_t Ready = NotBusy | Selected;         // 90h: a printer that takes bytes
constexpr uint8_t NoPrinter = OutOfPaper | Selected;  // 30h: DOS's "no printer" pattern
}  // namespace lptStatus

// A status that means the byte was not printed.
constexpr bool printerFailed(uint8_t status) {
    return (status & (lptStatus::TimeOut | lptStatus::IoError | lptStatus::OutOfPaper)) != 0;
}
// The INT 24h error code DOS raises for a failed printer status: 02h not ready, 09h out of
// paper, 0Ah write fault; 00h when the status is not a failure.
uint8_t printerCriticalError(uint8_t status);

// One printer port writing to a host destination: a file (appended to) or "|command", a pipe
// into `/bin/sh -c command`. Opened at the first byte, closed at power-off. Every byte goes
// out when it is printed: DOS tells a printer nothing when a program is done with it.
// A destination that takes no byte for kNotReadyMs is "not ready" (time-out status), as a
// PC printer that is off line; the byte can be sent again.
class PrinterPort {
public:
    PrinterPort() = default;
    explicit PrinterPort(std::string destination) : destination_(std::move(destination)) {}
    ~PrinterPort() { close(); }
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    static constexpr int kNotReadyMs = 2000;
    // How long closing waits for a command to finish its input before ending it: short, so
    // that a PC ended by a signal still ends its printer commands within its second.
    static constexpr int kCloseWaitMs = 500;

    uint8_t write(uint8_t byte);  // status after the byte
    uint8_t status() const;
    uint8_t init();  // clears a fault so the destination is tried again
    void close();    // a command's input is closed and the command waited for
    const std::string& destination() const { return destination_; }
    void setDestination(std::string d) {
        close();
        destination_ = std::move(d);
        fault_ = false;
    }
    bool configured() const { return !destination_.empty(); }

private:
    bool open();
    bool openPipe(const std::string& command);
    enum class Sent { Ok, NotReady, Failed };
    Sent send(uint8_t byte);

    std::string destination_;
    int fd_ = -1;
    pid_t child_ = -1;
    bool fault_ = false;
};

// The three ports, a machine component.
class PrinterPorts {
public:
    static constexpr int kPorts = 3;
    explicit PrinterPorts(const std::array<std::string, 3>& destinations);

    // `port` is 0-2 (LPT1-LPT3); any other number answers as a port without a printer.
    uint8_t write(int port, uint8_t byte);
    uint8_t status(int port) const;
    uint8_t init(int port);
    void closeAll();
    PrinterPort* port(int port);

    // Makes "print character" take this many timer ticks with interrupts enabled, as a slow
    // printer does; tests use it to keep INT 17h busy across ticks.
    void setBusyTicks(int ticks) { busyTicks_ = ticks; }
    int busyTicks() const { return busyTicks_; }

private:
    std::array<PrinterPort, 3> ports_;
    int busyTicks_ = 0;
};

// Creates the PrinterPorts component from the settings and points INT 17h at the BIOS
// printer service (F000:EFD2, the compatibility entry point).
void installPrinters(Machine& m, const Settings& s);

constexpr Far kInt17Entry{0xEFD2, 0xF000};

}  // namespace pc::drivers
