// Directory list: resolving a mask to a directory and a pattern, and reading the drives,
// subdirectories and files through DOS find first/next into the list's own DTA.
#include <algorithm>
#include <cstring>

#include "toolkit/dir_list.h"
#include "toolkit/disk_class.h"
#include "toolkit/string_utils.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
// Raw DOS error numbers; the err::Dir constants are the same numbers plus DirBase, so 18 here
// corresponds to 20018.
constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kInvalidDrive = 15, kNoMoreFiles = 18;

// DOS ends every search with an error, even a successful one. These two codes mean only that
// nothing (more) matched, so the readers turn them into err::None.
bool noEntries(uint16_t e) { return e == kFileNotFound || e == kNoMoreFiles; }
bool hasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The DTA is the program's: the list points DOS at its own and gives the old one back.
class DtaScope {
public:
    // The old address is fetched in the initialiser list, before the body replaces it; the
    // destructor can then put it back on every way out of the scope.
    DtaScope(pc::Machine& m, pc::Far mine) : m_(m), old_(dosapi::dta(m)) { dosapi::setDta(m, mine); }
    ~DtaScope() { dosapi::setDta(m_, old_); }

private:
    pc::Machine& m_;
    pc::Far old_;
};

// Appends the components of `rel` (separated by '\') to the absolute directory `dir`
// ("C:\A\B\"), resolving "." and ".."; false when the result does not fit.
bool appendComponents(CountedString<79>& dir, std::string_view rel) {
    // Each pass cuts one component off the front of rel. On a false return dir may already hold
    // earlier components, so callers pass a local copy and drop it on failure.
    while (!rel.empty()) {
        size_t sep = rel.find('\\');
        std::string_view part = rel.substr(0, sep);
        rel = sep == std::string_view::npos ? std::string_view() : rel.substr(sep + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            std::string_view d = dir.view();
            // Three characters are a bare root such as "C:\", where ".." has no effect. Otherwise
            // the search starts before the closing backslash: "C:\A\B\" has 7 characters, the
            // backslash at index 4 is found, and "C:\A\" remains.
            if (d.size() > 3) {
                size_t prev = d.find_last_of('\\', d.size() - 2);
                dir.assign(d.substr(0, prev + 1));
            }
            continue;
        }
        if (!dir.append(part) || !dir.append("\\")) return false;
    }
    return true;
}
}  // namespace

uint16_t DirList::currentDirOf(pc::Machine& m, char drive, CountedString<79>& out) {
    // DOS numbers drives from 1 here, 0 being the current one, so 'C' gives 3.
    dosapi::Result r = dosapi::currentDirectory(m, uint8_t(drive - 'A' + 1), dosapi::farOf(m, cwd_));
    if (!r.ok()) return r.error;
    out.clear();
    out.push_back(drive);
    out.append(":\\");
    // DOS returns the path without drive or leading backslash: an empty string for the root, which
    // leaves "C:\", while "A\B" becomes "C:\A\B\".
    std::string_view cwd(cwd_, strnlen(cwd_, 64));
    if (!cwd.empty() && (!out.append(cwd) || !out.append("\\"))) return kPathNotFound;
    return err::None;
}

// Needs a DtaScope on find_ in the caller, since the result is read from there. The search
// attributes also let plain files through, hence the test of the directory bit.
bool DirList::isDirectory(pc::Machine& m, std::string_view path) {
    searchPattern_.set(path);
    dosapi::Result r = dosapi::findFirst(m, dosapi::farOf(m, &searchPattern_),
                                         dosapi::attr::Directory | dosapi::attr::Hidden | dosapi::attr::System);
    return r.ok() && (find_.attribute & dosapi::attr::Directory);
}

