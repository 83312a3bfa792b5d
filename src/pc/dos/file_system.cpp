/*
 * Connects DOS names and process handles to the host's files. Installing it creates the DosFiles
 * state, which the other functions fetch from the machine, and hands the kernel a set of process
 * hooks. Program lookup runs from a DOS path through resolveForCall and existingFile to a host
 * path, then to an open descriptor; dosPathOfHost goes the other way, from host path to drive
 * letter. The handle functions edit a process's handle table and keep the reference counts of the
 * shared file table in step with it.
 */
#include "pc/dos/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "pc/dos/beneath.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/find_ops.h"
#include "pc/dos/host_errors.h"
#include "pc/dos/int21_files.h"
#include "pc/dos/process.h"

namespace pc::dos {

namespace {
// Gives an empty string when getcwd fails.
std::string hostWorkingDirectory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Turns a resolution into host and DOS paths, or into one DOS error. The order of the tests
// matters: a resolution error wins, and a device or directory is refused with AccessDenied before
// the tests for an empty or missing name are reached.
HostFile existingFile(Machine& m, const Resolution& res) {
    HostFile out;
    const ResolvedPath& p = res.path;
    if (res.error != Error::None) out.error = res.error;
    else if (p.device || p.directoryItself || p.kind == EntryKind::Directory || p.kind == EntryKind::Refused)
        out.error = Error::AccessDenied;
    else if (p.final.empty()) out.error = Error::PathNotFound;
    else if (!p.validName || p.kind == EntryKind::Missing) out.error = Error::FileNotFound;
    if (out.error != Error::None) return out;
    out.hostPath = p.host();
    out.dosPath = canonicalDosPath(p, dosFiles(m).aliases);
    return out;
}
}  // namespace

// The Kernel component must exist already, and DosFiles has to be added first because the current
// drive is read from it.
void installFileSystem(Machine& m, const Settings& s) {
    DosFiles& fs = m.addComponent<DosFiles>(s, hostWorkingDirectory());
    dosData(m).sda.currentDrive = uint8_t(fs.drives.current());
    registerFileFunctions(m.component<Kernel>());
    ProcessFileHooks hooks;
    // Parent segment 0 means there is no process to inherit from, so the child gets freshly opened
    // standard handles.
    hooks.inheritHandles = [](Machine& mm, Segment parent, Segment child) {
        if (parent.value == 0) openStandardHandles(mm, child);
        else inheritHandles(mm, parent, child);
    };
    hooks.closeAllHandles = closeAllHandles;
    hooks.openProgramFile = openProgramFile;
    hooks.dosPathOf = [](Machine& mm, std::string_view hostDir) { return dosPathOfHost(mm, std::string(hostDir)); };
    setProcessFileHooks(m, std::move(hooks));
}

FileLookup openProgramFile(Machine& m, std::string_view dosPath) {
    FileLookup out;
    Resolution res = resolveForCall(m, dosPath, false);
    HostFile f = existingFile(m, res);
    out.error = f.error;
    if (out.error != Error::None) return out;
    out.fullPath = f.dosPath;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer. The type is then checked
    // on the descriptor itself, so the file tested is the file handed over.
    OwnedFd fd(openBeneath(res.path.realRoot, f.hostPath, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0) out.error = errno == EXDEV ? Error::AccessDenied : dosErrorOf(errno);
    else if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) out.error = Error::AccessDenied;
    else out.file = std::move(fd);
    return out;
}

HostFile resolveExistingFile(Machine& m, std::string_view dosPath) {
    return existingFile(m, resolveForCall(m, dosPath, false));
}

namespace {
// The components of an absolute host path with ".", ".." and repeated slashes taken out.
std::vector<std::string> lexicalParts(std::string_view path) {
    // Works on the text alone: "/srv/./dos//a/../b" gives srv, dos, b, and a ".." at the top
    // removes nothing.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(i, slash - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        i = slash + 1;
    }
    return parts;
}
}  // namespace

