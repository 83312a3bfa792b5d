/*
 * Routes each INT 21h call to the handler stored under its AH value and keeps the details of the
 * latest recorded failure in the DOS data area. Handlers report errors through fail, which calls
 * setExtendedError before loading the registers, so function 59h can later describe them.
 */
#include "pc/dos/kernel.h"

#include "pc/dos/dos_data.h"

namespace pc::dos {

namespace {
struct ErrorKind {
    uint8_t errorClass;
    uint8_t action;
};

// Class and suggested action function 59h gives for an error code.
ErrorKind kindOf(Error e) {
    switch (e) {
    case Error::FileNotFound:
    case Error::PathNotFound:
    case Error::InvalidDrive:
    case Error::NoMoreFiles: return {0x08, 0x03};
    case Error::TooManyOpenFiles:
    case Error::InsufficientMemory: return {0x01, 0x04};
    case Error::AccessDenied:
    case Error::CurrentDirectory: return {0x03, 0x03};
    case Error::ArenaTrashed: return {0x07, 0x05};
    case Error::BadFormat:
    case Error::InvalidData: return {0x09, 0x03};
    case Error::NotSameDevice: return {0x0D, 0x03};
    case Error::WriteProtect: return {0x0B, 0x07};
    case Error::NotReady: return {0x05, 0x07};
    case Error::SharingViolation: return {0x0A, 0x02};
    case Error::FileExists: return {0x0C, 0x03};
    case Error::ReadFault: return {0x0B, 0x04};
    case Error::InvalidFunction:
    case Error::InvalidHandle:
    case Error::InvalidBlock:
    case Error::BadEnvironment:
    case Error::InvalidAccess: return {0x07, 0x04};
    // None and GeneralFailure end up here, as does any code added to Error without a case of its
    // own.
    default: return {0x0D, 0x04};
    }
}
}  // namespace

void setExtendedError(Machine& m, Error e, ErrorLocus locus) {
    SwappableData& sda = dosData(m).sda;
    ErrorKind k = kindOf(e);
    // All four fields are overwritten together, so they describe the same error. Nothing here
    // clears them when a later call succeeds.
    sda.extendedError = uint16_t(e);
    sda.errorClass = k.errorClass;
    sda.errorAction = k.action;
    sda.errorLocus = uint8_t(locus);
}

void Kernel::dispatch(Machine& m, Regs& r) const {
    // An empty std::function throws when called, so the slot is tested first.
    if (!table_[r.ah()]) {
        r.a.setL(0);
        return;
    }
    Function f = table_[r.ah()];  // a call may replace its own table entry (EXEC runs programs)
    f(m, r);
}

}  // namespace pc::dos
