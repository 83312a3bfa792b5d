#include "pc/dos/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "pc/dos/host_errors.h"

namespace pc::dos {

namespace {

// "/usr/bin/prog" gives "/usr/bin", "/prog" gives "/" and "prog" gives ".".
std::string directoryOf(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// The write permission DOS shows for the directory: as for files, root and the owner go by
// the owner's write bit.
bool directoryWritable(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return false;
    uid_t me = geteuid();
    // access would let root write anywhere, so a directory of mode 0555 is refused here by its
    // owner bit.
    if (me == 0 || st.st_uid == me) return st.st_mode & S_IWUSR;
    return access(dir.c_str(), W_OK) == 0;
}

// A 64-bit FNV-1a digest over bytes, carried across pieces.
void digestOf(uint64_t& h, const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 0x100000001B3u;
}
constexpr uint64_t kDigestStart = 0xCBF29CE484222325u;

// Copies `from` to `to` (or only reads it when `to` is -1), its digest in `digest`.
bool copyAll(int from, int to, uint64_t& digest) {
    char buf[65536];
    digest = kDigestStart;
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        digestOf(digest, buf, size_t(n));
        if (to < 0) continue;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// Gives the nameless copy a unique name beside the target; that name, or "" on failure.
std::string nameCopy(int fd, const std::string& target) {
    std::string dir = directoryOf(target);
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole path is the base name.
    std::string base = target.substr(target.rfind('/') + 1);
    char procPath[64];
    // Following the /proc link lets linkat name an O_TMPFILE file without special privileges.
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    unsigned seed = unsigned(time(nullptr)) ^ unsigned(getpid()) << 12;
    for (unsigned i = 0; i < 100; ++i) {
        char suffix[16];
        // The multiplier is odd, so the 100 tries give 100 different suffixes modulo 2^32.
        std::snprintf(suffix, sizeof suffix, ".%08x", seed + i * 2654435761u);
        std::string name = dir + "/." + base + suffix;
        if (linkat(AT_FDCWD, procPath, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        // Only a name already taken is worth another try.
        if (errno != EEXIST) break;
    }
    return {};
}

// The file a descriptor has open, by its path with every link resolved; "" when unknown.
std::string descriptorTarget(int fd) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    ssize_t n = readlink(procPath, buf, sizeof buf - 1);
    if (n <= 0 || buf[0] != '/') return {};
    return std::string(buf, size_t(n));
}

HostIdentity identityOf(const struct stat& st, uint64_t digest) {
    HostIdentity id;
    id.digest = digest;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

// `path` is still the regular file `was` describes, bytes included.
bool unchanged(const std::string& path, const HostIdentity& was) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    uint64_t digest = 0;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && identityOf(st, was.digest) == was &&
                copyAll(fd, -1, digest) && digest == was.digest;
    close(fd);
    return same;
}

}  // namespace

bool servedAsPrivateCopy(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

Error openPrivateCopy(const std::string& hostPath, OpenFile& f) {
    int src = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (src < 0) return dosErrorOf(errno);
    struct stat st;
    std::string target = descriptorTarget(src);
    if (fstat(src, &st) != 0 || target.empty()) {
        close(src);
        return Error::AccessDenied;
    }
    std::string dir = directoryOf(target);
    if (!directoryWritable(dir)) {
        close(src);
        return Error::AccessDenied;
    }
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        int e = errno;
        close(src);
        return dosErrorOf(e, Error::AccessDenied);
    }
    uint64_t digest = 0;
    bool ok = copyAll(src, fd, digest);
    close(src);
    // Mode and owner as the file had them (the owner only where this process may give it).
    if (ok) ok = fchmod(fd, st.st_mode & 07777) == 0;
    if (ok && fchown(fd, st.st_uid, st.st_gid) != 0 && geteuid() == 0) ok = false;
    if (ok) ok = lseek(fd, 0, SEEK_SET) == 0;
    // The copy shows the file's own date and time until it is written.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (ok) futimens(fd, times);
    if (!ok) {
        close(fd);
        return Error::AccessDenied;
    }
    f.fd = fd;
    f.privateCopy = true;
    f.copyTarget = target;
    f.copiedFrom = identityOf(st, digest);
    return Error::None;
}

Error closePrivateCopy(OpenFile& f) {
    Error result = Error::None;
    if (f.written) {
        if (f.stampSet) {
            time_t t = timeOf(f.stamp);
            if (t != -1) {
                struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
                futimens(f.fd, times);
            }
        }
        fsync(f.fd);
        if (!unchanged(f.copyTarget, f.copiedFrom)) {
            result = Error::SharingViolation;
        } else {
            std::string name = nameCopy(f.fd, f.copyTarget);
            if (name.empty()) {
                result = Error::AccessDenied;
            } else if (rename(name.c_str(), f.copyTarget.c_str()) != 0) {
                unlink(name.c_str());
                result = Error::AccessDenied;
            }
        }
    }
    close(f.fd);
    f.fd = -1;
    return result;
}

}  // namespace pc::dos
