/*
 * Carries out DOS calls on names, directories and drives against host directories. A call that
 * takes a path first resolves it with resolveForCall, then tests the resolved entry in an order
 * that decides which DOS error the program sees, and only then acts. Host changes go through a
 * directory or file opened beneath the drive's root, and the small helpers return 0 or a host
 * errno that the DOS-facing function turns into an Error. The drive table and attribute store in
 * dosFiles are shared by these calls: changeDirectory writes the per-drive directory that
 * currentDirectory reports and removeDirectory guards.
 */
#include "pc/dos/directory_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "pc/dos/beneath.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/file_attributes.h"
#include "pc/dos/host_errors.h"
#include "pc/dos/owner_files.h"

namespace pc::dos {

namespace {
constexpr size_t kMaxDirectory = 63;  // function 47h's buffer holds 64 bytes

// True when either bit is set; renameFile then reports the entry as not found, as deleteFile does
// with its own test.
bool hiddenOrSystem(Machine& m, const ResolvedPath& p) {
    return dosFiles(m).attributes.get(p.host()) & (attr::Hidden | attr::System);
}

// Moves a host entry to a name that must not exist yet; both directories are opened beneath
// the drive's root.
int renameNoReplace(const std::string& realRoot, const std::string& from, const std::string& to) {
    ParentDir a = openParentBeneath(realRoot, from);
    // EXDEV here means the path would leave the root, not that two drives are involved, so it is
    // passed on as a plain refusal.
    if (!a.ok()) return errno == EXDEV ? EACCES : errno;
    ParentDir b = openParentBeneath(realRoot, to);
    if (!b.ok()) return errno == EXDEV ? EACCES : errno;
    // The flag makes the test for an existing target and the move one kernel step, so a name that
    // appears after renameFile resolved it is still not overwritten.
    if (renameat2(a.fd, a.name.c_str(), b.fd, b.name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean the kernel or file system lacks the flag. Plain renameat would replace
    // an existing target, so the fallback looks for one first; other errors are final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st;
    if (fstatat(b.fd, b.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(a.fd, a.name.c_str(), b.fd, b.name.c_str()) == 0 ? 0 : errno;
}

// Moves an owner file of the user's over another of theirs (or to a free name) in one step,
// so the new name is never missing; a link or a file not the user's own at either name fails.
int renameOwnerFile(const std::string& realRoot, const std::string& from, const std::string& to) {
    ParentDir a = openParentBeneath(realRoot, from);
    if (!a.ok()) return errno == EXDEV ? EACCES : errno;
    ParentDir b = openParentBeneath(realRoot, to);
    if (!b.ok()) return errno == EXDEV ? EACCES : errno;
    struct stat st;
    // Looks at the name itself rather than at what a link points to. A link is answered with
    // ENOENT, which renameFile reports as PathNotFound.
    if (fstatat(a.fd, a.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return ENOENT;
    if (!S_ISREG(st.st_mode) || !ownerfile::ours(st, true)) return EACCES;
    if (fstatat(b.fd, b.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return ENOENT;
        if (!S_ISREG(st.st_mode) || !ownerfile::ours(st, false)) return EACCES;
        // The two names exchanged in one step, then the old file's new name removed: a rename
        // over a file would make the file system write the moved file out at once (its guard
        // for files replaced that way), which a swap exchange must not wait for.
        if (renameat2(a.fd, a.name.c_str(), b.fd, b.name.c_str(), RENAME_EXCHANGE) == 0) {
            // After the exchange the source name holds the replaced file, so this removes the old
            // contents, not the moved ones. With NEW moved over OLD, OLD already has the new data
            // and NEW is what goes.
            unlinkat(a.fd, a.name.c_str(), 0);
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS) return errno;
    } else if (errno != ENOENT) {
        // Only ENOENT means the new name is free; any other lookup failure ends the call before
        // anything has moved.
        return errno;
    }
    // Reached when the new name is free or the exchange is not supported; in the second case
    // renameat itself replaces the old file in one step.
    return renameat(a.fd, a.name.c_str(), b.fd, b.name.c_str()) == 0 ? 0 : errno;
}

// unlinkat / mkdirat on the entry's own directory, opened beneath the drive's root.
int onEntry(const ResolvedPath& p, int (*op)(int, const char*)) {
    ParentDir d = openParentBeneath(p.realRoot, p.host());
    if (!d.ok()) return errno == EXDEV ? EACCES : errno;
    return op(d.fd, d.name.c_str()) == 0 ? 0 : errno;
}
int unlinkFile(int dir, const char* name) { return unlinkat(dir, name, 0); }
int unlinkDirectory(int dir, const char* name) { return unlinkat(dir, name, AT_REMOVEDIR); }
int newDirectory(int dir, const char* name) { return mkdirat(dir, name, 0777); }

// Gives "A\B" for the names A and B, and an empty string for the root, without drive or leading
// backslash as function 47h wants it.
std::string joinDos(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += '\\';
        out += n;
    }
    return out;
}
}  // namespace

Error deleteFile(Machine& m, std::string_view path) {
    Resolution res = resolveForCall(m, path, true);
    if (res.error != Error::None) return res.error;
    const ResolvedPath& p = res.path;
    if (p.device || p.kind == EntryKind::Directory || p.kind == EntryKind::Refused) return Error::AccessDenied;
    if (p.final.empty()) return Error::PathNotFound;
    if (!p.validName || p.kind == EntryKind::Missing) return Error::FileNotFound;
    uint8_t a = dosFiles(m).attributes.get(p.host());
    // Tested before the read-only bit, so a file that is both hidden and read-only is reported as
    // not found, not as access denied.
    if (a & (attr::Hidden | attr::System)) return Error::FileNotFound;  // DOS's search skips them
    if (a & attr::ReadOnly) return Error::AccessDenied;
    dosFiles(m).attributes.forget(p.host());
    int e = onEntry(p, unlinkFile);
    return e == 0 ? Error::None : dosErrorOf(e);
}

Error renameFile(Machine& m, std::string_view from, std::string_view to, bool ownerFiles) {
    auto driveOf = [&](std::string_view p) {
        // Setting bit 5 folds the letter to lower case: "C:" and "c:" both give 2. A path without
        // a drive prefix counts as the current drive.
        return p.size() >= 2 && p[1] == ':' ? (p[0] | 0x20) - 'a' : dosFiles(m).drives.current();
    };
    // Compared before either path is resolved, so names on different drives give this error even
    // when the source does not exist.
    if (driveOf(from) != driveOf(to)) return Error::NotSameDevice;
    Resolution src = resolveForCall(m, from, true);
    if (src.error != Error::None) return src.error;
    Resolution dst = resolveForCall(m, to, true);
    if (dst.error != Error::None) return dst.error;
    const ResolvedPath& a = src.path;
    const ResolvedPath& b = dst.path;
    if (a.drive != b.drive) return Error::NotSameDevice;
    if (a.device || b.device || a.directoryItself || a.kind == EntryKind::Refused) return Error::AccessDenied;
    if (!a.validName || a.kind == EntryKind::Missing || (!ownerFiles && hiddenOrSystem(m, a)))
        return Error::FileNotFound;
    if (b.final.empty() || !b.validName) return Error::PathNotFound;
    if (ownerFiles) {  // whatever their attributes: the file keeps its own
        if (a.kind != EntryKind::File || (b.kind != EntryKind::File && b.kind != EntryKind::Missing))
            return Error::AccessDenied;
        if (b.kind == EntryKind::File) dosFiles(m).attributes.forget(b.host());
        int err = renameOwnerFile(a.realRoot, a.host(), b.host());
        return err == 0 ? Error::None : err == ENOENT ? Error::PathNotFound : dosErrorOf(err);
    }
    if (b.kind != EntryKind::Missing) return Error::AccessDenied;  // the new name exists
    // A directory may change its last name but not its parent; files may move between directories
    // of the drive.
    if (a.kind == EntryKind::Directory && a.parts != b.parts) return Error::AccessDenied;
    int err = renameNoReplace(a.realRoot, a.host(), b.host());
    return err == 0 ? Error::None : dosErrorOf(err);
}

Result<uint16_t> fileAttributes(Machine& m, std::string_view path) {
    using R = Result<uint16_t>;
    Resolution res = resolveForCall(m, path, false);
    if (res.error != Error::None) return R::failure(res.error);
    const ResolvedPath& p = res.path;
    if (p.device) return R::failure(Error::FileNotFound);
    if (p.directoryItself && (p.final.empty() || p.parts.empty())) return R::failure(Error::PathNotFound);
    if (p.kind == EntryKind::Refused) return R::failure(Error::AccessDenied);
    // The directory itself skips these tests, as it has no last component that must be valid.
    if (!p.directoryItself && (!p.validName || p.kind == EntryKind::Missing)) return R::failure(Error::FileNotFound);
    return R::of(dosFiles(m).attributes.get(p.host()));
}

Error setFileAttributes(Machine& m, std::string_view path, uint16_t attributes) {
    // The query does the checking of the path first, so a missing or refused name fails here with
    // the same error fileAttributes gives, and its value tells whether the entry is a directory.
    Result<uint16_t> now = fileAttributes(m, path);
    if (!now.ok()) return now.error;
    bool directory = now.value & attr::Directory;
    // The directory bit is accepted on an entry that already is one, so a program can write back
    // what it read. The mask below then drops it: 11h on a directory stores 01h.
    if ((attributes & attr::Volume) || ((attributes & attr::Directory) && !directory)) return Error::AccessDenied;
    Resolution res = resolveForCall(m, path, true);
    if (res.error != Error::None) return res.error;
    if ((attributes & ownerfile::kAttributeBit) && ownerfile::isLink(res.path.host())) return Error::PathNotFound;
    uint8_t bits = uint8_t(attributes & (attr::ReadOnly | attr::Hidden | attr::System | attr::Archive));
    // Changed through the entry opened beneath the root, never by its name again.
    int fd = openBeneath(res.path.realRoot, res.path.host(), O_PATH);
    if (fd < 0) return Error::AccessDenied;
    bool ok = dosFiles(m).attributes.set(descriptorPath(fd), bits);
    // The path given to set names this descriptor, so it must stay open until set has returned.
    close(fd);
    return ok ? Error::None : Error::AccessDenied;
}

Error makeDirectory(Machine& m, std::string_view path) {
    Resolution res = resolveForCall(m, path, true);
    if (res.error != Error::None) return res.error;
    const ResolvedPath& p = res.path;
    if (p.device || p.directoryItself || p.kind != EntryKind::Missing) return Error::AccessDenied;
    if (!p.validName) return Error::PathNotFound;
    int e = onEntry(p, newDirectory);
    return e == 0 ? Error::None : dosErrorOf(e, Error::PathNotFound);
}

Error removeDirectory(Machine& m, std::string_view path) {
    Resolution res = resolveForCall(m, path, true);
    if (res.error != Error::None) return res.error;
    const ResolvedPath& p = res.path;
    if (p.kind == EntryKind::Refused) return Error::AccessDenied;
    if (p.device || !p.validName || p.kind != EntryKind::Directory) return Error::PathNotFound;
    std::vector<std::string> target = p.hostParts();
    // No components below the root means the path names the root, which cannot be removed.
    if (target.empty()) return Error::AccessDenied;  // the root
    const Drive* d = dosFiles(m).drives.get(p.drive);
    // Compares host components, so another DOS spelling of the same directory is caught too. Only
    // the current directory itself matches, not its parents; for those the host refuses, since
    // they are not empty.
    if (d && d->cwd == target) return Error::CurrentDirectory;
    int e = onEntry(p, unlinkDirectory);
    return e == 0 ? Error::None : dosErrorOf(e, Error::PathNotFound);
}

Error changeDirectory(Machine& m, std::string_view path) {
    Resolution res = resolveForCall(m, path, false);
    // Everything but a drive that is not ready is folded into PathNotFound.
    if (res.error != Error::None) return res.error == Error::NotReady ? res.error : Error::PathNotFound;
    const ResolvedPath& p = res.path;
    if (p.device || p.kind != EntryKind::Directory) return Error::PathNotFound;
    if (!p.directoryItself && !p.validName) return Error::PathNotFound;
    std::vector<std::string> parts = p.hostParts();
    std::vector<std::string> names = dosNamesOf(p.realRoot, parts, dosFiles(m).aliases);
    // Checked before the drive is touched, so a path that is too long leaves the old directory in
    // force. Exactly 63 characters still fit, with the closing zero as the 64th byte.
    if (joinDos(names).size() > kMaxDirectory) return Error::PathNotFound;
    Drive* d = dosFiles(m).drives.get(p.drive);
    // Both forms must change together: cwd holds the host names that removeDirectory compares,
    // cwdDos the DOS names that currentDirectory returns. The drive changed is the path's own, and
    // the current drive stays as it is.
    d->cwd = std::move(parts);
    d->cwdDos = std::move(names);
    return Error::None;
}

Result<std::string> currentDirectory(Machine& m, uint8_t drive) {
    using R = Result<std::string>;
    Drives& drives = dosFiles(m).drives;
    // Function 47h counts from 1 while the drive table counts from 0, so 3 looks up index 2, C:.
    const Drive* d = drives.get(drive == 0 ? drives.current() : drive - 1);
    if (!d) return R::failure(Error::InvalidDrive);
    std::string path = joinDos(d->cwdDos);
    if (path.size() > kMaxDirectory) path.resize(kMaxDirectory);
    return R::of(path);
}

uint8_t currentDrive(Machine& m) { return uint8_t(dosFiles(m).drives.current()); }

uint8_t selectDrive(Machine& m, uint8_t drive) {
    Drives& drives = dosFiles(m).drives;
    drives.select(drive);
    // Copied from the table after the selection rather than from the argument, so DOS's byte
    // agrees with what currentDrive reports.
    dosData(m).sda.currentDrive = uint8_t(drives.current());  // DOS's own copy of it
    return uint8_t(drives.letters());
}

// Takes the boot sector, two FATs and the root directory (32 bytes an entry) off the total. For
// 360 KB: 112 entries fill 7 sectors, and (720 - 1 - 4 - 7) / 2 gives 354 clusters.
uint16_t DisketteFormat::dataClusters() const {
    unsigned rootSectors = rootEntries * 32u / 512u;
    return uint16_t((totalSectors - 1u - 2u * sectorsPerFat - rootSectors) / sectorsPerCluster);
}

const DisketteFormat& disketteFormat(int diskClass) {
    static const DisketteFormat kFormats[5] = {
        {0x00, 0xFD, 40, 9, 2, 2, 112, 720, 2},    // 360 KB 5.25"
        {0x02, 0xF9, 80, 9, 2, 2, 112, 1440, 3},   // 720 KB 3.5"
        {0x01, 0xF9, 80, 15, 2, 1, 224, 2400, 7},  // 1.2 MB 5.25"
        {0x07, 0xF0, 80, 18, 2, 1, 224, 2880, 9},  // 1.44 MB 3.5"
        {0x09, 0xF0, 80, 36, 2, 2, 240, 5760, 9},  // other: 2.88 MB 3.5"
    };
    // A class outside the table takes the nearest row: -1 gives the first and 7 the last.
    return kFormats[std::clamp(diskClass, 0, 4)];
}

Result<FreeSpace> freeSpace(Machine& m, uint8_t drive) {
    using R = Result<FreeSpace>;
    Drives& drives = dosFiles(m).drives;
    int n = drive == 0 ? drives.current() : drive - 1;
    if (Error e = driveReady(m, n, false); e != Error::None) return R::failure(e);
    const Drive* d = drives.get(n);
    struct statvfs vfs;
    if (statvfs(d->realRoot().c_str(), &vfs) != 0) return R::failure(Error::InvalidDrive);
    uint64_t freeBytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    uint64_t totalBytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    FreeSpace s;
    s.bytesPerSector = 512;
    if (d->diskette()) {
        const DisketteFormat& f = disketteFormat(d->diskClass);
        s.sectorsPerCluster = f.sectorsPerCluster;
        s.totalClusters = f.dataClusters();
    } else {
        // Up to 64 sectors a cluster: the free byte count stays below 2^31.
        s.sectorsPerCluster = 1;
        // Doubles the cluster until the count fits 16 bits. A 100 MB host volume has 204800
        // sectors, so it goes 1, 2, 4 and stops at 51200 clusters.
        while (s.sectorsPerCluster < 64 && totalBytes / (512u * s.sectorsPerCluster) > 0xFFFF)
            s.sectorsPerCluster = uint16_t(s.sectorsPerCluster * 2);
        // At 64 sectors a cluster the count may still be too large, so volumes of 2 GB and more
        // are reported as 65535 clusters.
        s.totalClusters = uint16_t(std::min<uint64_t>(0xFFFF, totalBytes / (512u * s.sectorsPerCluster)));
    }
    uint64_t clusterBytes = 512u * s.sectorsPerCluster;
    // Rounds down to whole clusters and never exceeds the total, so a 360 KB diskette kept on a
    // host disk with gigabytes free shows 354 free clusters.
    s.freeClusters = uint16_t(std::min<uint64_t>(s.totalClusters, freeBytes / clusterBytes));
    return R::of(s);
}

}  // namespace pc::dos