// Works on local copies and stores dir_ and pattern_ only at the end, so a refused mask leaves the
// previous directory and pattern in place.
uint16_t DirList::resolve(pc::Machine& m, std::string_view mask) {
    CountedString<79> t(mask);
    str::trim(t);
    str::toUpper(t);
    std::string_view v = t.view();
    char drive;
    if (v.size() >= 2 && v[1] == ':') {
        drive = v[0];
        v.remove_prefix(2);
    } else {
        drive = char('A' + dosapi::currentDrive(m));
    }
    if (drive < 'A' || drive > 'Z') return kInvalidDrive;
    std::string_view name = str::fileNamePart(v);
    std::string_view dirPart = v.substr(0, v.size() - name.size());
    CountedString<79> dir;
    // A leading backslash starts at the drive's root; anything else is relative to that drive's
    // own current directory, also when a drive letter was given.
    if (!dirPart.empty() && dirPart[0] == '\\') {
        dir = std::string_view(&drive, 1);
        dir.append(":\\");
    } else if (uint16_t e = currentDirOf(m, drive, dir)) {
        return e;
    }
    if (!appendComponents(dir, dirPart)) return kPathNotFound;
    if (name.empty()) {
        name = "*.*";
    } else if (!hasWildcards(name)) {
        // A plain name that is a directory is listed with "*.*".
        CountedString<79> probe(dir.view());
        probe.append(name);
        // "." and ".." are accepted without a search, because a root directory holds no such
        // entries to find.
        if (name == "." || name == ".." || isDirectory(m, probe.view())) {
            if (!appendComponents(dir, name)) return kPathNotFound;
            name = "*.*";
        }
    }
    if (name.size() > pattern_.capacity()) return kFileNotFound;
    dir_ = dir;
    pattern_ = name;
    return err::None;
}

uint16_t DirList::setMask(pc::Machine& m, std::string_view mask, uint8_t attributes) {
    attributes_ = attributes;
    failed_ = false;
    lastError_ = 0;
    uint16_t e;
    {
        // The inner block gives the program its DTA back before report() or list() runs; list()
        // sets up its own scope.
        DtaScope dta(m, dosapi::farOf(m, &find_));
        e = resolve(m, mask);
    }
    if (e) return report(m, e);
    return list(m);
}

// --- reading -----------------------------------------------------------------------------
uint16_t DirList::add(const dosapi::FindData& f) {
    if (used_ >= capacity_) return err::DirTooMany;
    Slot& s = slots_[used_++];
    s.entry.attribute = f.attribute;
    // Date in the high word makes the combined value grow with time: date 0x5821 and time 0x6000
    // give 0x58216000.
    s.entry.time = uint32_t(f.time) | uint32_t(f.date) << 16;
    s.entry.size = f.size;
    s.entry.name.assign(std::string_view(f.name, strnlen(f.name, 12)));
    format(s);
    return err::None;
}

void DirList::addDrive(char letter) {
    // A drive that does not fit is dropped without an error; a file or directory added after it
    // returns DirTooMany.
    if (used_ >= capacity_) return;
    Slot& s = slots_[used_++];
    s.entry = DirEntry{DirEntry::kDrive, 0, 0, {}};
    char name[2] = {letter, ':'};
    s.entry.name.assign(std::string_view(name, 2));
    format(s);
}

// The drives other than the one listed.
uint16_t DirList::readDrives(pc::Machine& m) {
    // dir_ is empty until a mask has been resolved; the current drive then counts as the listed
    // one.
    const char listed = dir_.empty() ? char('A' + dosapi::currentDrive(m)) : dir_[0];
    for (char d = 'A'; d <= 'Z'; ++d)
        if (d != listed && diskClass(m, uint8_t(d - 'A' + 1)) != DiskClass::Invalid) addDrive(d);
    return err::None;
}

uint16_t DirList::readDirectories(pc::Machine& m) {
    CountedString<79> pattern(dir_.view());
    if (!pattern.append("*.*")) return kPathNotFound;
    searchPattern_.set(pattern.view());
    dosapi::Result r = dosapi::findFirst(m, dosapi::farOf(m, &searchPattern_),
                                         dosapi::attr::Directory | dosapi::attr::Hidden | dosapi::attr::System);
    // DOS keeps the search position in the DTA, which is find_, so nothing in the loop may write
    // to it or start another search.
    for (; r.ok(); r = dosapi::findNext(m)) {
        if (!(find_.attribute & dosapi::attr::Directory) || (find_.attribute & dosapi::attr::Volume)) continue;
        // "." would only list the same directory again; ".." stays as the way to the parent.
        if (std::strcmp(find_.name, ".") == 0) continue;
        if (uint16_t e = add(find_)) return e;
    }
    return noEntries(r.error) ? err::None : r.error;
}

