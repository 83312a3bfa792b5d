// The DOS file calls the editor makes, through INT 21h. Names and buffers are addresses in
// the PC's memory; a result carries AX on success or the DOS error code on failure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/types.h"

namespace pc {
class Machine;
}

namespace editor::dosio {

struct Result {
    bool ok = false;
    uint16_t value = 0;  // AX on success, the DOS error code on failure
};

namespace attr {
constexpr uint16_t ReadOnly = 0x01, Volume = 0x08, Directory = 0x10;
}
constexpr uint16_t kDiskFull = 0x27;  // reported when a write stores fewer bytes than asked

// Far address of a host pointer into the machine's memory.
pc::Far farOf(pc::Machine& m, const void* p);
// Copies name into dst (80 bytes, inside PC memory) as an ASCIIZ string.
pc::Far putName(pc::Machine& m, char* dst, std::string_view name);

Result open(pc::Machine& m, pc::Far name, uint8_t mode);
Result create(pc::Machine& m, pc::Far name);
Result read(pc::Machine& m, uint16_t handle, pc::Far buf, uint16_t count);
Result write(pc::Machine& m, uint16_t handle, pc::Far buf, uint16_t count);
Result close(pc::Machine& m, uint16_t handle);
Result remove(pc::Machine& m, pc::Far name);
Result rename(pc::Machine& m, pc::Far from, pc::Far to);
Result attributes(pc::Machine& m, pc::Far name);
Result deviceInfo(pc::Machine& m, uint16_t handle);

// The 8.3 name (or alias) under which DOS lists the file `name`, found with find first
// through the 43-byte `dta` in PC memory (the program's DTA is put back); empty when none.
std::string listedName(pc::Machine& m, pc::Far name, uint8_t* dta);

// True when the handle is the console (a character device that is standard input or output).
bool isConsole(pc::Machine& m, uint16_t handle);
// True when a file of that name exists and is neither a directory nor a volume label.
bool exists(pc::Machine& m, pc::Far name);
// Words for a DOS error code, as the editor's messages show them.
std::string_view errorText(uint16_t code);

}  // namespace editor::dosio
