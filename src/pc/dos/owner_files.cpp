#include "pc/dos/owner_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "pc/dos/beneath.h"
#include "pc/dos/dos_files.h"

namespace pc::dos::ownerfile {

namespace {

// The directories this machine holds, by device and inode, with the descriptor whose lock
// holds each.
struct HeldDirectories {
    HeldDirectories() = default;
    HeldDirectories(const HeldDirectories&) = delete;
    HeldDirectories& operator=(const HeldDirectories&) = delete;
    ~HeldDirectories() {
        for (auto& [key, fd] : held) close(fd);
    }
    std::map<std::pair<dev_t, ino_t>, int> held;
};

HeldDirectories& heldDirectories(Machine& m) {
    if (HeldDirectories* h = m.find<HeldDirectories>()) return *h;
    return m.addComponent<HeldDirectories>();
}

// The directory of `path` opened beneath its drive's root (not ok when there is none), and
// its stat.
ParentDir openDirectory(Machine& m, std::string_view path, struct stat& st) {
    Resolution res = resolveForCall(m, path, true);
    if (res.error != Error::None || res.path.device || res.path.final.empty()) return ParentDir{};
    ParentDir d = openParentBeneath(res.path.realRoot, res.path.host());
    if (d.ok() && (fstat(d.fd, &st) != 0 || !S_ISDIR(st.st_mode))) return ParentDir{};
    return d;
}

}  // namespace

bool isLink(const std::string& hostPath) {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ours(const struct stat& st, bool privateMode) {
    return st.st_uid == geteuid() && st.st_nlink == 1 && !(privateMode && (st.st_mode & 077));
}

Refusal holdDirectory(Machine& m, std::string_view path) {
    struct stat st;
    ParentDir d = openDirectory(m, path, st);
    if (!d.ok()) return Refusal::Unreachable;
    // Sticky or not, others who may write the directory can take a name before we create
    // it (a second swap file exists only during an exchange), so none is shared.
    if (st.st_uid != geteuid() && st.st_uid != 0) return Refusal::ForeignDirectory;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return Refusal::SharedDirectory;
    struct stat at;
    if (fstatat(d.fd, d.name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 && (!S_ISREG(at.st_mode) || !ours(at, false)))
        return Refusal::ForeignFile;
    HeldDirectories& h = heldDirectories(m);
    auto key = std::make_pair(st.st_dev, st.st_ino);
    if (h.held.count(key)) return Refusal::None;
    int fd = openat(d.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Refusal::Unreachable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return Refusal::InUse;
    }
    h.held[key] = fd;
    return Refusal::None;
}

void releaseDirectory(Machine& m, std::string_view path) {
    struct stat st;
    HeldDirectories* h = m.find<HeldDirectories>();
    if (!h || !openDirectory(m, path, st).ok()) return;
    auto it = h->held.find(std::make_pair(st.st_dev, st.st_ino));
    if (it == h->held.end()) return;
    close(it->second);
    h->held.erase(it);
}

}  // namespace pc::dos::ownerfile
