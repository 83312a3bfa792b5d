// The editor's line records and line lists, all inside a program's image heap.
// A line's text is a length-prefixed string in a block of its own of (L div 8 + 1) * 8 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/image_heap.h"

namespace editor {

constexpr unsigned kMaxLine = 255;
constexpr uint32_t kReserve = 2048;  // heap bytes the editor never takes

namespace lineflag {
constexpr uint8_t InBlock = 0x01;
constexpr uint8_t Refused = 0x80;  // storage for a new text was refused
}  // namespace lineflag

// A reference from one block of the image heap to another, kept as the distance from the
// reference itself (0: none): four bytes instead of a host pointer's eight, and still right
// after the image is copied out and back. It reads and assigns as a plain pointer; it is
// never copied as a value, since a copy elsewhere would point elsewhere.
template <class T>
class HeapLink {
public:
    HeapLink() = default;
    HeapLink(const HeapLink&) = delete;
    HeapLink& operator=(const HeapLink& o) { return *this = o.get(); }
    HeapLink& operator=(T* p) {
        distance_ = p ? int32_t(reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(this)) : 0;
        return *this;
    }
    HeapLink& operator=(std::nullptr_t) {
        distance_ = 0;
        return *this;
    }
    T* get() const {
        return distance_ ? reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + distance_)
                         : nullptr;
    }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    int32_t distance_ = 0;
};

#pragma pack(push, 1)
struct EdLine {
    HeapLink<EdLine> next;
    HeapLink<EdLine> previous;
    HeapLink<uint8_t> text;  // text[0] = length, then the characters
    uint8_t granules;        // size of the text block in 8-byte steps
    uint8_t flags;

    unsigned length() const { return text[0]; }
    const char* chars() const { return reinterpret_cast<const char*>(text + 1); }
    std::string_view view() const { return {chars(), length()}; }
    // 1-based column; 0 past the end.
    uint8_t at(unsigned col) const { return col >= 1 && col <= length() ? text[col] : 0; }
    bool inBlock() const { return flags & lineflag::InBlock; }
};
#pragma pack(pop)
static_assert(sizeof(EdLine) == 14);

// Granules of the text block for a line of length len.
constexpr uint8_t granulesFor(unsigned len) { return uint8_t(len / 8 + 1); }
// Heap bytes one line of length len occupies: its record and its text block, headers included.
inline uint32_t lineCost(unsigned len) {
    return pc::ImageHeap::blockSize(sizeof(EdLine)) + pc::ImageHeap::blockSize(granulesFor(len) * 8u);
}

// A doubly linked list of lines with a count.
#pragma pack(push, 1)
struct LineList : pc::ImageObject {
    EdLine* first = nullptr;
    EdLine* last = nullptr;
    int32_t count = 0;

    bool empty() const { return count == 0; }
    void insertAfter(EdLine* at, EdLine* l);   // at == nullptr: in front
    void insertBefore(EdLine* at, EdLine* l);  // at == nullptr: at the end
    void append(EdLine* l) { insertBefore(nullptr, l); }
    void unlink(EdLine* l);
    // Line number n (1-based), nullptr out of range. Walks from the nearer end.
    EdLine* nth(int32_t n) const;
    // 1-based position of l in the list.
    int32_t indexOf(const EdLine* l) const;
};
#pragma pack(pop)

// Line storage operations over one heap. `keep` is the number of heap bytes that must stay
// free after the storage is taken; nothing is taken when that cannot be met.
class LineStore {
public:
    explicit LineStore(pc::ImageHeap& heap) : heap_(heap) {}

    uint32_t freeHeap() const { return heap_.freeTotal(); }
    // A new unlinked line holding s unchanged (cut at 255); nullptr when memory is short.
    EdLine* create(std::string_view s, uint32_t keep = kReserve);
    // Stores s without its trailing spaces. On failure the line keeps its old text, gets the
    // Refused flag and the result is false.
    bool setText(EdLine* l, std::string_view s, uint32_t keep = kReserve);
    void destroy(EdLine* l);  // an unlinked line
    void clear(LineList& list);
    LineList* newList();

private:
    uint8_t* allocText(unsigned len, uint32_t keep, uint32_t extra);
    pc::ImageHeap& heap_;
};

// s without trailing spaces.
inline std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace editor
