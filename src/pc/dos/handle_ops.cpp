/*
 * Carries out DOS's handle calls on host files and character devices. A path call resolves the
 * name, checks it, opens a host descriptor or picks a device, and passes an OpenFile to
 * installHandle, which enters it in the shared system file table and in a free slot of the current
 * PSP's job file table. Later calls go the other way, from handle through slot to OpenFile, and
 * branch on whether it is a device. Duplicated handles share one entry, so they share file
 * position, mode and stamp, and the entry's reference count decides when the descriptor is closed.
 */
#include "pc/dos/handle_ops.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "pc/dos/beneath.h"
#include "pc/dos/devices.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/file_attributes.h"
#include "pc/dos/guest_memory.h"
#include "pc/dos/host_errors.h"
#include "pc/dos/owner_files.h"
#include "pc/dos/private_copy.h"
#include "pc/dos/process.h"

namespace pc::dos {

using Handle = Result<uint16_t>;

// The pointer leads into the system file table, which keeps ownership. A handle beyond the job
// file table reads as kClosed, so it gives nullptr just like a closed one.
OpenFile* openFileOf(Machine& m, uint16_t handle) {
    JobFileTable jft(m.mem(), currentPsp(m));
    uint8_t index = jft.get(handle);
    return index == JobFileTable::kClosed ? nullptr : dosFiles(m).files.get(index);
}

// Takes over f.fd whatever the outcome: on failure it is closed here, so callers must not close it
// again.
Handle installHandle(Machine& m, OpenFile f) {
    JobFileTable jft(m.mem(), currentPsp(m));
    auto handle = jft.freeHandle();
    std::optional<uint8_t> index;
    // The entry is added only once a free handle is known, so running out of handles leaves no
    // unreferenced entry in the system table.
    if (handle) index = dosFiles(m).files.add(f);
    if (!index) {
        if (f.fd >= 0) close(f.fd);
        return Handle::failure(Error::TooManyOpenFiles);
    }
    jft.set(*handle, *index);
    return Handle::of(*handle);
}

namespace {
// The entry's fd stays -1, by which createFile refuses a device as the source of a mode.
Handle openDevice(Machine& m, DeviceId d, uint8_t mode) {
    OpenFile f;
    f.device = d;
    f.mode = mode;
    return installHandle(m, std::move(f));
}

// Kernel file systems whose "regular" files act as devices (a read of /proc/kmsg waits for
// the next kernel message): DOS does not open them.
bool pseudoFileSystem(int fd) {
    struct statfs fs;
    // A file system that cannot be identified counts as a pseudo one, so the open is refused.
    if (fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC: return true;
    default: return false;
    }
}

// Gives the owner-only file `fd` the permission bits of `like`; the group's bits only when
// `fd` has (or can be given) the group of `like`.
bool takeModeOf(int fd, const struct stat& like) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    mode_t mode = like.st_mode & 0777;
    // The group is settled before the mode is granted, so no foreign group gets the bits. With a
    // mode of 0664 and a group that cannot be taken, the file ends up 0604.
    if (st.st_gid != like.st_gid && fchown(fd, uid_t(-1), like.st_gid) != 0) mode &= ~mode_t(070);
    return fchmod(fd, mode) == 0;
}

// Opens an existing or new host file beneath the drive's root and checks that it is a
// regular file. Non-blocking while opening, so that a pipe put in its place cannot hang DOS.
// An owner file is opened without following a link at its name, only when it is the user's
// own (ownerfile::ours), truncated only after that check, and, when writable, made owner-only,
// or given the mode of `like`.
Handle openHost(Machine& m, const ResolvedPath& p, int flags, uint8_t mode, Error missing, bool ownerOnly = false,
                const struct stat* like = nullptr) {
    std::string host = p.host();
    // Noted before the flag is stripped below: an owner file must not lose its contents in the
    // open itself, before its checks have passed.
    const bool truncate = flags & O_TRUNC;
    if (ownerOnly) flags = (flags & ~O_TRUNC) | O_NOFOLLOW;
    int fd = openBeneath(p.realRoot, host, flags | O_NOCTTY | O_NONBLOCK, ownerOnly ? ownerfile::kHostMode : 0666);
    // EXDEV is caught here because dosErrorOf would report it as NotSameDevice. ELOOP on an owner
    // file means O_NOFOLLOW met a link at the name, and gets the same answer as the isLink tests
    // in createFile and openFile.
    if (fd < 0)
        return Handle::failure(errno == EXDEV                ? Error::AccessDenied
                               : ownerOnly && errno == ELOOP ? Error::PathNotFound
                                                             : dosErrorOf(errno, missing));
    struct stat st;
    // A file being created may carry any mode until it is made owner-only; an existing one
    // opened as an owner file must already be. An empty file is not truncated: the file
    // system would take that for a file replaced in place and write it out at its close.
    const bool creating = flags & O_CREAT;
    // The order matters, as the first failure stops the chain: type and ownership are checked
    // before anything is truncated or changed in mode, and the mode of `like` comes last, over the
    // owner-only one.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pseudoFileSystem(fd) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (ownerOnly && !ownerfile::ours(st, !creating)) ||
        (ownerOnly && truncate && st.st_size > 0 && ftruncate(fd, 0) != 0) ||
        (ownerOnly && (flags & O_ACCMODE) != O_RDONLY && fchmod(fd, ownerfile::kHostMode) != 0) ||
        (ownerOnly && like && !takeModeOf(fd, *like))) {
        close(fd);
        return Handle::failure(Error::AccessDenied);
    }
    OpenFile f;
    f.fd = fd;
    f.mode = mode;
    f.drive = uint8_t(p.drive);
    f.hostPath = host;
    return installHandle(m, std::move(f));
}
}  // namespace

