#include "installer/patch_file.h"

#include <algorithm>
#include <cstring>

#include "dosapi/dos_calls.h"
#include "toolkit/toolkit_data.h"

namespace installer {

namespace dos = ::dosapi;

PatchFile* PatchFile::open(pc::Machine& m, std::string_view name, CloseMode mode, uint16_t* error) {
    pc::ImageHeap& heap = toolkit::imageHeap(m);
    PatchFile* f = new (heap) PatchFile();
    uint8_t* buffer = f ? static_cast<uint8_t*>(heap.allocate(kWindow)) : nullptr;
    if (!buffer) {
        delete f;
        *error = kNoMemory;
        return nullptr;
    }
    f->buffer_ = buffer;
    // DOS takes the name through a far pointer, so it is put into the image heap for the length of
    // the call.
    dos::PathZ* path = new (heap.allocate(sizeof(dos::PathZ))) dos::PathZ;
    if (!path) {
        heap.release(buffer, kWindow);
        delete f;
        *error = kNoMemory;
        return nullptr;
    }
    path->set(name);
    dos::Result r = dos::open(m, dos::farOf(m, path), 0x02);
    heap.release(path, sizeof(dos::PathZ));
    if (!r.ok()) {
        heap.release(buffer, kWindow);
        delete f;
        *error = r.error;
        return nullptr;
    }
    f->handle_ = uint16_t(r.value);
    f->mode_ = mode;
    if (dos::Result s = dos::fileStamp(m, f->handle_); s.ok()) {
        f->date_ = uint16_t(s.value >> 16);
        f->time_ = uint16_t(s.value);
    }
    *error = 0;
    return f;
}

// Reads up to `count` bytes at file offset `start` into buffer[at..]; false on a DOS error.
bool PatchFile::fill(pc::Machine& m, uint32_t start, uint16_t at, uint16_t count, uint16_t* got) {
    dos::Result s = dos::seek(m, handle_, start);
    if (!s.ok() || s.value != start) return false;
    dos::Result r = dos::read(m, handle_, dos::farOf(m, buffer_ + at), count);
    if (!r.ok()) return false;
    *got = uint16_t(r.value);
    return true;
}

int PatchFile::search(std::span<const uint8_t> pattern, uint16_t count) const {
    if (pattern.empty() || count < pattern.size()) return -1;
    const uint8_t* end = buffer_ + count;
    const uint8_t* begin = buffer_;
    const uint8_t* hit = std::search(begin, end, pattern.data(), pattern.data() + pattern.size());
    return hit == end ? -1 : int(hit - buffer_);
}

bool PatchFile::find(pc::Machine& m, std::span<const uint8_t> pattern) {
    const uint16_t len = uint16_t(pattern.size());
    // A pattern as long as the window would make step 0, and the search could never move back.
    if (len == 0 || len >= kWindow) return false;
    const uint16_t step = uint16_t(kWindow - len);
    dos::Result size = dos::seekEnd(m, handle_);
    if (!size.ok()) return false;
    windowStart_ = size.value > kWindow ? size.value - kWindow : 0;
    uint16_t n = 0;
    if (!fill(m, windowStart_, 0, kWindow, &n)) return false;
    int index = search(pattern, n);
    while (index < 0) {
        if (windowStart_ == 0) return false;
        // Keep the window's first pattern-length bytes at the buffer's end, so an occurrence
        // that spans the boundary with the window read next is found.
        std::memmove(buffer_ + step, buffer_, len);
        // With a 16-byte pattern step is 4080. A 10000-byte file is read first from 5904, then
        // from 1824 up to 5903, and the 16 bytes kept from 5904 on follow directly behind.
        windowStart_ = windowStart_ > step ? windowStart_ - step : 0;
        uint16_t got = 0;
        if (!fill(m, windowStart_, 0, step, &got)) return false;
        // After a short read the kept bytes move down to close the gap behind the data.
        if (got < step) std::memmove(buffer_ + got, buffer_ + step, len);
        if (got > 0) index = search(pattern, uint16_t(got + len));
        else return false;
    }
    position_ = windowStart_ + uint32_t(index);
    return true;
}

bool PatchFile::readAt(pc::Machine& m, uint32_t offset, pc::Far buffer, uint16_t count) {
    dos::Result r = dos::readAt(m, handle_, offset, buffer, count);
    // DOS error 5 is stored as 10005. A later success does not clear it.
    if (!r.ok()) lastError_ = uint16_t(r.error + kIoErrorBase);
    return r.ok();
}

bool PatchFile::writeAt(pc::Machine& m, uint32_t offset, pc::Far buffer, uint16_t count) {
    dos::Result r = dos::writeAt(m, handle_, offset, buffer, count);
    if (!r.ok()) lastError_ = uint16_t(r.error + kIoErrorBase);
    return r.ok();
}

uint16_t PatchFile::lastError() {
    uint16_t e = lastError_;
    lastError_ = 0;
    return e;
}

uint16_t PatchFile::close(pc::Machine& m) {
    toolkit::imageHeap(m).release(buffer_, kWindow);
    buffer_ = nullptr;
    switch (mode_) {
    case CloseMode::Restore: dos::setFileStamp(m, handle_, date_, time_); break;
    case CloseMode::Today: dos::setFileStamp(m, handle_, dos::today(m).packed(), time_); break;
    case CloseMode::LeaveDos: break;
    }
    dos::Result r = dos::close(m, handle_);
    delete this;
    return r.ok() ? 0 : r.error;
}

void PatchFile::discard(pc::Machine& m) {
    toolkit::imageHeap(m).release(buffer_, kWindow);
    buffer_ = nullptr;
    dos::close(m, handle_);
    delete this;
}

}  // namespace installer
