// A DOS function's outcome: a value, or the error code the caller sees with CF set.
#pragma once
#include "pc/dos/kernel.h"

namespace pc::dos {

template <class T>
struct Result {
    Error error = Error::None;
    T value{};

    static Result of(T v) { return Result{Error::None, v}; }
    static Result failure(Error e) { return Result{e, T{}}; }
    bool ok() const { return error == Error::None; }
};

// The error a call returns when the critical-error handler fails it: 13h + the INT 24h code.
inline Error criticalFailure(uint8_t code) { return Error(uint16_t(0x13 + code)); }

}  // namespace pc::dos