// Checks run from the request to the name to the existing entry, and the host file is touched only
// in openHost. A device name simply opens the device, for CreateMode::New too.
Handle createFile(Machine& m, std::string_view path, uint16_t attributes, CreateMode how, uint16_t modeOf) {
    if (attributes & (attr::Volume | attr::Directory)) return Handle::failure(Error::AccessDenied);
    const bool ownerOnly = attributes & ownerfile::kAttributeBit;
    struct stat like;
    const bool takesMode = ownerOnly && (attributes & ownerfile::kModeOfHandleBit);
    // The source's mode is read before the path is resolved, so a bad handle fails with nothing
    // created or truncated.
    if (takesMode) {
        OpenFile* source = openFileOf(m, modeOf);
        if (!source || source->fd < 0 || fstat(source->fd, &like) != 0) return Handle::failure(Error::InvalidHandle);
    }
    // The two extra bits go now, so that the later test of `attributes` sees only DOS's own.
    attributes &= uint16_t(~(ownerfile::kAttributeBit | ownerfile::kModeOfHandleBit));
    Resolution res = resolveForCall(m, path, true);
    if (res.error != Error::None) return Handle::failure(res.error);
    const ResolvedPath& p = res.path;
    // A name a link takes is taken for a new file, also when the link leads nowhere.
    if (how == CreateMode::New && !p.device && ownerfile::isLink(p.host())) return Handle::failure(Error::FileExists);
    if (ownerOnly && (p.device || ownerfile::isLink(p.host()))) return Handle::failure(Error::PathNotFound);
    if (p.device) return openDevice(m, *p.device, openmode::ReadWrite);
    if (p.final.empty() || !p.validName) return Handle::failure(Error::PathNotFound);
    if (p.kind == EntryKind::Directory || p.kind == EntryKind::Refused) return Handle::failure(Error::AccessDenied);
    AttributeStore& store = dosFiles(m).attributes;
    int flags = O_RDWR | O_CREAT | O_TRUNC;
    if (p.kind == EntryKind::File) {
        if (how == CreateMode::New) return Handle::failure(Error::FileExists);
        if (store.get(p.host()) & (attr::ReadOnly | attr::Hidden | attr::System))
            return Handle::failure(Error::AccessDenied);
    } else {
        // The name was missing when resolved; should a file appear there in the meantime, the open
        // fails instead of truncating it.
        flags |= O_EXCL;
    }
    Handle h = openHost(m, p, flags, openmode::ReadWrite, Error::PathNotFound, ownerOnly, takesMode ? &like : nullptr);
    // An existing file gets its attributes rewritten even when they are 0, since old ones may be
    // stored. A new file with attributes 0 needs no entry.
    if (h.ok() && (attributes || p.kind == EntryKind::File))
        store.set(descriptorPath(openFileOf(m, h.value)->fd), uint8_t(attributes | attr::Archive));
    return h;
}

// Tries generated eight-digit names until createFile accepts one; `name` is set only on success.
Handle createUniqueFile(Machine& m, std::string_view dir, uint16_t attributes, std::string& name) {
    std::string prefix(dir);
    // A bare "C:" gets no backslash, which would turn the drive's current directory into its root.
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/' && prefix.back() != ':') prefix += '\\';
    unsigned seed = unsigned(time(nullptr)) ^ unsigned(getpid() << 8);
    for (unsigned i = 0; i < 0x10000; ++i) {
        char unique[9];
        // The multiplier is odd, so no name repeats within the loop. With seed 0 the names run
        // 00000000, 9E3779B1, 3C6EF362.
        std::snprintf(unique, sizeof unique, "%08X", (seed + i * 2654435761u) & 0xFFFFFFFFu);
        Handle h = createFile(m, prefix + unique, attributes, CreateMode::New);
        // Only a taken name is worth another try; other errors would meet the next name as well.
        if (h.error == Error::FileExists) continue;
        if (h.ok()) name = unique;
        return h;
    }
    return Handle::failure(Error::AccessDenied);
}

