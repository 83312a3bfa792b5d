/*
 * Lets a host executable be rewritten without touching it until the end. openPrivateCopy fills a
 * nameless temporary file in the target's directory and returns its descriptor, which then takes
 * the reads and writes. closePrivateCopy gives a written copy a temporary name and renames it over
 * the target; an unwritten one vanishes with its descriptor. The copy must share the target's
 * directory because link and rename cannot cross file systems.
 */
#include "pc/dos/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// A write may take fewer bytes than asked, so the inner loop goes on from where it stopped. A
// result of 0 counts as failure, or the loop could spin for ever.
bool copyAll(int from, int to) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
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

}  // namespace

bool servedAsPrivateCopy(const std::string& hostPath) {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

Result<int> openPrivateCopy(const std::string& hostPath) {
    std::string dir = directoryOf(hostPath);
    if (!directoryWritable(dir)) return Result<int>::failure(Error::AccessDenied);
    int src = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (src < 0) return Result<int>::failure(dosErrorOf(errno));
    struct stat st;
    if (fstat(src, &st) != 0) {
        close(src);
        return Result<int>::failure(Error::AccessDenied);
    }
    // Mode 0600 keeps the copy closed to other users until the original's mode is set below.
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // close may overwrite errno, so it is saved first.
        int e = errno;
        close(src);
        return Result<int>::failure(dosErrorOf(e, Error::AccessDenied));
    }
    bool ok = copyAll(src, fd);
    close(src);
    // Mode and owner as the file had them (the owner only where this process may give it).
    if (ok) ok = fchmod(fd, st.st_mode & 07777) == 0;
    // An ordinary user may be unable to give the file away, so a failed fchown is fatal only for
    // root.
    if (ok && fchown(fd, st.st_uid, st.st_gid) != 0 && geteuid() == 0) ok = false;
    // Copying left the offset at the end, but a newly opened file must start at 0.
    if (ok) ok = lseek(fd, 0, SEEK_SET) == 0;
    // The copy shows the file's own date and time until it is written.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // This follows the copying because each write would set a new modification time. A failure
    // here does not spoil the copy.
    if (ok) futimens(fd, times);
    if (!ok) {
        close(fd);
        return Result<int>::failure(Error::AccessDenied);
    }
    return Result<int>::of(fd);
}

void closePrivateCopy(OpenFile& f) {
    if (f.written) {
        // UTIME_OMIT leaves the access time alone. The stamp is set before the rename, so the file
        // appears under its real name with its date already right.
        if (f.stampSet) {
            time_t t = timeOf(f.stamp);
            if (t != -1) {
                struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
                futimens(f.fd, times);
            }
        }
        // The data goes to disk before the rename, so a crash cannot leave the target's name on
        // contents not yet stored.
        fsync(f.fd);
        std::string name = nameCopy(f.fd, f.hostPath);
        // If the rename fails, the temporary name is removed and the target stays as it was.
        if (!name.empty() && rename(name.c_str(), f.hostPath.c_str()) != 0) unlink(name.c_str());
    }
    close(f.fd);
    f.fd = -1;
}

}  // namespace pc::dos
