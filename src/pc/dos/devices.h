// DOS's character devices: CON (the DOS console: BIOS teletype out, INT 16h keys in), NUL,
// PRN and LPT1-LPT3 (through INT 17h), AUX, and EMMXXXX0 while an EMS driver is present.
#pragma once
#include <cstdint>
#include <string>

#include "pc/dos/dos_names.h"
#include "pc/dos/dos_result.h"
#include "pc/machine.h"

namespace pc::dos {

struct OpenFile;

// Device information word (IOCTL 4400h) of a character device.
uint16_t deviceInfo(DeviceId d, bool raw);
bool deviceInputReady(Machine& m, DeviceId d);   // IOCTL 4406h
bool deviceOutputReady(Machine& m, DeviceId d);  // IOCTL 4407h

// Reads up to `count` bytes. CON in cooked mode reads an edited line with echo (the rest of
// the line is kept in `pending` for the next reads); raw, it returns keys as they come.
// The other devices are at end of input.
Result<uint16_t> readDevice(Machine& m, OpenFile& f, std::string& pending, Far buffer, uint16_t count);
// Writes `count` bytes. A printer that fails raises a critical error; its answer decides.
Result<uint16_t> writeDevice(Machine& m, OpenFile& f, Far data, uint16_t count);

}  // namespace pc::dos
