// Critical errors: DOS asks the INT 24h handler what to do about a failing device or disk.
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace pc::dos {

// The handler's answer (AL on return from INT 24h).
enum class CriticalAnswer : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

// What went wrong, as INT 24h receives it.
struct CriticalError {
    uint8_t drive = 0;    // AL: 0 = A: (disk errors)
    uint8_t code = 0;     // DI low byte: 00 write-protected ... 0Ch general failure
    bool write = false;   // AH bit 0
    uint8_t area = 0;     // AH bits 2-1: 0 DOS area, 1 FAT, 2 root directory, 3 data
    bool device = false;  // AH bit 7: a character device (BP:SI is its header)
    Far deviceHeader;     // BP:SI: the device's header (attribute word at +4, name at +0Ah)
    bool allowIgnore = true, allowRetry = true, allowFail = true;  // AH bits 5, 4, 3 (DOS 3+)
};

// Raises INT 24h with DOS's flags and rules: the critical-error flag is set and in-DOS
// cleared while the handler runs; an answer that is not allowed becomes Fail (for Ignore
// and Retry) or Abort (for Fail); a critical error inside the handler fails at once.
// Abort ends the running program (ProgramHalt, 4Dh type 2) and does not return; with no
// program to end it comes back as Fail. So the caller sees Ignore, Retry or Fail; Fail means
// the call reports an error (the caller's own code, e.g. 15h for a drive not ready).
CriticalAnswer criticalError(Machine& m, const CriticalError& e);

// Installs DOS's default INT 24h handler, which asks on the console as the command
// interpreter does ("Abort, Retry, Fail?"), each line of the question on a row blanked to its
// end, so that nothing of what the rows held before shows beside it.
void installCriticalErrorHandler(Machine& m);

}  // namespace pc::dos
