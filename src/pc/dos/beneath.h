// Host files opened beneath a drive's root. The lookup and the use are one kernel operation,
// so a directory swapped for a symlink between a check and an open never leads outside.
#pragma once
#include <sys/types.h>

#include <string>

namespace pc::dos {

// Opens `hostPath` (absolute, at or below `realRoot`) with open(2) `flags` and `mode`.
// Symlinks are followed only while they stay below the root (an absolute one that names a
// place inside the root counts as inside); anything that would leave it fails with EXDEV.
// Uses openat2 with RESOLVE_BENEATH where the kernel has it, else walks the path component by
// component with O_NOFOLLOW, resolving symlinks itself. -1 with errno on failure.
int openBeneath(const std::string& realRoot, const std::string& hostPath, int flags, mode_t mode = 0);

// Makes every later openBeneath take the component walk, as on a kernel without openat2
// (for tests of that road); false gives the kernel's lookup back where it exists.
void walkWithoutOpenat2(bool on);

// A path naming exactly the file `fd` holds (its descriptor link under /proc/self/fd), for
// the path-taking calls (chmod, xattrs) that must act on what was opened beneath the root.
std::string descriptorPath(int fd);

// The directory holding the last component of `hostPath`, opened beneath the root as an
// O_PATH descriptor, for the *at() calls that act on a name without following it.
struct ParentDir {
    int fd = -1;
    std::string name;  // the last component
    ParentDir() = default;
    ParentDir(const ParentDir&) = delete;
    ParentDir& operator=(const ParentDir&) = delete;
    ParentDir(ParentDir&& o) noexcept : fd(o.fd), name(std::move(o.name)) { o.fd = -1; }
    ~ParentDir();
    bool ok() const { return fd >= 0; }
};
ParentDir openParentBeneath(const std::string& realRoot, const std::string& hostPath);

}  // namespace pc::dos
