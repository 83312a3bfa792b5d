// Host errno values as the DOS error a program sees.
#pragma once
#include <cerrno>

#include "pc/dos/kernel.h"

namespace pc::dos {

inline Error dosErrorOf(int err, Error missing = Error::FileNotFound) {
    switch (err) {
    case ENOENT: return missing;
    case ENOTDIR: return Error::PathNotFound;
    case EMFILE:
    case ENFILE: return Error::TooManyOpenFiles;
    case EXDEV: return Error::NotSameDevice;
    default: return Error::AccessDenied;  // EEXIST, ENOTEMPTY, EACCES, EPERM, EROFS, ETXTBSY, ENOSPC ...
    }
}

}  // namespace pc::dos
