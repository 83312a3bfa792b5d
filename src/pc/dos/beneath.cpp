#include "pc/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <vector>

namespace pc::dos {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

void appendParts(std::deque<std::string>& out, std::string_view path, bool front) {
    std::vector<std::string> parts;
    for (size_t i = 0; i < path.size();) {
        size_t slash = path.find('/', i);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(i, slash - i);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        i = slash + 1;
    }
    if (front) out.insert(out.begin(), parts.begin(), parts.end());
    else out.insert(out.end(), parts.begin(), parts.end());
}

// `hostPath` below `realRoot`, without the root and leading slash; false when not below it.
bool relativeToRoot(const std::string& realRoot, std::string_view hostPath, std::string_view& rel) {
    if (realRoot == "/") {
        rel = hostPath;
    } else {
        if (hostPath.compare(0, realRoot.size(), realRoot) != 0) return false;
        rel = hostPath.substr(realRoot.size());
        if (!rel.empty() && rel[0] != '/') return false;
    }
    while (!rel.empty() && rel[0] == '/') rel.remove_prefix(1);
    return true;
}

std::atomic<bool> noOpenat2{false};  // the kernel (or a filter) refused it once
std::atomic<bool> forceWalk{false};

// The kernel's own beneath-the-root lookup; -2 when this kernel (or its filter) lacks it or
// the path needs the walk (an absolute symlink that may still point inside).
int viaOpenat2(int rootFd, std::string_view rel, int flags, mode_t mode) {
    if (noOpenat2.load(std::memory_order_relaxed) || forceWalk.load(std::memory_order_relaxed)) return -2;
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    std::string path = rel.empty() ? std::string(".") : std::string(rel);
    // A '..' met while anything on the system is renamed gives EAGAIN: try again, and in the
    // end take the walk, which does not mind.
    long fd = -1;
    for (int tries = 0; tries < 8; ++tries) {
        fd = syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
        if (fd >= 0) return int(fd);
        if (errno != EAGAIN && errno != EINTR) break;
    }
    if (errno == EAGAIN) return -2;
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
        noOpenat2.store(true, std::memory_order_relaxed);
        return -2;
    }
    return errno == EXDEV ? -2 : -1;
}

constexpr int kMaxLinks = 40;

// Component by component from the root: every step is an openat with O_NOFOLLOW on the
// directory opened before it, and symlinks are resolved here, so nothing the kernel follows
// on its own can lead out.
int walk(int rootFd, const std::string& realRoot, std::deque<std::string> pending, int flags, mode_t mode) {
    if (pending.empty()) return openat(rootFd, ".", flags | O_CLOEXEC, mode);
    std::vector<std::string> at;  // resolved directories below the root
    Fd dir;
    // Starts again from the root (after '..' or an absolute link); false when that fails.
    auto restart = [&] {
        at.clear();
        dir.reset(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
        return dir.get() >= 0;
    };
    if (!restart()) return -1;
    int links = 0;
    while (!pending.empty()) {
        std::string c = std::move(pending.front());
        pending.pop_front();
        if (c == "..") {
            if (at.empty()) {
                errno = EXDEV;
                return -1;
            }
            at.pop_back();
            // Back to the parent by the path already resolved, again without following.
            pending.insert(pending.begin(), at.begin(), at.end());
            if (!restart()) return -1;
            if (pending.empty()) return openat(rootFd, ".", flags | O_CLOEXEC, mode);
            continue;
        }
        bool last = pending.empty();
        // A directory asked for is opened as a path first, so that a symlink shows as one.
        bool direct = last && !(flags & O_DIRECTORY);
        Fd f(direct ? openat(dir.get(), c.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                    : openat(dir.get(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        bool link = false;
        if (f.get() < 0) {
            if (!direct || errno != ELOOP || (flags & O_NOFOLLOW)) return -1;  // asked not to follow
            link = true;  // O_NOFOLLOW met a symlink as the last component
        } else {
            struct stat st;
            if (fstat(f.get(), &st) != 0) return -1;
            link = S_ISLNK(st.st_mode);
            if (!link && !direct && !S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return -1;
            }
        }
        if (!link) {
            if (direct) return f.release();
            if (last) return openat(f.get(), ".", flags | O_CLOEXEC, mode);
            at.push_back(c);
            dir.reset(f.release());
            continue;
        }
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return -1;
        }
        char target[PATH_MAX];
        ssize_t n = f.get() >= 0 ? readlinkat(f.get(), "", target, sizeof target - 1)
                                 : readlinkat(dir.get(), c.c_str(), target, sizeof target - 1);
        if (n < 0) return -1;
        std::string_view t(target, size_t(n));
        if (!t.empty() && t[0] == '/') {
            std::string_view rel;
            if (!relativeToRoot(realRoot, t, rel)) {
                errno = EXDEV;
                return -1;
            }
            if (!restart()) return -1;
            t = rel;
        }
        appendParts(pending, t, true);
        if (pending.empty()) return openat(dir.get(), ".", flags | O_CLOEXEC, mode);
    }
    errno = ENOENT;
    return -1;
}

}  // namespace

int openBeneath(const std::string& realRoot, const std::string& hostPath, int flags, mode_t mode) {
    std::string_view rel;
    if (realRoot.empty() || !relativeToRoot(realRoot, hostPath, rel)) {
        errno = EXDEV;
        return -1;
    }
    Fd root(open(realRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) return -1;
    int fd = viaOpenat2(root.get(), rel, flags, mode);
    if (fd != -2) return fd;
    std::deque<std::string> pending;
    appendParts(pending, rel, false);
    return walk(root.get(), realRoot, std::move(pending), flags, mode);
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void walkWithoutOpenat2(bool on) { forceWalk.store(on, std::memory_order_relaxed); }

ParentDir::~ParentDir() {
    if (fd >= 0) close(fd);
}

ParentDir openParentBeneath(const std::string& realRoot, const std::string& hostPath) {
    ParentDir p;
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) {
        errno = EINVAL;
        return p;
    }
    p.name = path.substr(slash + 1);
    if (p.name == "." || p.name == "..") {
        errno = EINVAL;
        return p;
    }
    std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    p.fd = openBeneath(realRoot, parent, O_PATH | O_DIRECTORY);
    return p;
}

}  // namespace pc::dos
