// DOS's system file table (open files and devices, shared by duplicated and inherited
// handles) and a PSP's job file table, which maps a process's handles into it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/dos/dos_names.h"
#include "pc/dos/dos_result.h"
#include "pc/dos/dos_time.h"
#include "pc/memory.h"

namespace pc::dos {

class AttributeStore;

namespace openmode {
constexpr uint8_t AccessMask = 0x07;
constexpr uint8_t Read = 0x00;
constexpr uint8_t Write = 0x01;
constexpr uint8_t ReadWrite = 0x02;
constexpr uint8_t NoInherit = 0x80;
}  // namespace openmode

// What a host file was when it was read: a private copy is put in its place only while it
// still is (private_copy.h).
struct HostIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    uint64_t digest = 0;  // of its bytes (file times are coarse: a write may leave them)
    bool operator==(const HostIdentity&) const = default;
};

struct OpenFile {
    int refs = 0;                    // handles (in any PSP) that refer to this entry
    std::optional<DeviceId> device;  // a character device, else a host file
    int fd = -1;
    uint8_t mode = 0;   // open mode byte of function 3Dh
    uint8_t drive = 0;  // 0 = A:
    std::string hostPath;
    bool written = false;
    bool stampSet = false;  // date and time set by 5701h: kept when closing
    DosStamp stamp;
    bool raw = false;          // device in binary mode (IOCTL 4401h bit 5)
    bool privateCopy = false;  // fd is a private copy of an executable (private_copy.h)
    std::string copyTarget;    // the file the copy replaces: hostPath with its links resolved
    HostIdentity copiedFrom;   // that file as it was when the copy was taken

    bool canRead() const { return (mode & openmode::AccessMask) != openmode::Write; }
    bool canWrite() const { return (mode & openmode::AccessMask) != openmode::Read; }
};

class FileTable {
public:
    static constexpr int kCapacity = 40;  // FILES=40
    // Takes `f` with one reference; nullopt when the table is full.
    std::optional<uint8_t> add(OpenFile f);
    OpenFile* get(uint8_t index);
    void addRef(uint8_t index);
    // Drops one reference; the last one closes the host file and keeps a set date and time.
    // The error of that close (a private copy that could not replace its file), else None.
    Error release(uint8_t index, AttributeStore& attributes);
    int inUse() const;

private:
    std::array<OpenFile, kCapacity> files_;
};

// The job file table of a PSP: its size at PSP:32h and far pointer at PSP:34h (DOS 3+),
// else the 20 bytes at PSP:18h.
class JobFileTable {
public:
    static constexpr uint8_t kClosed = 0xFF;  // as kClosedHandle
    JobFileTable(Memory& mem, Segment psp);
    uint16_t size() const { return size_; }
    uint8_t get(uint16_t handle) const { return handle < size_ ? mem_.read8(table_ + handle) : kClosed; }
    void set(uint16_t handle, uint8_t index) { mem_.write8(table_ + handle, index); }
    std::optional<uint16_t> freeHandle() const;

private:
    Memory& mem_;
    Far table_;
    uint16_t size_;
};

}  // namespace pc::dos
