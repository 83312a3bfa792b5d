// Owner files: an extension of this PC's DOS for files that hold a user's own data (swap
// files of a resident program). Asked for with bit 15 of the attribute word of functions 3Ch,
// 5Bh and 43h/01h, or bit 3 (reserved in DOS) of the open mode of function 3Dh:
// - a file created (or truncated) that way is owner-only on the host (0600 whatever the umask);
// - a symbolic link at the final name is never followed: the call fails with error 3 (path
//   not found) and the link and what it leads to stay untouched. Create new (5Bh), owner file
//   or not, fails with error 50h (file exists) for a name a link takes, even one that leads
//   nowhere: the name is not free.
// With bit 14 of the attribute word as well (3Ch and 5Bh), the file created is a copy's home:
// it takes the host permission bits of the file open as handle BX instead of 0600 (a backup
// shared as widely as its original, and no wider); a group's bits are kept only when the new
// file can be given that file's group.
#pragma once
#include <cstdint>
#include <string>

namespace pc::dos::ownerfile {

constexpr uint16_t kAttributeBit = 0x8000;
constexpr uint16_t kModeOfHandleBit = 0x4000;
constexpr uint8_t kOpenModeBit = 0x08;
constexpr unsigned kHostMode = 0600;

// The final component of `hostPath` is a symbolic link (not followed).
bool isLink(const std::string& hostPath);

}  // namespace pc::dos::ownerfile
