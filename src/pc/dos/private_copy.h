// Host executables opened for writing through DOS. The system refuses to write a program
// that is running, and a write cut short would leave a broken program; so such a file is
// served as a private copy in its own directory, which replaces the file in one rename when
// the last handle is closed (keeping its mode and owner). The copy has no name until then:
// when the PC or its process dies first, it is gone and the file is as it was. A name that is
// a symbolic link stays one: the file it leads to is the one copied and replaced. The copy
// replaces the file only while the file is still what was copied (the same host file, size,
// modification and change times); otherwise another writer was there in between and the
// close fails, leaving that writer's file in place.
#pragma once
#include <string>

#include "pc/dos/dos_result.h"
#include "pc/dos/file_table.h"

namespace pc::dos {

// Whether writes to this host file go through a private copy (a regular file with an
// execute bit).
bool servedAsPrivateCopy(const std::string& hostPath);
// Opens a copy of `hostPath` (its links resolved) in that file's directory for reading and
// writing, filling the descriptor, target and identity of `f` and marking it a private copy;
// or the DOS error (AccessDenied when the directory may not be written).
Error openPrivateCopy(const std::string& hostPath, OpenFile& f);
// The last handle of a private copy closes: when it was written, the copy (with the date and
// time DOS set on it) replaces the file; otherwise it is dropped. Closes the descriptor.
// SharingViolation when the file changed since the copy was taken (the copy is dropped and
// the file left as the other writer made it), AccessDenied when the rename failed.
Error closePrivateCopy(OpenFile& f);

}  // namespace pc::dos
