// A doubly linked list of image objects. Nodes derive from ListNode and live in the program's
// image heap; the list links them in place and never allocates. A node belongs to at most
// one list at a time: inserting a linked node, or removing one that another list holds, is
// refused.
#pragma once
#include <cstdint>

#include "pc/image_heap.h"
#include "pc/machine.h"

namespace toolkit {

class DoubleList;

class ListNode : public pc::ImageObject {
public:
    ListNode() = default;
    virtual ~ListNode() = default;
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    ListNode* next() const { return next_; }
    ListNode* prev() const { return prev_; }
    DoubleList* list() const { return list_; }

private:
    friend class DoubleList;
    ListNode* prev_ = nullptr;
    ListNode* next_ = nullptr;
    DoubleList* list_ = nullptr;
};

class DoubleList : public pc::ImageObject {
public:
    DoubleList() = default;
    ~DoubleList() { releaseAll(); }
    DoubleList(const DoubleList&) = delete;
    DoubleList& operator=(const DoubleList&) = delete;

    // An empty list in the program's image heap (nullptr when memory is short).
    static DoubleList* create(pc::Machine& m);

    bool append(ListNode* n) { return insertAfter(tail_, n); }
    bool prepend(ListNode* n) { return insertBefore(head_, n); }
    // Links n before / after `at` (a node of this list); a null `at` means the list's end:
    // insertBefore(nullptr) appends, insertAfter(nullptr) prepends.
    bool insertBefore(ListNode* at, ListNode* n);
    bool insertAfter(ListNode* at, ListNode* n);
    // Unlinks n and hands it back to the caller (nullptr when n is not in this list).
    ListNode* remove(ListNode* n);
    // Unlinks n and gives its memory back to the heap.
    bool erase(ListNode* n);
    // Gives every node back to the heap.
    void releaseAll();

    uint16_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    ListNode* first() const { return head_; }
    ListNode* last() const { return tail_; }
    ListNode* next(const ListNode* n) const { return n ? n->next_ : head_; }
    ListNode* prev(const ListNode* n) const { return n ? n->prev_ : tail_; }
    // The n-th node, counted from 1; nullptr outside 1..count.
    ListNode* nth(uint16_t n) const;
    // Position of a node (1-based), 0 when it is not in this list.
    uint16_t indexOf(const ListNode* n) const;

private:
    ListNode* head_ = nullptr;
    ListNode* tail_ = nullptr;
    uint16_t count_ = 0;
};

// A list whose nodes are all of type T.
template <class T>
class TypedList : public DoubleList {
public:
    T* first() const { return static_cast<T*>(DoubleList::first()); }
    T* last() const { return static_cast<T*>(DoubleList::last()); }
    T* next(const T* n) const { return static_cast<T*>(DoubleList::next(n)); }
    T* prev(const T* n) const { return static_cast<T*>(DoubleList::prev(n)); }
    T* nth(uint16_t n) const { return static_cast<T*>(DoubleList::nth(n)); }
};

}  // namespace toolkit
