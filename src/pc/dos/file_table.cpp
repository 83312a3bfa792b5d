/*
 * Keeps the open files of all processes in one reference-counted table and reads each process's
 * handles from a byte table in the PC's memory. A handle's byte is an index into the shared table,
 * and the host file is closed when the last reference goes.
 */
#include "pc/dos/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos/beneath.h"
#include "pc/dos/file_attributes.h"
#include "pc/dos/private_copy.h"
#include "pc/dos/process.h"

namespace pc::dos {

// An entry is free while refs is 0. The new one starts with a single reference, whatever count the
// caller's copy held.
std::optional<uint8_t> FileTable::add(OpenFile f) {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].refs) continue;
        files_[i] = std::move(f);
        files_[i].refs = 1;
        return uint8_t(i);
    }
    return std::nullopt;
}

OpenFile* FileTable::get(uint8_t index) {
    return index < files_.size() && files_[index].refs ? &files_[index] : nullptr;
}

void FileTable::addRef(uint8_t index) {
    if (OpenFile* f = get(index)) ++f->refs;
}

Error FileTable::release(uint8_t index, AttributeStore& attributes) {
    OpenFile* f = get(index);
    if (!f || --f->refs > 0) return Error::None;
    Error result = Error::None;
    if (f->fd >= 0 && f->privateCopy) {
        // Saved first, because closePrivateCopy gets the entry by reference.
        const bool written = f->written;
        result = closePrivateCopy(*f);
        if (written && result == Error::None) attributes.markArchive(f->copyTarget);
    } else if (f->fd >= 0) {
        // A stamp set by the program is applied at the last close, after its writes, which would
        // have changed the time again. Stamps naming no valid date are skipped.
        if (f->stampSet) {
            time_t t = timeOf(f->stamp);
            if (t != -1) {
                struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
                futimens(f->fd, times);
            }
        }
        // Needs the descriptor still open, as its path is derived from it.
        if (f->written) attributes.markArchive(descriptorPath(f->fd));  // the file itself
        close(f->fd);
    }
    *f = OpenFile{};
    return result;
}

int FileTable::inUse() const {
    int n = 0;
    for (const OpenFile& f : files_) n += f.refs ? 1 : 0;
    return n;
}

// Starts with the table at offset 18h of the PSP; a count and pointer in the PSP replace it only
// when both are nonzero.
JobFileTable::JobFileTable(Memory& mem, Segment psp) : mem_(mem), table_(0x18, psp.value), size_(0) {
    if (psp.value == 0) return;  // no process: no handles
    const Psp& p = mem.at<Psp>(Far(0, psp.value));
    size_ = kDefaultHandles;
    if (p.handleCount && !p.handleTable.isNull()) {
        size_ = p.handleCount;
        table_ = p.handleTable;
    }
}

// Returns the lowest closed handle: with 0-4 in use, 5.
std::optional<uint16_t> JobFileTable::freeHandle() const {
    for (uint16_t h = 0; h < size_; ++h)
        if (get(h) == kClosed) return h;
    return std::nullopt;
}

}  // namespace pc::dos
