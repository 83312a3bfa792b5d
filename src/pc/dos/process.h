// DOS processes as the rest of DOS sees them: the PSP layout, the current PSP and DTA, and
// the hooks through which the file system takes part in a process's life.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pc/dos/kernel.h"
#include "pc/machine.h"

namespace pc::dos {

constexpr uint16_t kPspParagraphs = 0x10;  // 256 bytes
constexpr uint16_t kDefaultHandles = 20;   // entries of the handle table inside the PSP
constexpr uint8_t kClosedHandle = 0xFF;    // handle table entry of a closed handle

#pragma pack(push, 1)
struct Psp {
    uint8_t int20[2];        // 00 CD 20
    uint16_t memoryTop;      // 02 segment just past the program's block
    uint8_t reserved04;      // 04
    uint8_t cpmCall[5];      // 05 far call to DOS
    Far terminateVector;     // 0A INT 22h at start
    Far breakVector;         // 0E INT 23h at start
    Far criticalVector;      // 12 INT 24h at start
    uint16_t parent;         // 16 parent PSP
    uint8_t handles[20];     // 18 job file table: system file numbers, FFh = closed
    uint16_t environment;    // 2C environment segment
    Far stack;               // 2E SS:SP at the last INT 21h
    uint16_t handleCount;    // 32 entries of the handle table
    Far handleTable;         // 34 the handle table (normally PSP:0018)
    Far previous;            // 38 previous PSP (SHARE)
    uint8_t reserved3c[4];   // 3C
    uint8_t version[2];      // 40 DOS version reported to this program (major, minor)
    uint8_t reserved42[14];  // 42
    uint8_t dispatch[3];     // 50 CD 21 CB
    uint8_t reserved53[9];   // 53
    uint8_t fcb1[16];        // 5C default FCB 1
    uint8_t fcb2[20];        // 6C default FCB 2
    uint8_t tail[128];       // 80 command tail: length, characters, 0Dh; default DTA
};
#pragma pack(pop)
static_assert(sizeof(Psp) == 0x100);
static_assert(offsetof(Psp, terminateVector) == 0x0A);
static_assert(offsetof(Psp, parent) == 0x16);
static_assert(offsetof(Psp, handles) == 0x18);
static_assert(offsetof(Psp, environment) == 0x2C);
static_assert(offsetof(Psp, handleCount) == 0x32);
static_assert(offsetof(Psp, handleTable) == 0x34);
static_assert(offsetof(Psp, dispatch) == 0x50);
static_assert(offsetof(Psp, fcb1) == 0x5C);
static_assert(offsetof(Psp, fcb2) == 0x6C);
static_assert(offsetof(Psp, tail) == 0x80);

inline Psp& pspAt(Machine& m, Segment psp) { return m.mem().at<Psp>(Far(0, psp.value)); }

// The current process (functions 50h/51h/62h) and disk transfer area (1Ah/2Fh).
Segment currentPsp(const Machine& m);
void setCurrentPsp(Machine& m, Segment psp);
Far currentDta(const Machine& m);
void setCurrentDta(Machine& m, Far dta);

// The handle table of a process (PSP 34h) and its number of entries (PSP 32h).
Far handleTable(const Machine& m, Segment psp);
uint16_t handleCount(const Machine& m, Segment psp);

// The DOS version programs see (function 30h), major in the high byte.
uint16_t dosVersion(const Machine& m);

// A host file descriptor with one owner: closed when the owner goes.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    OwnedFd& operator=(OwnedFd&& o) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd();
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

// The file a DOS path names, opened for EXEC to read.
struct FileLookup {
    Error error = Error::None;  // None: the file is open; else FileNotFound, PathNotFound, AccessDenied...
    std::string fullPath;       // canonical DOS path, e.g. C:\USR\BIN\PROG.EXE
    OwnedFd file;               // open for reading when error is None
};

// What the file system does for processes. The kernel calls these; unset hooks are skipped.
struct ProcessFileHooks {
    // Fills the handle table of a new process (it arrives all FFh) from its parent's:
    // inherited handles share the parent's open files. `parent` 0 means the first process
    // of the machine, which gets the standard handles (0-2 CON, 3 AUX, 4 PRN). Called for
    // that first process as soon as the hooks are set, if it exists already.
    std::function<void(Machine&, Segment parent, Segment child)> inheritHandles;
    // Closes every handle the process still holds; called when it ends (not when it stays
    // resident).
    std::function<void(Machine&, Segment psp)> closeAllHandles;
    // Resolves a DOS path as the file functions would (drive, current directory, case, the
    // NAME.EXE rule) and opens the regular file it names for reading, beneath its drive's root.
    std::function<FileLookup(Machine&, std::string_view dosPath)> openProgramFile;
    // The DOS form of a host directory (C:\USR\BIN for /usr/bin), nullopt when no drive
    // reaches it; used to translate the host PATH.
    std::function<std::optional<std::string>(Machine&, std::string_view hostDir)> dosPathOf;
};
void setProcessFileHooks(Machine& m, ProcessFileHooks hooks);

}  // namespace pc::dos
