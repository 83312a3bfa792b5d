// Ending programs from inside DOS (internal): Ctrl-C through INT 23h, INT 20h/4Ch.
#pragma once
#include <cstdint>

#include "pc/dos/program.h"
#include "pc/machine.h"

namespace pc::dos {

// Keeps a flag byte at a value while a handler DOS calls runs (DOS resets in-DOS around
// INT 23h and INT 24h) and puts the old value back, also when the handler unwinds.
class FlagScope {
public:
    FlagScope(uint8_t& flag, uint8_t value) : flag_(flag), saved_(flag) { flag = value; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    uint8_t& flag_;
    uint8_t saved_;
};

// Ends the program the loader is running (throws ProgramHalt). Without one it returns:
// the command interpreter at the bottom is permanent.
void terminateCurrent(Machine& m, uint8_t code, Termination how);

// Runs INT 23h for a Ctrl-C DOS has taken (and echoed) with the registers of the INT 21h
// call in progress: a plain return lets the call go on, a return with CF set ends the program.
void raiseBreak(Machine& m);

// Installs DOS's default INT 23h and the console driver's INT 1Bh handler.
void installBreakHandlers(Machine& m);

}  // namespace pc::dos
