// A directory as DOS sees it, for `vpc dir`.
#include <sys/stat.h>

#include <algorithm>

#include "pc/dos/dos_files.h"
#include "pc/dos/file_system.h"
#include "pc/dos/find_ops.h"
#include "pc/drivers/ems.h"

namespace pc::dos {

namespace {
// If the host entry cannot be examined, the result carries the names alone and the other fields
// keep their defaults, so the entry still appears in the listing.
ListedEntry entryOf(AttributeStore& store, const std::string& name, const std::string& hostName,
                    const std::string& hostPath) {
    ListedEntry e;
    e.name = name;
    e.hostName = hostName;
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return e;
    e.attributes = store.get(hostPath, st);
    // Files of 4 GB and more show as FFFFFFFFh instead of wrapping to a small number. Directories
    // keep the default size.
    if (!S_ISDIR(st.st_mode)) e.size = uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    e.stamp = stampOf(st.st_mtime);
    return e;
}
}  // namespace

DirectoryListing listDirectory(Machine& m, std::string_view dosPath) {
    DirectoryListing out;
    DosFiles& fs = dosFiles(m);
    Resolution res =
        resolvePath(fs.drives, fs.aliases, dosPath.empty() ? std::string_view(".") : dosPath, drivers::emsPresent(m));
    ResolvedPath p = res.path;
    if (res.error != Error::None) {
        out.error = res.error;
        return out;
    }
    // A wildcard path is exempt from both name tests because its last part is a pattern, not an
    // entry that has to exist.
    if (p.device || (!p.wildcards && !p.directoryItself && p.kind == EntryKind::Missing) ||
        (!p.wildcards && !p.validName && !p.directoryItself)) {
        out.error = p.device ? Error::AccessDenied : Error::FileNotFound;
        return out;
    }
    if (p.kind == EntryKind::Refused) {
        out.error = Error::AccessDenied;
        return out;
    }
    FcbName pattern;
    pattern.fill('?');
    std::string single;  // host name of the one file named
    if (p.wildcards) {
        auto fcb = patternOf(p.final);
        if (!fcb) {
            out.error = Error::FileNotFound;
            return out;
        }
        pattern = *fcb;
        out.pattern = upperAscii(p.final);
    } else if (!p.directoryItself && p.kind == EntryKind::Directory) {
        // Naming a directory lists what is in it: the name moves onto the parent parts, so
        // p.directory() below yields that directory. The all-'?' pattern then stays in force.
        p.parts.push_back(p.name);
        p.directoryItself = true;
    } else if (!p.directoryItself) {
        single = p.name;
        out.pattern = p.dosName.empty() ? upperAscii(p.name) : p.dosName;
    }
    if (out.pattern.empty()) out.pattern = "*.*";

    std::string dir = p.directory();
    auto entries = readDosDirectory(dir, p.realRoot, fs.aliases);
    if (!entries) {
        out.error = Error::PathNotFound;
        return out;
    }
    ResolvedPath dirPath = p;
    dirPath.directoryItself = true;
    out.directory = canonicalDosPath(dirPath, fs.aliases);
    out.volume = volumeLabelOf(fs.drives.get(p.drive)->root);
    // The root has no dot entries, and a request for one file does not want them.
    if (!p.parts.empty() && single.empty()) {
        for (size_t dots = 1; dots <= 2; ++dots) {
            FcbName fcb;
            fcb.fill(' ');
            std::fill_n(fcb.begin(), dots, '.');
            if (!fcbMatches(pattern, fcb)) continue;
            std::string name(dots, '.');
            // The host's own "." and ".." supply the time stamps. The attributes are then
            // overwritten, so both show as plain directories whatever entryOf found.
            ListedEntry e = entryOf(fs.attributes, name, name, dots == 1 ? dir : joinHost(dir, ".."));
            e.attributes = 0x10;
            out.entries.push_back(e);
        }
    }
    for (const DosEntry& e : *entries) {
        // A single file is matched by its exact host name, not by pattern, so at most the entry
        // that the path resolved to is listed. Refused entries are skipped in either case.
        if (e.refused || (!single.empty() ? e.host != single : !fcbMatches(pattern, e.fcb))) continue;
        ListedEntry listed = entryOf(fs.attributes, e.dos, e.host, joinHost(dir, e.host));
        if (!single.empty() && !p.dosName.empty()) listed.name = p.dosName;  // NAME.EXE rule
        out.entries.push_back(listed);
    }
    return out;
}

}  // namespace pc::dos
