/*
 * Keeps lines as records linked into lists, each with its text in a separate heap block sized in
 * 8-byte granules. `LineList` only changes links and the count, while `LineStore` takes and
 * releases the storage, so a new line has to be created and then linked, and an old one unlinked
 * before it is destroyed. The `granules` field must match the text block, since it gives the size
 * for releasing it. Requests that would eat into the `keep` bytes are turned down before anything
 * is taken.
 */
#include "editor/ed_line.h"
#include "pc/bytes.h"

#include <cstring>
#include <new>

namespace editor {

using pc::ImageHeap;

void LineList::insertAfter(EdLine* at, EdLine* l) {
    // Without `at` the line becomes the first, and in an empty list also the last. The old links
    // of `l` are overwritten, so it must not be in a list.
    if (!at) {
        l->previous = nullptr;
        l->next = first;
        if (first) first->previous = l;
        else last = l;
        first = l;
    } else {
        l->previous = at;
        l->next = at->next;
        if (at->next) at->next->previous = l;
        else last = l;
        at->next = l;
    }
    ++count;
}

void LineList::insertBefore(EdLine* at, EdLine* l) {
    if (!at) {
        // In an empty list `last` is null too, so the line then goes in front, which is the same
        // place.
        insertAfter(last, l);
        return;
    }
    insertAfter(at->previous, l);
}

void LineList::unlink(EdLine* l) {
    if (l->previous) l->previous->next = l->next;
    else first = l->next;
    if (l->next) l->next->previous = l->previous;
    else last = l->previous;
    // The links are cleared, so a caller walking the list must fetch the next line beforehand. The
    // storage is not released.
    l->next = l->previous = nullptr;
    --count;
}

EdLine* LineList::nth(int32_t n) const {
    if (n < 1 || n > count) return nullptr;
    EdLine* l;
    if (n <= count / 2) {
        l = first;
        for (int32_t i = 1; i < n; ++i) l = l->next;
    } else {
        l = last;
        for (int32_t i = count; i > n; --i) l = l->previous;
    }
    return l;
}

int32_t LineList::indexOf(const EdLine* l) const {
    int32_t n = 1;
    for (const EdLine* p = first; p; p = p->next, ++n)
        if (p == l) return n;
    // 0 says that the line is not in this list.
    return 0;
}

uint8_t* LineStore::allocText(unsigned len, uint32_t keep, uint32_t extra) {
    uint32_t bytes = granulesFor(len) * 8u;
    // `extra` covers a further block the caller takes next, so one check holds for both.
    uint32_t need = ImageHeap::blockSize(bytes) + extra;
    if (heap_.freeTotal() < need + keep) return nullptr;
    return static_cast<uint8_t*>(heap_.allocate(bytes));
}

EdLine* LineStore::create(std::string_view s, uint32_t keep) {
    if (s.size() > kMaxLine) s = s.substr(0, kMaxLine);
    uint8_t* text = allocText(unsigned(s.size()), keep, ImageHeap::blockSize(sizeof(EdLine)));
    if (!text) return nullptr;
    void* record = heap_.allocate(sizeof(EdLine));
    EdLine* l = record ? new (record) EdLine() : nullptr;
    if (!l) {
        // The text block is given back when the record cannot be had, so a failed call keeps
        // nothing.
        heap_.release(text, granulesFor(unsigned(s.size())) * 8u);
        return nullptr;
    }
    text[0] = uint8_t(s.size());
    pc::copyBytes(text + 1, s.data(), s.size());
    l->next = l->previous = nullptr;
    l->text = text;
    l->granules = granulesFor(unsigned(s.size()));
    l->flags = 0;
    return l;
}

bool LineStore::setText(EdLine* l, std::string_view s, uint32_t keep) {
    s = trimRight(s);
    if (s.size() > kMaxLine) s = s.substr(0, kMaxLine);
    unsigned len = unsigned(s.size());
    uint8_t g = granulesFor(len);
    // Two granules, for example, hold the length byte and 8 to 15 characters, so many edits are
    // made without touching the heap.
    if (g == l->granules) {
        l->text[0] = uint8_t(len);
        pc::copyBytes(l->text + 1, s.data(), len);
        l->flags &= uint8_t(~lineflag::Refused);
        return true;
    }
    // Growth must leave the reserve; shrinking never needs more than the old block gives back.
    uint8_t* fresh = nullptr;
    if (g > l->granules) {
        // Only the difference counts, as the old block is given back: going from 10 to 20
        // characters takes 8 bytes more. Should no single block be large enough, `fresh` stays
        // null and the path below is taken.
        uint32_t growth = (g - l->granules) * 8u;
        if (heap_.freeTotal() < growth + keep) {
            l->flags |= lineflag::Refused;
            return false;
        }
        fresh = static_cast<uint8_t*>(heap_.allocate(g * 8u));
    }
    if (!fresh) {
        // Give the old block back first (s may point into it), then take the new size; if even
        // that fails the old text goes back into a block of the old size, which is free now.
        uint8_t saved[kMaxLine + 1];
        uint8_t oldLen = l->text[0];
        std::memcpy(saved, l->text, oldLen + 1u);
        char copy[kMaxLine];
        pc::copyBytes(copy, s.data(), len);
        heap_.release(l->text, l->granules * 8u);
        fresh = static_cast<uint8_t*>(heap_.allocate(g * 8u));
        if (!fresh) {
            l->text = static_cast<uint8_t*>(heap_.allocate(l->granules * 8u));
            std::memcpy(l->text, saved, oldLen + 1u);
            l->flags |= lineflag::Refused;
            return false;
        }
        fresh[0] = uint8_t(len);
        std::memcpy(fresh + 1, copy, len);
    } else {
        fresh[0] = uint8_t(len);
        pc::copyBytes(fresh + 1, s.data(), len);
        // The old block is released only after copying, because `s` may be a view of it.
        heap_.release(l->text, l->granules * 8u);
    }
    l->text = fresh;
    l->granules = g;
    l->flags &= uint8_t(~lineflag::Refused);
    return true;
}

void LineStore::destroy(EdLine* l) {
    // The text goes first, since its address and size are read from the record.
    heap_.release(l->text, l->granules * 8u);
    heap_.release(l, sizeof(EdLine));
}

void LineStore::clear(LineList& list) {
    for (EdLine* l = list.first; l;) {
        // The next line is read before its predecessor's record is released. Nothing is unlinked
        // one by one, so the list is reset at the end.
        EdLine* next = l->next;
        destroy(l);
        l = next;
    }
    list.first = list.last = nullptr;
    list.count = 0;
}

LineList* LineStore::newList() { return new (heap_) LineList(); }

}  // namespace editor
