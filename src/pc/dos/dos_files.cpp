/*
 * Ties the shared file system state to calls that name a path or just a drive. Both entry points
 * loop: while the drive is not ready, each round puts the question to the critical-error handler,
 * and a Retry answer examines the host again. Any other answer ends the call with the handler's
 * failure code.
 */
#include "pc/dos/dos_files.h"

#include "pc/dos/critical.h"
#include "pc/dos/dos_result.h"
#include "pc/drivers/ems.h"

namespace pc::dos {

namespace {
constexpr uint8_t kNotReady = 0x02;

// Asks the critical-error handler about a drive that is not ready: true to retry.
bool retryNotReady(Machine& m, int drive, bool write) {
    CriticalError e;
    e.drive = uint8_t(drive);
    e.code = kNotReady;
    e.write = write;
    e.area = 3;             // data area
    e.allowIgnore = false;  // nothing to pretend: the call needs the directory
    return criticalError(m, e) == CriticalAnswer::Retry;
}
}  // namespace

DosFiles& dosFiles(Machine& m) { return m.component<DosFiles>(); }

Resolution resolveForCall(Machine& m, std::string_view path, bool write) {
    DosFiles& fs = dosFiles(m);
    for (;;) {
        Resolution r = resolvePath(fs.drives, fs.aliases, path, drivers::emsPresent(m));
        if (r.error != Error::NotReady) return r;
        int drive = fs.drives.current();
        // A drive prefix gives the number: for "B:", 'B' | 0x20 is 'b', and less 'a' that is 1.
        // Without a prefix the current drive is meant.
        if (path.size() >= 2 && path[1] == ':') drive = (path[0] | 0x20) - 'a';
        if (!retryNotReady(m, drive, write)) {
            r.error = criticalFailure(kNotReady);
            return r;
        }
    }
}

Error driveReady(Machine& m, int drive, bool write) {
    DosFiles& fs = dosFiles(m);
    for (;;) {
        const Drive* d = fs.drives.get(drive);
        if (!d) return Error::InvalidDrive;
        if (!d->realRoot().empty()) return Error::None;
        // Only a diskette can be waited for; a fixed drive without its directory fails at once,
        // with no question asked.
        if (!d->diskette()) return Error::InvalidDrive;
        if (!retryNotReady(m, drive, write)) return criticalFailure(kNotReady);
    }
}

}  // namespace pc::dos