// Picks the mapped drive with the deepest root above the path. With C: at /srv and D: at /srv/dos,
// "/srv/dos/a" matches both at depths 1 and 2, so D: wins and only "a" is left to translate. The
// drive's root itself gives "D:\".
std::optional<std::string> dosPathOfHost(Machine& m, const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
    std::vector<std::string> parts = lexicalParts(hostPath);
    const Drives& drives = dosFiles(m).drives;
    int best = -1;
    size_t bestDepth = 0;
    for (int d = 0; d < Drives::kCount; ++d) {
        const Drive* drive = drives.get(d);
        if (!drive || drive->realRoot().empty()) continue;
        // The root is compared as configured, not by its real path, and whole components must
        // match, so /srv/dos does not hold /srv/dos2. The size test has to precede std::equal,
        // which would otherwise read past the end of parts.
        std::vector<std::string> root = lexicalParts(drive->root);
        if (root.size() > parts.size() || !std::equal(root.begin(), root.end(), parts.begin())) continue;
        // On equal depth the lower drive letter stays.
        if (best >= 0 && root.size() <= bestDepth) continue;
        best = d;
        bestDepth = root.size();
    }
    if (best < 0) return std::nullopt;
    parts.erase(parts.begin(), parts.begin() + long(bestDepth));
    std::string out(1, char('A' + best));
    out += ":\\";
    std::vector<std::string> names = dosNamesOf(drives.get(best)->realRoot(), parts, dosFiles(m).aliases);
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "\\" : "") + names[i];
    return out;
}

namespace {
// Handle numbers; CON also takes the two after kCon.
constexpr uint8_t kCon = 0, kAux = 3, kPrn = 4;

std::optional<uint8_t> openDevice(DosFiles& fs, DeviceId d) {
    OpenFile f;
    f.device = d;
    f.mode = openmode::ReadWrite;
    return fs.files.add(f);
}
}  // namespace

void openStandardHandles(Machine& m, Segment psp) {
    DosFiles& fs = dosFiles(m);
    JobFileTable jft(m.mem(), psp);
    // Every handle is closed first, so a handle whose device finds no free table entry stays
    // closed.
    for (uint16_t h = 0; h < jft.size(); ++h) jft.set(h, JobFileTable::kClosed);
    if (jft.size() < 5) return;
    if (auto con = openDevice(fs, DeviceId::Con)) {
        for (uint16_t h = kCon; h < kCon + 3; ++h) jft.set(h, *con);
        // The three CON handles share one entry. add() counted the first, and these two calls
        // bring the count to 3, so the entry outlives the closing of any two.
        fs.files.addRef(*con);
        fs.files.addRef(*con);
    }
    if (auto aux = openDevice(fs, DeviceId::Aux)) jft.set(kAux, *aux);
    if (auto prn = openDevice(fs, DeviceId::Prn)) jft.set(kPrn, *prn);
}

void inheritHandles(Machine& m, Segment parent, Segment child) {
    DosFiles& fs = dosFiles(m);
    JobFileTable from(m.mem(), parent), to(m.mem(), child);
    // Parent and child share the same open-file entry, with one more reference for each inherited
    // handle. An index that no longer names an open entry becomes a closed handle.
    for (uint16_t h = 0; h < to.size(); ++h) {
        uint8_t index = from.get(h);
        OpenFile* f = index == JobFileTable::kClosed ? nullptr : fs.files.get(index);
        if (f && !(f->mode & openmode::NoInherit)) {
            fs.files.addRef(index);
            to.set(h, index);
        } else {
            to.set(h, JobFileTable::kClosed);
        }
    }
}

void closeAllHandles(Machine& m, Segment psp) {
    DosFiles& fs = dosFiles(m);
    JobFileTable jft(m.mem(), psp);
    for (uint16_t h = 0; h < jft.size(); ++h) {
        uint8_t index = jft.get(h);
        if (index == JobFileTable::kClosed) continue;
        // The handle is marked closed before its reference is dropped, so a repeated call finds
        // nothing left to release.
        jft.set(h, JobFileTable::kClosed);
        fs.files.release(index, fs.attributes);
    }
}

}  // namespace pc::dos
