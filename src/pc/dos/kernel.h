// DOS kernel: INT 21h dispatched by AH from a table, DOS's carry-flag/error-code convention.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "pc/machine.h"

namespace pc::dos {

// DOS error codes returned in AX with CF set.
enum class Error : uint16_t {
    None = 0x00,
    InvalidFunction = 0x01,
    FileNotFound = 0x02,
    PathNotFound = 0x03,
    TooManyOpenFiles = 0x04,
    AccessDenied = 0x05,
    InvalidHandle = 0x06,
    ArenaTrashed = 0x07,
    InsufficientMemory = 0x08,
    InvalidBlock = 0x09,
    BadEnvironment = 0x0A,
    BadFormat = 0x0B,
    InvalidAccess = 0x0C,
    InvalidData = 0x0D,
    InvalidDrive = 0x0F,
    CurrentDirectory = 0x10,
    NotSameDevice = 0x11,
    NoMoreFiles = 0x12,
    WriteProtect = 0x13,
    NotReady = 0x15,
    ReadFault = 0x1E,
    GeneralFailure = 0x1F,
    SharingViolation = 0x20,
    FileExists = 0x50,
};

// Marks success (CF clear) or failure (CF set, AX = code) in the caller's registers.
inline void succeed(Regs& r) { r.setCf(false); }
inline void fail(Regs& r, Error e) {
    r.setCf(true);
    r.a = uint16_t(e);
}

// Where an error happened, for function 59h (locus codes).
enum class ErrorLocus : uint8_t { Unknown = 1, Block = 2, Network = 3, Serial = 4, Memory = 5 };

// Records the extended error function 59h reports for the last failing call.
void setExtendedError(Machine& m, Error e, ErrorLocus locus = ErrorLocus::Unknown);
// fail(r, e) that also records the error for function 59h; what DOS functions use.
inline void fail(Machine& m, Regs& r, Error e, ErrorLocus locus = ErrorLocus::Unknown) {
    setExtendedError(m, e, locus);
    fail(r, e);
}

// The INT 21h dispatcher, a machine component. Each function is registered by number;
// an unregistered number answers as DOS does for a function it does not have: AL = 0 and
// nothing else changed (flags included). Unknown subfunctions are the function's own
// business (usually CF set with error 1).
class Kernel {
public:
    using Function = std::function<void(Machine&, Regs&)>;
    void setFunction(uint8_t ah, Function f) { table_[ah] = std::move(f); }
    bool hasFunction(uint8_t ah) const { return bool(table_[ah]); }
    void dispatch(Machine& m, Regs& r) const;

private:
    std::array<Function, 256> table_{};
};

}  // namespace pc::dos
