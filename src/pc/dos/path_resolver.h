// DOS path -> host path: drive letter, current directory, '.' and '..' (clamped at the
// drive's root), case-insensitive lookup with 8.3 aliases, device names and the NAME.EXE rule.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_names.h"
#include "pc/dos/drives.h"
#include "pc/dos/host_directory.h"
#include "pc/dos/kernel.h"

namespace pc::dos {

struct ResolvedPath {
    int drive = 0;
    std::string realRoot;
    std::vector<std::string> parts;  // host names of the directories above the final name
    std::string final;               // the final component as the program gave it
    // When `final` names no existing entry: lower-case name a new entry gets. Else its host name.
    std::string name;
    std::string dosName;  // upper-case DOS name of the final entry
    EntryKind kind = EntryKind::Missing;
    std::optional<DeviceId> device;  // the final component names a character device
    bool directoryItself = false;    // no final name: the root, ".", "..", a trailing '\'
    bool wildcards = false;          // `final` holds '?' or '*' (it was not looked up)
    bool validName = true;           // `final` holds only characters DOS accepts

    std::string directory() const { return joinParts(realRoot, parts); }
    std::string host() const { return directoryItself ? directory() : joinHost(directory(), name); }
    std::vector<std::string> hostParts() const;  // parts plus the final name
};

struct Resolution {
    Error error = Error::None;  // PathNotFound (also for an unmapped drive) or NotReady
    ResolvedPath path;
};

Resolution resolvePath(const Drives& drives, AliasMemory& aliases, std::string_view dosPath, bool emsPresent);

// "C:\DIR\NAME.EXT" for a resolved path, each part as its directory lists it.
std::string canonicalDosPath(const ResolvedPath& p, AliasMemory& aliases);

}  // namespace pc::dos
