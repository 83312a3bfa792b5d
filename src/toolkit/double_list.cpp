/*
 * Links and unlinks nodes in place, keeping the head, the tail, the count and each node's owner
 * pointer in step. The two insert methods hand a null position to each other; on an empty list
 * that ends in insertAfter(), which sets both ends. Freeing goes through erase(), so a node is
 * unlinked before it is deleted.
 */
#include "toolkit/double_list.h"

#include "toolkit/toolkit_data.h"

namespace toolkit {

DoubleList* DoubleList::create(pc::Machine& m) { return make<DoubleList>(m); }

bool DoubleList::insertBefore(ListNode* at, ListNode* n) {
    // All refusals come before any link changes, so a failed insert leaves list and node as they
    // were. The count limit keeps count_ from wrapping to 0.
    if (!n || n->list_ || (at && at->list_ != this) || count_ == UINT16_MAX) return false;
    if (!at) return insertAfter(tail_, n);
    n->list_ = this;
    n->next_ = at;
    n->prev_ = at->prev_;
    if (at->prev_) at->prev_->next_ = n;
    else head_ = n;
    at->prev_ = n;
    ++count_;
    return true;
}

bool DoubleList::insertAfter(ListNode* at, ListNode* n) {
    if (!n || n->list_ || (at && at->list_ != this) || count_ == UINT16_MAX) return false;
    if (!at && head_) return insertBefore(head_, n);
    n->list_ = this;
    n->prev_ = at;
    n->next_ = at ? at->next_ : nullptr;
    if (at) {
        if (at->next_) at->next_->prev_ = n;
        else tail_ = n;
        at->next_ = n;
    } else {
        head_ = tail_ = n;
    }
    ++count_;
    return true;
}

ListNode* DoubleList::remove(ListNode* n) {
    if (!n || n->list_ != this) return nullptr;
    if (n->prev_) n->prev_->next_ = n->next_;
    else head_ = n->next_;
    if (n->next_) n->next_->prev_ = n->prev_;
    else tail_ = n->prev_;
    n->prev_ = n->next_ = nullptr;
    n->list_ = nullptr;
    --count_;
    return n;
}

bool DoubleList::erase(ListNode* n) {
    if (!remove(n)) return false;
    delete n;
    return true;
}

void DoubleList::releaseAll() {
    while (head_) erase(head_);
}

ListNode* DoubleList::nth(uint16_t n) const {
    if (n < 1 || n > count_) return nullptr;
    // Walk from the nearer end.
    if (n <= count_ / 2 + 1) {
        ListNode* p = head_;
        while (--n) p = p->next_;
        return p;
    }
    ListNode* p = tail_;
    for (uint16_t k = count_; k > n; --k) p = p->prev_;
    return p;
}

uint16_t DoubleList::indexOf(const ListNode* n) const {
    if (!n || n->list_ != this) return 0;
    uint16_t i = 1;
    for (const ListNode* p = head_; p != n; p = p->next_) ++i;
    return i;
}

}  // namespace toolkit
