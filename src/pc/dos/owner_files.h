// Owner files: an extension of this PC's DOS for files that hold a user's own data (swap
// files of a resident program). Asked for with bit 15 of the attribute word of functions 3Ch,
// 5Bh and 43h/01h, bit 3 (reserved in DOS) of the open mode of function 3Dh, or bit 15 of CX
// in function 56h:
// - a file created (or truncated) that way is owner-only on the host (0600 whatever the umask);
// - a symbolic link at the final name is never followed: the call fails with error 3 (path
//   not found) and the link and what it leads to stay untouched. Create new (5Bh), owner file
//   or not, fails with error 50h (file exists) for a name a link takes, even one that leads
//   nowhere: the name is not free;
// - a file that is not the user's own (another owner, more than one name, or, when opened
//   rather than created, a mode that lets anyone else in) is neither opened nor truncated:
//   error 5 (access denied);
// - a rename (56h) moves the file over an existing owner file of the user's in one step, so
//   the new name is never missing in between.
// With bit 14 of the attribute word as well (3Ch and 5Bh), the file created is a copy's home:
// it takes the host permission bits of the file open as handle BX instead of 0600 (a backup
// shared as widely as its original, and no wider); a group's bits are kept only when the new
// file can be given that file's group.
// A directory to keep owner files in is checked and held for one machine at a time with
// holdDirectory, a service the resident kernel calls directly.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace pc::dos::ownerfile {

constexpr uint16_t kAttributeBit = 0x8000;
constexpr uint16_t kModeOfHandleBit = 0x4000;
constexpr uint8_t kOpenModeBit = 0x08;
constexpr unsigned kHostMode = 0600;

// The final component of `hostPath` is a symbolic link (not followed).
bool isLink(const std::string& hostPath);

// The file `st` describes is the user's own: owned by this process's user, with one name,
// and, with `privateMode`, neither readable nor writable by anyone else.
bool ours(const struct stat& st, bool privateMode);

// Why the directory of a DOS path cannot keep this machine's owner files.
enum class Refusal : uint8_t {
    None,
    Unreachable,       // the path does not lead to a directory of a drive
    SharedDirectory,   // its group or others may write it (sticky or not)
    ForeignDirectory,  // it belongs to another user (not the superuser)
    ForeignFile,       // a link or a file not the user's own stands at the name
    InUse,             // another machine holds it
};

// Checks the directory of DOS path `path` (and what stands at its name) and holds it for this
// machine: an exclusive lock on the host directory, kept until releaseDirectory or until the
// machine or its process ends (a lock whose process is gone is free again). Holding a
// directory this machine holds already succeeds.
Refusal holdDirectory(Machine& m, std::string_view path);
// Gives up the hold on the directory of `path`, if this machine has it.
void releaseDirectory(Machine& m, std::string_view path);

}  // namespace pc::dos::ownerfile
