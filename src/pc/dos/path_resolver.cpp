/*
 * Turns a DOS path into a host path by walking its components down from the drive's root or
 * current directory. resolvePath settles the drive and the directories on the way, each of which
 * must exist, and passes the last component to resolveFinal. A missing final name is no error: the
 * result has kind Missing and carries the name a new entry would get. The walk grows
 * ResolvedPath::parts, and each lookup searches the directory those parts spell so far, so
 * components must be handled in order. canonicalDosPath goes the opposite way, from a resolved
 * path to its DOS spelling.
 */
#include "pc/dos/path_resolver.h"

#include <sys/stat.h>

#include <cstring>

#include "pc/dos/host_names.h"

namespace pc::dos {

namespace {
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Ok: a DOS name. LongOnly: characters DOS refuses in a new name (a space, "+,;=[]") but that
// may spell an existing host entry's long name, which it then opens (and so saves).
enum class NameCheck { Ok, LongOnly, Wild, Bad };
// Bad ends the scan at once, and Wild outranks LongOnly: "A *" is Wild. Dots are not counted, so
// "A.B.C" is Ok here.
NameCheck checkName(std::string_view c) {
    bool wild = false, longOnly = false;
    for (char ch : c) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (u == '?' || u == '*') wild = true;
        else if (u == '.' || isDosNameChar(u)) continue;
        else if (u == ' ' || std::strchr("+,;=[]", u)) longOnly = true;
        else return NameCheck::Bad;
    }
    return wild ? NameCheck::Wild : longOnly ? NameCheck::LongOnly : NameCheck::Ok;
}

// "NOTES." names NOTES.
std::string normalized(std::string_view c) {
    // Only a sole trailing dot goes: "A.B." and "." stay as they are.
    if (c.size() > 1 && c.back() == '.' && c.find('.') == c.size() - 1) c.remove_suffix(1);
    return std::string(c);
}

struct Found {
    std::string host;
    std::string dos;  // empty when found by its exact host name (worked out when needed)
    EntryKind kind;
};

// Exact host name first, then the DOS name or a host name equal ignoring case, then the name
// cut to 8.3 as DOS would cut it.
std::optional<Found> lookup(const std::string& dir, const std::string& key, const std::string& realRoot,
                            AliasMemory& aliases) {
    // An exact match needs no directory listing. Its DOS name stays empty, and canonicalDosPath
    // then takes the one dosNamesOf supplies.
    std::string exact = hostFormOf(key);
    EntryKind kind = classify(joinHost(dir, exact), realRoot);
    if (kind != EntryKind::Missing) return Found{exact, "", kind};
    auto entries = readDosDirectory(dir, realRoot, aliases);
    if (!entries) return std::nullopt;
    const DosEntry* e = findDosEntry(*entries, key);
    // The second search runs only if cutting changed the name; otherwise it would repeat the one
    // that just failed.
    if (!e)
        if (auto fcb = patternOf(key); fcb && nameOf(*fcb) != upperAscii(key)) e = findDosEntry(*entries, nameOf(*fcb));
    if (!e) return std::nullopt;
    // Refused is tested first, so a refused directory is not reported as one that can be entered.
    EntryKind found = e->refused ? EntryKind::Refused : e->directory ? EntryKind::Directory : EntryKind::File;
    return Found{e->host, e->dos, found};
}

bool executable(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// NAME.EXE that matches nothing names an executable host file NAME without extension.
std::optional<Found> lookupProgram(const std::string& dir, const std::string& key, const std::string& realRoot,
                                   AliasMemory& aliases) {
    std::string upper = upperAscii(key);
    // The length test turns away a bare ".EXE", which would leave an empty name to look up.
    if (upper.size() <= 4 || upper.compare(upper.size() - 4, 4, ".EXE") != 0) return std::nullopt;
    auto f = lookup(dir, key.substr(0, key.size() - 4), realRoot, aliases);
    if (!f || f->kind != EntryKind::File || !executable(joinHost(dir, f->host))) return std::nullopt;
    // The program keeps seeing the name it asked for: for "prog.exe" the host name may be "prog"
    // while the DOS name is "PROG.EXE".
    f->dos = upper;
    return f;
}

void resolveFinal(ResolvedPath& p, std::string_view last, bool emsPresent, AliasMemory& aliases) {
    p.final = std::string(last);
    // Devices come before any lookup, so a host file of the same name is not reached. The kind
    // stays Missing and the host name empty; callers must look at the device field first.
    if ((p.device = deviceNamed(last, emsPresent))) {
        p.dosName = deviceName(*p.device);
        return;
    }
    NameCheck check = checkName(last);
    // The pattern itself is left in p.final; neither a host name nor a DOS name is set.
    if (check == NameCheck::Wild || check == NameCheck::Bad) {
        p.wildcards = check == NameCheck::Wild;
        p.validName = false;
        return;
    }
    std::string key = normalized(last);
    std::string dir = p.directory();
    auto found = lookup(dir, key, p.realRoot, aliases);
    if (!found) found = lookupProgram(dir, key, p.realRoot, aliases);
    if (found) {
        p.name = found->host;
        p.dosName = found->dos;
        p.kind = found->kind;
        return;
    }
    // Nothing matched, so these are the names for a new entry: NOTES.TXT would become notes.txt on
    // the host. A LongOnly name gets this far too, but is marked invalid because it may only open
    // what exists.
    auto fcb = patternOf(key);
    p.validName = fcb.has_value() && check == NameCheck::Ok;  // a new name must be one DOS can hold
    p.name = lowerAscii(hostFormOf(key));
    p.dosName = upperAscii(key);
}
}  // namespace

// With directoryItself the name is empty and would add a bogus last part.
std::vector<std::string> ResolvedPath::hostParts() const {
    std::vector<std::string> all = parts;
    if (!directoryItself) all.push_back(name);
    return all;
}

Resolution resolvePath(const Drives& drives, AliasMemory& aliases, std::string_view path, bool emsPresent) {
    Resolution res;
    ResolvedPath& p = res.path;
    auto fail = [&](Error e) {
        res.error = e;
        return res;
    };
    if (path.empty()) return fail(Error::PathNotFound);
    int drive = drives.current();
    // "c:" gives drive 2. A path of just "C:" is then empty and resolves to that drive's current
    // directory.
    if (path.size() >= 2 && path[1] == ':') {
        char c = path[0];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return fail(Error::PathNotFound);
        drive = c - 'A';
        path.remove_prefix(2);
    }
    const Drive* d = drives.get(drive);
    if (!d) return fail(Error::PathNotFound);
    p.drive = drive;
    p.realRoot = d->realRoot();
    if (p.realRoot.empty()) return fail(d->diskette() ? Error::NotReady : Error::PathNotFound);

    // "C:\NAME" starts at the root, "C:NAME" at the current directory of drive C, even when
    // another drive is current.
    bool absolute = !path.empty() && isSeparator(path[0]);
    if (absolute) path.remove_prefix(1);
    else p.parts = d->cwd;
    // "A\B\" splits into "A", "B" and "". There is at least one component even for an empty path,
    // so comps.back() below is valid.
    std::vector<std::string_view> comps;
    for (size_t i = 0;;) {
        size_t j = path.find_first_of("\\/", i);
        if (j == std::string_view::npos) {
            comps.push_back(path.substr(i));
            break;
        }
        comps.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    for (size_t k = 0; k + 1 < comps.size(); ++k) {
        std::string_view c = comps[k];
        if (c == ".") continue;
        if (c == "..") {
            if (!p.parts.empty()) p.parts.pop_back();  // clamps at the drive's root
            continue;
        }
        // An empty component, as in "A\\B", fails here, as do wildcards. LongOnly passes because
        // it may spell an existing host directory.
        NameCheck check = c.empty() ? NameCheck::Bad : checkName(c);
        if (check != NameCheck::Ok && check != NameCheck::LongOnly) return fail(Error::PathNotFound);
        // The NAME.EXE rule does not apply to directories. The part stored is the host's spelling,
        // not the caller's.
        auto f = lookup(p.directory(), normalized(c), p.realRoot, aliases);
        if (!f || f->kind != EntryKind::Directory) return fail(Error::PathNotFound);
        p.parts.push_back(f->host);
    }
    std::string_view last = comps.back();
    // A trailing separator leaves an empty last name, so "FILE.TXT\" has already failed above
    // unless FILE.TXT is a directory.
    if (last.empty() || last == "." || last == "..") {
        if (last == ".." && !p.parts.empty()) p.parts.pop_back();
        p.final = std::string(last);
        p.directoryItself = true;
        p.kind = EntryKind::Directory;
        return res;
    }
    resolveFinal(p, last, emsPresent, aliases);
    return res;
}

std::string canonicalDosPath(const ResolvedPath& p, AliasMemory& aliases) {
    std::string out(1, char('A' + p.drive));
    out += ":\\";
    std::vector<std::string> names = dosNamesOf(p.realRoot, p.hostParts(), aliases);
    // The resolved name wins over the listed one: a missing file is in no directory yet, and a
    // program found by the NAME.EXE rule has another name on the host.
    if (!p.directoryItself && !p.dosName.empty()) names.back() = p.dosName;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += '\\';
        out += names[i];
    }
    return out;
}

}  // namespace pc::dos