uint16_t DirList::readFiles(pc::Machine& m) {
    CountedString<79> pattern(dir_.view());
    if (!pattern.append(pattern_.view())) return kPathNotFound;
    searchPattern_.set(pattern.view());
    const bool allDirs = dirOptions_ & dlopt::AllDirs;
    uint16_t attrs = uint16_t(attributes_ & ~dosapi::attr::Volume);
    // readDirectories() has already added the subdirectories in this case, so they are left out
    // here to avoid listing them twice.
    if (allDirs) attrs = uint16_t(attrs & ~dosapi::attr::Directory);
    dosapi::Result r = dosapi::findFirst(m, dosapi::farOf(m, &searchPattern_), attrs);
    for (; r.ok(); r = dosapi::findNext(m)) {
        if (find_.attribute & dosapi::attr::Volume) continue;
        bool isDir = find_.attribute & dosapi::attr::Directory;
        if (isDir && (allDirs || std::strcmp(find_.name, ".") == 0)) continue;
        if (uint16_t e = add(find_)) return e;
    }
    return noEntries(r.error) ? err::None : r.error;
}

uint16_t DirList::list(pc::Machine& m) {
    used_ = 0;
    failed_ = false;
    uint16_t e = err::None;
    {
        DtaScope dta(m, dosapi::farOf(m, &find_));
        if (dirOptions_ & dlopt::Drives) readDrives(m);
        // Drives alone do not count as a match: with three drives and nothing else added, used_ is
        // still 3 and the result is DirNoMatch. A ".." entry does count.
        const int drives = used_;
        if (dirOptions_ & dlopt::AllDirs) e = readDirectories(m);
        if (!e) e = readFiles(m);
        if (!e && used_ == drives) e = err::DirNoMatch;
    }
    sortEntries();
    // When the table overflows, the entries that fitted are still shown; any other error empties
    // the list.
    setCount(m, e && e != err::DirTooMany ? 0 : used_);
    setFirst(1);
    int start = 1;
    // Runs after sortEntries() because entry() follows display order. Without a file in the list
    // the cursor stays on entry 1.
    if (dirOptions_ & dlopt::CursorOnFile)
        for (int i = 1; i <= used_; ++i)
            if (!entry(i).isDrive() && !entry(i).isDirectory()) {
                start = i;
                break;
            }
    setCurrent(start);
    updateHeader();
    if (shown()) drawContents(m);
    // Reported last, when the DTA is restored and the window already shows the new state.
    if (e) return report(m, e);
    lastError_ = 0;
    return err::None;
}

uint16_t DirList::enter(pc::Machine& m, DirEntry e) {
    if (e.isDrive()) {
        if (!(dirOptions_ & dlopt::Drives)) return err::None;
        char letter = e.name[0];
        CountedString<79> dir;
        // The directory is read before the drive is selected, so a drive that fails leaves both
        // the current drive and dir_ unchanged.
        if (uint16_t fault = currentDirOf(m, letter, dir)) return report(m, fault);
        // Drives count from 0 in this call, so 'C' gives 2, not the 3 used for currentDirOf()'s
        // query.
        dosapi::selectDrive(m, uint8_t(letter - 'A'));
        dir_ = dir;
        return list(m);
    }
    // pattern_ is not touched, so it also filters the new directory. Entering ".." from "C:\A\"
    // gives "C:\".
    CountedString<79> dir(dir_.view());
    if (!appendComponents(dir, e.name.view())) return report(m, kPathNotFound);
    dir_ = dir;
    return list(m);
}

}  // namespace toolkit
