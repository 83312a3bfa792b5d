// DOS file attributes over host files: read-only follows the host's write permission, hidden
// and system (and archive) live in a user extended attribute, or in a side record where the
// host file system keeps none; dot-files always count as hidden.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace pc::dos {

namespace attr {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t System = 0x04;
constexpr uint8_t Volume = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
constexpr uint8_t Device = 0x40;
}  // namespace attr

class AttributeStore {
public:
    // The attribute byte of an existing host file or directory (st: its stat, links followed).
    uint8_t get(const std::string& hostPath, const struct stat& st) const;
    uint8_t get(const std::string& hostPath) const;
    // Sets read-only, hidden, system and archive; false when the host refuses.
    bool set(const std::string& hostPath, uint8_t attrs);
    // A file was written: DOS sets its archive bit.
    void markArchive(const std::string& hostPath);
    // The file is about to be deleted: its side record must not pass to a reused inode.
    void forget(const std::string& hostPath);

private:
    using Key = std::pair<dev_t, ino_t>;
    bool readKept(const std::string& hostPath, const struct stat& st, uint8_t& kept) const;
    bool writeKept(const std::string& hostPath, const struct stat& st, uint8_t kept);
    std::map<Key, uint8_t> side_;
};

}  // namespace pc::dos
