// What the file functions need from the process side of DOS: the current PSP (whose job
// file table holds the handles), the current DTA, and the critical-error handler (INT 24h).
#pragma once
#include <cstdint>

#include "pc/machine.h"

namespace pc::dos {

Segment currentPsp(Machine& m);  // Segment(0) while no process runs
Far currentDta(Machine& m);

enum class CriticalAction : uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

struct CriticalError {
    uint8_t drive = 0;           // 0 = A: (disk errors)
    uint8_t code = 0;            // INT 24h error code in DI: 02 not ready, 09 out of paper ...
    bool write = false;
    bool characterDevice = false;
    bool allowIgnore = false;
    bool allowRetry = true;
    bool allowFail = true;
};

// Runs INT 24h for `e` and returns its answer with DOS's conversions for answers not allowed
// (ignore -> fail, retry -> fail, fail -> abort). Abort terminates the program: it does not
// return.
CriticalAction raiseCriticalError(Machine& m, const CriticalError& e);

}  // namespace pc::dos
