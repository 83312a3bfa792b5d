/*
 * Keeps the table of drives and places the host's working directory on one of them. The
 * constructor records the mappings, picks a default drive, then looks for the fixed drive whose
 * root lies closest above the host directory. That drive's current directory is stored twice, as
 * host names and as the DOS names that dosNamesOf finds by walking down one directory at a time.
 * Roots are resolved afresh on each request, so a directory that appears or vanishes is noticed.
 */
#include "pc/dos/drives.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "pc/dos/host_names.h"

namespace pc::dos {

std::string Drive::realRoot() const {
    char buf[PATH_MAX];
    // An unset root, a failed lookup and a path that is no directory all give the same empty
    // answer, which callers test for.
    if (root.empty() || !realpath(root.c_str(), buf)) return {};
    struct stat st;
    if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return buf;
}

std::string joinParts(const std::string& realRoot, const std::vector<std::string>& parts) {
    std::string p = realRoot;
    for (const std::string& part : parts) p = joinHost(p, part);
    return p;
}

namespace {
// A host name that fits 8.3 is its own DOS name unless another entry of the directory equals
// it ignoring case; only then is the whole listing (every entry looked at) needed to tell.
bool ownShortName(const std::string& dir, const std::string& part) {
    if (!shortNameOf(part)) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
    if (!d) return false;
    std::string upper = upperAscii(part);
    while (dirent* e = readdir(d.get())) {
        std::string_view name = e->d_name;
        // Another entry differing only in case, such as "Readme.txt" beside "README.TXT", makes
        // the DOS name ambiguous, so the caller must consult the full listing.
        if (name.size() == part.size() && name != part && upperAscii(name) == upper) return false;
    }
    return true;
}
}  // namespace

std::vector<std::string> dosNamesOf(const std::string& realRoot, const std::vector<std::string>& parts,
                                    AliasMemory& aliases) {
    std::vector<std::string> names;
    std::string dir = realRoot;
    for (const std::string& part : parts) {
        // This name stands if the directory cannot be read or no longer lists the part.
        std::string name = upperAscii(dosFormOrUnderscores(part));
        if (ownShortName(dir, part)) {
            names.push_back(*shortNameOf(part));
            dir = joinHost(dir, part);
            continue;
        }
        if (auto entries = readDosDirectory(dir, realRoot, aliases))
            for (const DosEntry& e : *entries)
                if (e.host == part) name = e.dos;
        names.push_back(name);
        // The walk goes down by host name; the DOS name is only the result.
        dir = joinHost(dir, part);
    }
    return names;
}

namespace {
// Host names of `path` below `root` when it lies there (both real paths).
bool relativeParts(const std::string& path, const std::string& root, std::vector<std::string>& parts) {
    if (!insideRoot(path, root)) return false;
    parts.clear();
    // Starts just past the separator: 6 for the root "/home", but 1 for "/", which already ends in
    // its slash. A path equal to the root leaves the list empty.
    size_t i = root == "/" ? 1 : root.size() + 1;
    while (i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        if (slash > i) parts.push_back(path.substr(i, slash - i));
        i = slash + 1;
    }
    return true;
}
}  // namespace

Drives::Drives(const std::array<DriveMapping, kCount>& mappings, const std::string& hostCwd, AliasMemory& aliases) {
    int first = -1;
    for (int d = 0; d < kCount; ++d) {
        const DriveMapping& map = mappings[size_t(d)];
        if (map.hostDir.empty()) continue;
        drives_[size_t(d)].root = map.hostDir;
        drives_[size_t(d)].diskClass = map.diskClass;
        mapped_[size_t(d)] = true;
        if (first < 0) first = d;
    }
    // The default is C: if it is mapped or nothing is, otherwise the lowest mapped letter. It
    // stays in force if no fixed drive holds the host directory.
    current_ = mapped_[2] ? 2 : (first < 0 ? 2 : first);

    char buf[PATH_MAX];
    if (hostCwd.empty() || !realpath(hostCwd.c_str(), buf)) return;
    std::string cwd = buf;
    size_t best = 0;
    for (int d = 0; d < kCount; ++d) {
        if (!mapped_[size_t(d)] || drives_[size_t(d)].diskette()) continue;
        std::string root = drives_[size_t(d)].realRoot();
        std::vector<std::string> parts;
        // The longest root wins: for "/home/me/src", a root "/home" scores 6 and "/home/me" scores
        // 9, leaving "src" as the current directory. Of equal roots the lower letter stays. A
        // drive outdone later keeps the directory it was given, but is not current.
        if (root.empty() || !relativeParts(cwd, root, parts) || root.size() + 1 <= best) continue;
        best = root.size() + 1;
        current_ = d;
        drives_[size_t(d)].cwd = parts;
        drives_[size_t(d)].cwdDos = dosNamesOf(root, parts, aliases);
    }
}

Drive* Drives::get(int n) { return n >= 0 && n < kCount && mapped_[size_t(n)] ? &drives_[size_t(n)] : nullptr; }
const Drive* Drives::get(int n) const {
    return n >= 0 && n < kCount && mapped_[size_t(n)] ? &drives_[size_t(n)] : nullptr;
}

void Drives::select(int n) {
    if (get(n)) current_ = n;
}

int Drives::letters() const {
    int last = 0;
    for (int d = 0; d < kCount; ++d)
        if (mapped_[size_t(d)]) last = d + 1;
    // Counts up to the highest mapped letter, gaps included: with only C: and H: mapped the answer
    // is 8.
    return last < 5 ? 5 : last;
}

}  // namespace pc::dos
