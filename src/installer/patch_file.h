// PatchFile: the executable opened for reading and writing, searched backwards in 4096-byte
// windows for identification strings and patched in place. It lives in the program's image
// heap; its window buffer too, so DOS reads straight into it.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/image_heap.h"
#include "pc/machine.h"

namespace installer {

// How Close sets the file's date and time.
enum class CloseMode : uint8_t {
    Restore = 0,   // the date and time read when the file was opened
    Today = 1,     // today's date with the time of day read when the file was opened
    LeaveDos = 2,  // whatever DOS sets (any other mode)
};

class PatchFile : public pc::ImageObject {
public:
    static constexpr uint16_t kWindow = 4096;
    static constexpr uint16_t kNoMemory = 8;
    static constexpr uint16_t kIoErrorBase = 10000;  // last error = DOS error + this

    // Opens `name` (a DOS path) for reading and writing and remembers its date and time.
    // nullptr with *error set to the DOS error, or 8 when memory is short.
    static PatchFile* open(pc::Machine& m, std::string_view name, CloseMode mode, uint16_t* error);

    // Searches for `pattern` (at most kWindow - 1 bytes) from the end of the file backwards;
    // on success position() is the offset of its first byte. The occurrence found is the one
    // nearest the end of the file (within one window, the first there). A seek or read error
    // ends the search as a failure.
    bool find(pc::Machine& m, std::span<const uint8_t> pattern);
    uint32_t position() const { return position_; }

    // Transfer exactly `count` bytes at `offset` from/to PC memory at `buffer`; a failure sets
    // the last error (DOS error + 10000) and returns false.
    bool readAt(pc::Machine& m, uint32_t offset, pc::Far buffer, uint16_t count);
    bool writeAt(pc::Machine& m, uint32_t offset, pc::Far buffer, uint16_t count);
    // Returns and clears the last error (0: none).
    uint16_t lastError();

    // Releases the buffer, sets the date and time by the close mode, closes the file and
    // destroys the object. The DOS error of the close, 0 when none: for an executable the
    // writes reach the file only there (kChangedSinceRead when another writer changed it
    // since it was opened, and the file is left as that writer made it).
    uint16_t close(pc::Machine& m);
    // Closes the file unwritten, its date and time as they were, and destroys the object.
    void discard(pc::Machine& m);
    static constexpr uint16_t kChangedSinceRead = 0x20;  // DOS: sharing violation

    uint16_t handle() const { return handle_; }
    uint16_t openedDate() const { return date_; }
    uint16_t openedTime() const { return time_; }

private:
    PatchFile() = default;
    bool fill(pc::Machine& m, uint32_t start, uint16_t at, uint16_t count, uint16_t* got);
    int search(std::span<const uint8_t> pattern, uint16_t count) const;

    uint16_t handle_ = 0;
    uint8_t* buffer_ = nullptr;  // kWindow bytes in the image heap
    uint32_t windowStart_ = 0;
    uint32_t position_ = 0;
    uint16_t date_ = 0, time_ = 0;
    CloseMode mode_ = CloseMode::Today;
    uint16_t lastError_ = 0;
};

}  // namespace installer
