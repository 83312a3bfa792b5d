// DOS's files, directories, drives and devices over host directories: the INT 21h file
// functions, and what the loader, EXEC and `vpc dir` need from them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_time.h"
#include "pc/dos/kernel.h"
#include "pc/dos/process.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::dos {

// Registers the file functions in the INT 21h table and the kernel's process hooks (handles,
// EXEC's path lookup, host PATH translation). Drives come from `s.drives`; the current drive
// and directory from the host's working directory. Called from pc::boot after dos::install.
void installFileSystem(Machine& m, const Settings& s);

struct HostFile {
    Error error = Error::None;  // FileNotFound, PathNotFound, AccessDenied, NotReady ...
    std::string hostPath;
    std::string dosPath;  // canonical: "C:\DIR\NAME.EXE"
};
// Resolves the DOS name of an existing file, as EXEC needs it (NAME.EXE rule included).
HostFile resolveExistingFile(Machine& m, std::string_view dosPath);
// The same, with the file opened for EXEC to read (a regular file, beneath its drive's root).
FileLookup openProgramFile(Machine& m, std::string_view dosPath);
// The DOS form of an absolute host path inside a mapped drive, taken as written (symlinks are
// not followed; parts that exist get their listed DOS names); nullopt outside every drive.
std::optional<std::string> dosPathOfHost(Machine& m, const std::string& hostPath);

// Handles of a process, for the loader. The first process gets CON as handles 0-2, AUX as 3
// and PRN as 4; a child inherits every handle not opened with the no-inherit bit.
void openStandardHandles(Machine& m, Segment psp);
void inheritHandles(Machine& m, Segment parent, Segment child);
void closeAllHandles(Machine& m, Segment psp);

// A directory as DOS lists it, for `vpc dir`.
struct ListedEntry {
    std::string name;      // 8.3 name or alias, upper case; "." and ".." in subdirectories
    std::string hostName;  // the host entry it stands for
    uint8_t attributes = 0;
    uint32_t size = 0;
    DosStamp stamp;
};
struct DirectoryListing {
    Error error = Error::None;
    std::string directory;  // "C:\DIR"
    std::string pattern;    // "*.*" or the pattern given
    std::string volume;
    std::vector<ListedEntry> entries;
};
// `dosPath`: a directory (listed whole), a pattern with wildcards, a file, or "" for the
// current directory. Hidden and system entries are listed too.
DirectoryListing listDirectory(Machine& m, std::string_view dosPath);

}  // namespace pc::dos
