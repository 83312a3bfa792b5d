// Host executables opened for writing through DOS. The system refuses to write a program
// that is running, and a write cut short would leave a broken program; so such a file is
// served as a private copy in its own directory, which replaces the file in one rename when
// the last handle is closed (keeping its mode and owner). The copy has no name until then:
// when the PC or its process dies first, it is gone and the file is as it was.
#pragma once
#include <string>

#include "pc/dos/dos_result.h"
#include "pc/dos/file_table.h"

namespace pc::dos {

// Whether writes to this host file go through a private copy (a regular file with an
// execute bit).
bool servedAsPrivateCopy(const std::string& hostPath);
// A descriptor of a copy of `hostPath` in the same directory, open for reading and writing,
// or the DOS error (AccessDenied when the directory may not be written).
Result<int> openPrivateCopy(const std::string& hostPath);
// The last handle of a private copy closes: when it was written, the copy (with the date and
// time DOS set on it) replaces the file; otherwise it is dropped. Closes the descriptor.
void closePrivateCopy(OpenFile& f);

}  // namespace pc::dos