Handle openFile(Machine& m, std::string_view path, uint8_t mode) {
    uint8_t access = mode & openmode::AccessMask;
    // Bits 4-6 hold the sharing mode, 0 to 4. Mode 42h passes (access 2, sharing 4), while 52h
    // fails with sharing 5.
    if (access > openmode::ReadWrite || ((mode >> 4) & 7) > 4) return Handle::failure(Error::InvalidAccess);
    const bool ownerOnly = mode & ownerfile::kOpenModeBit;
    mode &= uint8_t(~ownerfile::kOpenModeBit);
    Resolution res = resolveForCall(m, path, access != openmode::Read);
    if (res.error != Error::None) return Handle::failure(res.error);
    const ResolvedPath& p = res.path;
    if (ownerOnly && (p.device || ownerfile::isLink(p.host()))) return Handle::failure(Error::PathNotFound);
    if (p.device) return openDevice(m, *p.device, mode);
    if (p.final.empty()) return Handle::failure(Error::PathNotFound);
    if (p.kind == EntryKind::Directory || p.kind == EntryKind::Refused) return Handle::failure(Error::AccessDenied);
    if (!p.validName || p.kind == EntryKind::Missing) return Handle::failure(Error::FileNotFound);
    if (access != openmode::Read && (dosFiles(m).attributes.get(p.host()) & attr::ReadOnly))
        return Handle::failure(Error::AccessDenied);
    // Here fd refers to the copy while hostPath keeps the name the program opened. Opening for
    // reading uses the file itself.
    if (access != openmode::Read && servedAsPrivateCopy(p.host())) {
        OpenFile f;
        if (Error e = openPrivateCopy(p.host(), f); e != Error::None) return Handle::failure(e);
        f.mode = mode;
        f.drive = uint8_t(p.drive);
        f.hostPath = p.host();
        return installHandle(m, std::move(f));
    }
    int flags = access == openmode::Read ? O_RDONLY : access == openmode::Write ? O_WRONLY : O_RDWR;
    return openHost(m, p, flags, mode, Error::FileNotFound, ownerOnly);
}

Error closeHandle(Machine& m, uint16_t handle) {
    JobFileTable jft(m.mem(), currentPsp(m));
    uint8_t index = jft.get(handle);
    DosFiles& fs = dosFiles(m);
    if (index == JobFileTable::kClosed || !fs.files.get(index)) return Error::InvalidHandle;
    // The slot is freed before the release, so the handle is closed even when the release reports
    // an error.
    jft.set(handle, JobFileTable::kClosed);
    return fs.files.release(index, fs.attributes);
}

