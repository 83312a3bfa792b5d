// The state of DOS's file system layer, a machine component: drives, open files, attribute
// records, searches in progress and the console's pending input.
#pragma once
#include <string>
#include <string_view>

#include "pc/dos/drives.h"
#include "pc/dos/file_attributes.h"
#include "pc/dos/file_table.h"
#include "pc/dos/find_state.h"
#include "pc/dos/path_resolver.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::dos {

struct DosFiles {
    DosFiles(const Settings& s, const std::string& hostCwd) : drives(s.drives, hostCwd, aliases) {}
    AliasMemory aliases;  // before the drives, whose current directories use it
    Drives drives;
    FileTable files;
    AttributeStore attributes;
    Searches searches;
    std::string consolePending;  // rest of a console line already typed
};

DosFiles& dosFiles(Machine& m);

// Resolves `path` for a DOS call. A diskette drive whose directory is missing is not ready:
// the critical-error handler decides (retry, or fail the call with error 15h).
Resolution resolveForCall(Machine& m, std::string_view path, bool write);
// The same readiness rule for functions that name only a drive (0 = A:).
Error driveReady(Machine& m, int drive, bool write);

}  // namespace pc::dos
