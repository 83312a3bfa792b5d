// DOS drives over host directories: the drive table, the current drive and each drive's
// current directory (kept as host names below the drive's root, with its DOS form).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "pc/dos/host_directory.h"
#include "pc/settings.h"

namespace pc::dos {

struct Drive {
    std::string root;                 // host directory as configured
    int diskClass = -1;               // 0-4 diskette kinds, -1 fixed
    std::vector<std::string> cwd;     // current directory: host names below the root
    std::vector<std::string> cwdDos;  // the same as DOS names

    bool diskette() const { return diskClass >= 0; }
    // The root's real path; empty while it is missing or not a directory.
    std::string realRoot() const;
};

class Drives {
public:
    static constexpr int kCount = 26;
    // The current drive is the one whose root holds `hostCwd` most closely (its current
    // directory becomes hostCwd), else C: or the first drive mapped.
    Drives(const std::array<DriveMapping, kCount>& mappings, const std::string& hostCwd, AliasMemory& aliases);

    Drive* get(int n);  // nullptr for a drive that is not mapped
    const Drive* get(int n) const;
    int current() const { return current_; }
    void select(int n);   // an unmapped drive leaves the current one
    int letters() const;  // drive letters DOS reports (function 0Eh): at least 5

private:
    std::array<Drive, kCount> drives_;
    std::array<bool, kCount> mapped_{};
    int current_ = 2;
};

// DOS names of the host path `parts` below `realRoot`, each as its directory lists it (a part
// that is no longer there keeps its upper-cased host name).
std::vector<std::string> dosNamesOf(const std::string& realRoot, const std::vector<std::string>& parts,
                                    AliasMemory& aliases);
std::string joinParts(const std::string& realRoot, const std::vector<std::string>& parts);

}  // namespace pc::dos
