/*
 * Builds the DOS attribute byte of a host file from several sources and splits it up again. The
 * read-only and directory bits come from the host's permissions and file type, a dot name adds
 * hidden, and the rest is one kept byte that readKept finds and writeKept stores. A file without a
 * kept byte counts as having the archive bit alone, so untouched files need no record.
 */
#include "pc/dos/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace pc::dos {

namespace {
constexpr const char* kXattr = "user.dos.attrib";
constexpr uint8_t kKeptBits = attr::Hidden | attr::System | attr::Archive;

bool isDotName(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    std::string_view name = std::string_view(hostPath).substr(slash == std::string::npos ? 0 : slash + 1);
    return name.size() > 0 && name[0] == '.' && name != "." && name != "..";
}

// Root and the owner are judged by the owner write bit, because access() would let root write to a
// file with mode 0444; others are judged by access().
bool readOnly(const std::string& hostPath, const struct stat& st) {
    uid_t me = geteuid();
    if (me == 0 || st.st_uid == me) return !(st.st_mode & S_IWUSR);
    return access(hostPath.c_str(), W_OK) != 0;
}
}  // namespace

// Leaves `kept` alone when nothing is stored, so callers load the default first.
bool AttributeStore::readKept(const std::string& hostPath, const struct stat& st, uint8_t& kept) const {
    unsigned char v = 0;
    if (getxattr(hostPath.c_str(), kXattr, &v, 1) == 1) {
        kept = uint8_t(v & kKeptBits);
        return true;
    }
    auto it = side_.find({st.st_dev, st.st_ino});
    if (it == side_.end()) return false;
    kept = it->second;
    return true;
}

bool AttributeStore::writeKept(const std::string& hostPath, const struct stat& st, uint8_t kept) {
    unsigned char v = kept;
    if (setxattr(hostPath.c_str(), kXattr, &v, 1, 0) == 0) {
        side_.erase({st.st_dev, st.st_ino});
        return true;
    }
    // With these errors the host file cannot take the attribute, so the map keeps the byte; others
    // are reported as failure.
    if (errno != ENOTSUP && errno != EPERM && errno != EACCES && errno != ENOSPC) return false;
    side_[{st.st_dev, st.st_ino}] = kept;
    return true;
}

uint8_t AttributeStore::get(const std::string& hostPath, const struct stat& st) const {
    bool dir = S_ISDIR(st.st_mode);
    uint8_t kept = dir ? 0 : attr::Archive;
    readKept(hostPath, st, kept);
    uint8_t a = kept;
    if (dir) a |= attr::Directory;
    else if (readOnly(hostPath, st)) a |= attr::ReadOnly;
    if (isDotName(hostPath)) a |= attr::Hidden;
    return a;
}

uint8_t AttributeStore::get(const std::string& hostPath) const {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return 0;
    return get(hostPath, st);
}

bool AttributeStore::set(const std::string& hostPath, uint8_t attrs) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) && bool(attrs & attr::ReadOnly) != readOnly(hostPath, st)) {
        mode_t mode = st.st_mode & 07777;
        // Setting takes write permission from everyone, clearing gives it back to the owner alone:
        // 0664 becomes 0444, then 0644.
        mode = (attrs & attr::ReadOnly) ? mode_t(mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
        if (chmod(hostPath.c_str(), mode) != 0) return false;
    }
    uint8_t kept = attrs & kKeptBits;
    uint8_t old = S_ISDIR(st.st_mode) ? 0 : attr::Archive;
    bool had = readKept(hostPath, st, old);
    // Plain 20h on a file without a record is the default and writes nothing; an existing record
    // is rewritten.
    if (had || kept != old) return writeKept(hostPath, st, kept);
    return true;
}

void AttributeStore::markArchive(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return;
    uint8_t kept = 0;
    // Without a record the bit already reads as set.
    if (readKept(hostPath, st, kept) && !(kept & attr::Archive)) writeKept(hostPath, st, kept | attr::Archive);
}

void AttributeStore::forget(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0) side_.erase({st.st_dev, st.st_ino});
}

}  // namespace pc::dos
