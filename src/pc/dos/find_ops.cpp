/*
 * Runs DOS directory searches over a list of names made once at the start. findFirst() resolves
 * the path, writes the search state to the DTA, has snapshot() list the candidates and stores them
 * in a slot; advance() then walks the list and fills in the next match. findNext() knows the
 * search only by the slot, serial and entry number in the current DTA, so a program must leave
 * these bytes alone, and can switch between searches by switching DTAs.
 */
#include "pc/dos/find_ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "pc/bytes.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/dos_time.h"
#include "pc/dos/file_attributes.h"
#include "pc/dos/process.h"

namespace pc::dos {

namespace {
FcbName dotName(size_t dots) {
    FcbName f;
    f.fill(' ');
    for (size_t i = 0; i < dots; ++i) f[i] = '.';
    return f;
}

FcbName labelFcb(const std::string& label) {
    FcbName f;
    f.fill(' ');
    std::copy_n(label.begin(), std::min<size_t>(label.size(), 11), f.begin());
    return f;
}

void putName(FindData& fd, const std::string& name) {
    std::memset(fd.name, 0, sizeof fd.name);
    // At most 12 characters go into the 13 cleared bytes, so the name keeps its NUL.
    pc::copyBytes(fd.name, name.data(), std::min<size_t>(name.size(), 12));
}

// A mask that asks for the volume label alone: the read-only, archive and device bits do
// not count.
bool labelOnly(uint8_t mask) { return (mask & ~(attr::ReadOnly | attr::Archive | attr::Device)) == attr::Volume; }

// Is `n` returned for this mask? Hidden, system and directory entries only when asked for;
// the volume label only with 08h, and a label-only mask gives nothing else.
bool wanted(FoundName::Kind kind, uint8_t attrs, uint8_t mask) {
    if (kind == FoundName::Kind::Volume) return mask & attr::Volume;
    // Mask 08h stops here for files, while 18h goes on and gives directories and plain files
    // besides the label.
    if (labelOnly(mask)) return false;
    uint8_t special = attrs & (attr::Hidden | attr::System | attr::Directory);
    // A hidden file (22h) with mask 10h leaves 02h and is skipped; mask 12h leaves 0 and returns
    // it. The read-only and archive bits never exclude an entry.
    return (special & ~mask) == 0;
}

// Advances the search in `fd` to its next matching entry and fills the result fields.
Error advance(Machine& m, FindData& fd, const Search& s) {
    FcbName pattern;
    std::memcpy(pattern.data(), fd.pattern, pattern.size());
    AttributeStore& store = dosFiles(m).attributes;
    while (fd.entry < s.names.size()) {
        // The entry number moves on before the tests, so the next call starts after this name
        // whether it matched or not.
        const FoundName& n = s.names[fd.entry++];
        if (!fcbMatches(pattern, n.fcb)) continue;
        struct stat st;
        if (stat(n.host.c_str(), &st) != 0) continue;  // gone since the search began
        uint8_t a = n.kind == FoundName::Kind::Volume ? attr::Volume : store.get(n.host, st);
        // Fixed to the directory bit, so that "." is listed even when the host directory itself
        // counts as hidden.
        if (n.kind == FoundName::Kind::Dot || n.kind == FoundName::Kind::DotDot) a = attr::Directory;
        if (!wanted(n.kind, a, fd.searchAttr)) continue;
        DosStamp stamp = stampOf(st.st_mtime);
        fd.attr = a;
        fd.time = stamp.time;
        fd.date = stamp.date;
        bool file = n.kind == FoundName::Kind::Entry && !(a & attr::Directory);
        // The size field has 32 bits: a 5 GB file shows FFFFFFFFh rather than the low bits of its
        // size.
        fd.size = file ? uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF)) : 0;
        putName(fd, n.dos);
        return Error::None;
    }
    return Error::NoMoreFiles;
}

void deviceFound(FindData& fd, DeviceId d) {
    DosStamp now = stampOf(time(nullptr));
    // No stored search has serial 0, so find next after a device gives no more files.
    fd.serial = 0;
    fd.attr = attr::Device;
    fd.time = now.time;
    fd.date = now.date;
    fd.size = 0;
    putName(fd, deviceName(d));
}

