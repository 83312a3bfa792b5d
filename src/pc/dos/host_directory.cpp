/*
 * Turns a host directory into the list of entries DOS sees and finds names in it. readDosDirectory
 * opens the directory beneath the drive's root, sorts out what each entry is, and then gives out
 * DOS names in order of claim: real 8.3 names, remembered aliases, new aliases. AliasMemory
 * carries the aliases from one reading to the next, so callers must pass the same object for names
 * to stay stable. findDosEntry then searches such a list.
 */
#include "pc/dos/host_directory.h"

#include "pc/dos/beneath.h"
#include "pc/dos/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_set>

namespace pc::dos {

// The character after the prefix must be a slash: with root /srv/dos, /srv/dos/a is inside but
// /srv/dosx is not. Root "/" is answered first, as its own slash is already part of the prefix.
bool insideRoot(const std::string& realPath, const std::string& realRoot) {
    if (realRoot == "/") return true;
    if (realPath.compare(0, realRoot.size(), realRoot) != 0) return false;
    return realPath.size() == realRoot.size() || realPath[realRoot.size()] == '/';
}

std::string joinHost(const std::string& dir, std::string_view name) {
    std::string p = dir;
    if (p.empty() || p.back() != '/') p.push_back('/');
    p.append(name);
    return p;
}

namespace {
EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    return EntryKind::Refused;
}
}  // namespace

// A link is judged by its fully resolved path, so a chain of links that leaves the root at its end
// is Refused even if its first step stays inside.
EntryKind classify(const std::string& hostPath, const std::string& realRoot) {
    struct stat st;
    if (lstat(hostPath.c_str(), &st) != 0) return EntryKind::Missing;
    if (!S_ISLNK(st.st_mode)) return kindOfMode(st.st_mode);
    char buf[PATH_MAX];
    if (!realpath(hostPath.c_str(), buf)) return EntryKind::Missing;  // dangling
    if (!insideRoot(buf, realRoot)) return EntryKind::Refused;
    if (stat(buf, &st) != 0) return EntryKind::Missing;
    return kindOfMode(st.st_mode);
}

const AliasMemory::Names* AliasMemory::of(const std::string& dir) const {
    auto it = dirs_.find(dir);
    return it == dirs_.end() ? nullptr : &it->second;
}

void AliasMemory::remember(const std::string& dir, const std::string& host, const std::string& alias) {
    dirs_[dir][host] = alias;
}

std::optional<std::vector<DosEntry>> readDosDirectory(const std::string& hostDir, const std::string& realRoot,
                                                      AliasMemory& aliases) {
    int fd = openBeneath(realRoot, hostDir, O_RDONLY | O_DIRECTORY);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fd >= 0 ? fdopendir(fd) : nullptr, closedir);
    if (!dir) {
        // fdopendir takes over the descriptor only when it succeeds; after a failure it must be
        // closed here.
        if (fd >= 0) close(fd);
        return std::nullopt;
    }
    std::vector<DosEntry> entries;
    while (dirent* d = readdir(dir.get())) {
        std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind;
        // The type readdir gives saves a stat for plain entries; only links and file systems that
        // report no type need classify.
        if (d->d_type == DT_REG) kind = EntryKind::File;
        else if (d->d_type == DT_DIR) kind = EntryKind::Directory;
        else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) kind = classify(joinHost(hostDir, name), realRoot);
        else kind = EntryKind::Refused;
        if (kind == EntryKind::Missing) continue;
        DosEntry e;
        e.host = std::string(name);
        e.directory = kind == EntryKind::Directory;
        e.refused = kind == EntryKind::Refused;
        entries.push_back(std::move(e));
    }
    // Sorting makes the outcome independent of readdir's order: of "README" and "readme", the
    // first keeps the name and the second needs an alias. It must come before needAlias, which
    // points into the vector.
    std::sort(entries.begin(), entries.end(), [](const DosEntry& a, const DosEntry& b) { return a.host < b.host; });

    std::unordered_set<std::string> taken;
    std::vector<DosEntry*> needAlias;
    for (DosEntry& e : entries) {
        auto shortName = shortNameOf(e.host);
        if (shortName && taken.insert(*shortName).second) e.dos = *shortName;
        else needAlias.push_back(&e);
    }
    // Aliases given before stay reserved, also for names that are gone.
    std::unordered_set<std::string> reserved;
    // A remembered alias that is now some entry's real 8.3 name is not reserved; its former owner
    // gets a new one below.
    if (const AliasMemory::Names* known = aliases.of(hostDir))
        for (const auto& [host, alias] : *known)
            if (!taken.count(alias)) reserved.insert(alias);
    std::vector<DosEntry*> fresh;
    for (DosEntry* e : needAlias) {
        const AliasMemory::Names* known = aliases.of(hostDir);
        auto it = known ? known->find(e->host) : AliasMemory::Names::const_iterator();
        if (known && it != known->end() && reserved.count(it->second)) {
            e->dos = it->second;
            taken.insert(e->dos);
        } else {
            fresh.push_back(e);
        }
    }
    // Aliases of vanished names now count as taken too, so a new entry cannot inherit one a
    // program may still hold.
    taken.insert(reserved.begin(), reserved.end());
    for (DosEntry* e : fresh) {
        AliasStem stem = aliasStemOf(e->host);
        // With ~1 and ~2 taken for a stem, the entry gets ~3, which is remembered for the next
        // reading.
        for (unsigned n = 1;; ++n) {
            std::string alias = aliasName(stem, n);
            if (taken.insert(alias).second) {
                e->dos = alias;
                aliases.remember(hostDir, e->host, alias);
                break;
            }
        }
    }
    for (DosEntry& e : entries) e.fcb = *patternOf(e.dos);
    return entries;
}

// All DOS names are tried before any host name, so an alias cannot be hidden by another entry's
// host name. The result points into `entries` and is valid only as long as that vector is
// unchanged.
const DosEntry* findDosEntry(const std::vector<DosEntry>& entries, std::string_view component) {
    std::string upper = upperAscii(component);
    for (const DosEntry& e : entries)
        if (e.dos == upper) return &e;
    std::string hostUpper = upperAscii(hostFormOf(component));
    for (const DosEntry& e : entries)
        if (upperAscii(e.host) == hostUpper) return &e;
    return nullptr;
}

}  // namespace pc::dos