Handle readHandle(Machine& m, uint16_t handle, Far buffer, uint16_t count) {
    OpenFile* f = openFileOf(m, handle);
    if (!f) return Handle::failure(Error::InvalidHandle);
    if (!f->canRead()) return Handle::failure(Error::AccessDenied);
    if (f->device) return readDevice(m, *f, dosFiles(m).consolePending, buffer, count);
    // Straight into guest memory unless the buffer wraps; then through a host buffer.
    std::vector<uint8_t> bytes;
    // A buffer at offset FFF0h with count 20h wraps: 16 bytes belong at the segment's end and 16
    // at its start, so they go through `bytes`.
    uint8_t* into = guestRun(m.mem(), buffer, count);
    if (!into) {
        bytes.resize(count);
        into = bytes.data();
    }
    size_t got = 0;
    while (got < count) {
        ssize_t n = read(f->fd, into + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // An error after some bytes have arrived is not reported; the program gets the short
            // count.
            if (got == 0) return Handle::failure(Error::AccessDenied);
            break;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    if (!bytes.empty()) copyToGuest(m.mem(), buffer, bytes.data(), got);
    return Handle::of(uint16_t(got));
}

Handle writeHandle(Machine& m, uint16_t handle, Far data, uint16_t count) {
    OpenFile* f = openFileOf(m, handle);
    if (!f) return Handle::failure(Error::InvalidHandle);
    if (!f->canWrite()) return Handle::failure(Error::AccessDenied);
    if (f->device) return writeDevice(m, *f, data, count);
    // At position 100, a 300-byte file is cut to 100 bytes and a 50-byte one grows to 100, filled
    // with zeros.
    if (count == 0) {
        off_t pos = lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return Handle::failure(Error::AccessDenied);
        f->written = true;
        return Handle::of(0);
    }
    std::vector<uint8_t> bytes;
    const uint8_t* from = guestRun(m.mem(), data, count);
    if (!from) {
        bytes.resize(count);
        copyFromGuest(m.mem(), data, bytes.data(), count);
        from = bytes.data();
    }
    size_t put = 0;
    int err = 0;
    while (put < count) {
        ssize_t n = write(f->fd, from + put, count - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // disk full: the short count tells the program
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        put += size_t(n);
    }
    // A full disk or exhausted quota is a success with count 0, the way DOS reports it. Other
    // errors fail the call only when nothing was written.
    if (put == 0 && err != ENOSPC && err != EDQUOT) return Handle::failure(Error::AccessDenied);
    f->written = true;
    return Handle::of(uint16_t(put));
}

Result<uint32_t> seekHandle(Machine& m, uint16_t handle, uint8_t origin, uint32_t offset) {
    using R = Result<uint32_t>;
    OpenFile* f = openFileOf(m, handle);
    if (!f) return R::failure(Error::InvalidHandle);
    if (origin > 2) return R::failure(Error::InvalidFunction);
    if (f->device) return R::of(0);
    int64_t base = 0;
    if (origin == 1) {
        base = lseek(f->fd, 0, SEEK_CUR);
    } else if (origin == 2) {
        struct stat st;
        // The -1 joins a failed fstat with a failed lseek in the one test below.
        base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) return R::failure(Error::AccessDenied);
    // DOS's file pointer is 32 bits; a signed offset past the start wraps like it.
    uint32_t pos = uint32_t(base + int64_t(int32_t(offset)));
    // From position 10, offset FFFFFFF0h counts as -16 and gives FFFFFFFAh. From the start,
    // narrowing to 32 bits undoes the sign extension, so offsets of 80000000h and up stay as
    // given.
    if (lseek(f->fd, off_t(pos), SEEK_SET) < 0) return R::failure(Error::AccessDenied);
    return R::of(pos);
}

Handle duplicateHandle(Machine& m, uint16_t handle) {
    JobFileTable jft(m.mem(), currentPsp(m));
    uint8_t index = jft.get(handle);
    DosFiles& fs = dosFiles(m);
    if (index == JobFileTable::kClosed || !fs.files.get(index)) return Handle::failure(Error::InvalidHandle);
    auto copy = jft.freeHandle();
    // Checked before addRef, so a full job file table leaves the reference count unchanged.
    if (!copy) return Handle::failure(Error::TooManyOpenFiles);
    fs.files.addRef(index);
    jft.set(*copy, index);
    return Handle::of(*copy);
}

Error forceDuplicate(Machine& m, uint16_t handle, uint16_t target) {
    JobFileTable jft(m.mem(), currentPsp(m));
    uint8_t index = jft.get(handle);
    DosFiles& fs = dosFiles(m);
    if (index == JobFileTable::kClosed || !fs.files.get(index) || target >= jft.size()) return Error::InvalidHandle;
    // Without this, the close below could drop the entry's last reference just before it is
    // duplicated.
    if (target == handle) return Error::None;
    if (jft.get(target) != JobFileTable::kClosed) closeHandle(m, target);
    fs.files.addRef(index);
    jft.set(target, index);
    return Error::None;
}

Result<DosStamp> handleStamp(Machine& m, uint16_t handle) {
    using R = Result<DosStamp>;
    OpenFile* f = openFileOf(m, handle);
    if (!f) return R::failure(Error::InvalidHandle);
    // A stamp set through the handle wins over the host's time, which later writes would move.
    if (f->stampSet) return R::of(f->stamp);
    struct stat st;
    if (f->device || fstat(f->fd, &st) != 0) return R::of(stampOf(time(nullptr)));
    return R::of(stampOf(st.st_mtime));
}

Error setHandleStamp(Machine& m, uint16_t handle, DosStamp stamp) {
    OpenFile* f = openFileOf(m, handle);
    if (!f) return Error::InvalidHandle;
    if (f->device) return Error::None;
    f->stamp = stamp;
    f->stampSet = true;
    // A stamp with no host time leaves the file's time alone but stays in the entry, where
    // handleStamp finds it.
    time_t t = timeOf(stamp);
    if (t != -1) {
        // The first element is the access time, left as it is; only the modification time is set.
        struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
        futimens(f->fd, times);
    }
    return Error::None;
}

}  // namespace pc::dos