// The names a search looks through: label, "." and "..", then the directory's entries.
bool snapshot(const ResolvedPath& p, const std::string& hostRoot, uint8_t mask, AliasMemory& aliases, Search& s) {
    std::string dir = p.directory();
    auto entries = readDosDirectory(dir, p.realRoot, aliases);
    if (!entries) return false;
    bool withLabel = p.parts.empty() && (mask & attr::Volume);
    FcbName label = labelFcb(volumeLabelOf(hostRoot));
    if (!p.wildcards) {  // one name, looked up by the DOS rules (aliases, NAME.EXE)
        if (withLabel && upperAscii(p.final) == nameOf(label)) {
            FcbName any;
            any.fill('?');
            s.names.push_back({FoundName::Kind::Volume, nameOf(label), any, dir});
        }
        // A name that does not exist adds nothing; with an empty list advance() reports no more
        // files.
        if (p.kind == EntryKind::File || p.kind == EntryKind::Directory) {
            FoundName n{FoundName::Kind::Entry, p.dosName, {}, p.host()};
            // When the resolver gave no listed name, the directory list is asked, and after that
            // the upper-cased host name stands in.
            if (n.dos.empty())
                for (const DosEntry& e : *entries)
                    if (e.host == p.name) n.dos = e.dos;
            if (n.dos.empty()) n.dos = upperAscii(p.name);
            n.fcb.fill('?');
            s.names.push_back(n);
        }
        return true;
    }
    if (withLabel) s.names.push_back({FoundName::Kind::Volume, nameOf(label), label, dir});
    if (!p.parts.empty()) {
        s.names.push_back({FoundName::Kind::Dot, ".", dotName(1), dir});
        s.names.push_back({FoundName::Kind::DotDot, "..", dotName(2), joinHost(dir, "..")});
    }
    for (const DosEntry& e : *entries)
        if (!e.refused) s.names.push_back({FoundName::Kind::Entry, e.dos, e.fcb, joinHost(dir, e.host)});
    return true;
}
}  // namespace

std::string volumeLabelOf(const std::string& hostRoot) {
    std::string base = hostRoot;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // "/srv/games/" gives GAMES; for "/" nothing follows the slash and the label falls back to
    // ROOT.
    base = base.substr(base.rfind('/') + 1);
    std::string label;
    for (char c : upperAscii(base)) {
        if (label.size() == 11) break;
        unsigned char u = static_cast<unsigned char>(c);
        label.push_back(isDosNameChar(u) && u < 0x80 ? c : '_');
    }
    return label.empty() ? "ROOT" : label;
}

Error findFirst(Machine& m, std::string_view pattern, uint16_t attributeMask) {
    Resolution res = resolveForCall(m, pattern, false);
    if (res.error != Error::None) return res.error;
    const ResolvedPath& p = res.path;
    FindData& fd = m.mem().at<FindData>(currentDta(m));
    // Clearing also sets serial 0, so find next after an early failure below does not go on with
    // an old search.
    std::memset(&fd, 0, sizeof fd);
    fd.drive = uint8_t(p.drive + 1);
    fd.searchAttr = uint8_t(attributeMask);
    if (p.device && !(attributeMask & attr::Volume)) {  // a label search matches no device
        deviceFound(fd, *p.device);
        return Error::None;
    }
    if (p.final.empty()) return Error::PathNotFound;
    if (p.directoryItself) return Error::NoMoreFiles;
    auto fcb = p.wildcards ? patternOf(p.final) : std::optional<FcbName>(FcbName{});
    if (!fcb || (!p.wildcards && !p.validName && p.kind == EntryKind::Missing)) return Error::FileNotFound;
    // The resolver has already matched the single name, so the stored pattern must let it through
    // whatever its form.
    if (!p.wildcards) fcb->fill('?');
    std::memcpy(fd.pattern, fcb->data(), fcb->size());

    DosFiles& fs = dosFiles(m);
    Search s;
    s.drive = uint8_t(p.drive);
    if (!snapshot(p, fs.drives.get(p.drive)->root, fd.searchAttr, fs.aliases, s)) return Error::PathNotFound;
    uint32_t serial = 0;
    fd.slot = fs.searches.start(std::move(s), serial);
    fd.serial = serial;
    // The list was moved into its slot, so it is read from there; the lookup cannot fail right
    // after start().
    return advance(m, fd, *fs.searches.find(fd.slot, serial));
}

Error findNext(Machine& m) {
    FindData& fd = m.mem().at<FindData>(currentDta(m));
    const Search* s = dosFiles(m).searches.find(fd.slot, fd.serial);
    if (!s) return Error::NoMoreFiles;
    return advance(m, fd, *s);
}

}  // namespace pc::dos
