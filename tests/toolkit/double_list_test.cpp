/*
 * Links heap nodes into lists inside the emulated machine and reads each list back as a string of
 * tags, once forwards and once backwards, so one wrong link shows as a differing string. The first
 * test covers insertion, lookup by position and removal; the second covers refused operations and
 * the return of memory. A node belongs to one list at a time and must be removed from it before it
 * can be linked elsewhere.
 */
#include "toolkit/double_list.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit_fixture.h"

namespace toolkit::test {
namespace {

struct Item : ListNode {
    explicit Item(char c) : tag(c) {}
    char tag;
};

class DoubleListTest : public ToolkitTest {
protected:
    Item* item(char c) { return make<Item>(m, c); }
    // Tags forwards, and backwards through prev() (both must agree).
    std::string forwards(const TypedList<Item>& l) {
        std::string s;
        for (Item* p = l.first(); p; p = l.next(p)) s += p->tag;
        return s;
    }
    std::string backwards(const TypedList<Item>& l) {
        std::string s;
        // Inserting at the front turns the tail-to-head walk into head-to-tail text, so a sound
        // list gives the same string as forwards().
        for (Item* p = l.last(); p; p = l.prev(p)) s.insert(s.begin(), p->tag);
        return s;
    }
};

TEST_F(DoubleListTest, LinksInPlaceAndKeepsBothDirectionsConsistent) {
    auto* l = make<TypedList<Item>>(m);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->empty());
    EXPECT_EQ(l->first(), nullptr);

    Item* b = item('b');
    Item* d = item('d');
    ASSERT_TRUE(l->append(b));
    ASSERT_TRUE(l->append(d));
    ASSERT_TRUE(l->insertBefore(b, item('a')));        // new head
    ASSERT_TRUE(l->insertAfter(b, item('c')));         // middle
    ASSERT_TRUE(l->insertAfter(d, item('e')));         // new tail
    ASSERT_TRUE(l->insertBefore(nullptr, item('f')));  // null: the end
    ASSERT_TRUE(l->insertAfter(nullptr, item('0')));   // null: the front
    EXPECT_EQ(forwards(*l), "0abcdef");
    EXPECT_EQ(backwards(*l), "0abcdef");
    EXPECT_EQ(l->count(), 7);

    struct Nth {
        uint16_t n;
        char tag;
    };
    // Positions count from 1, and indexOf() must be the inverse of nth(): in "0abcdef" position 4
    // is 'c'.
    for (Nth c : {Nth{1, '0'}, Nth{2, 'a'}, Nth{4, 'c'}, Nth{5, 'd'}, Nth{7, 'f'}}) {
        SCOPED_TRACE(c.n);
        ASSERT_NE(l->nth(c.n), nullptr);
        EXPECT_EQ(l->nth(c.n)->tag, c.tag);
        EXPECT_EQ(l->indexOf(l->nth(c.n)), c.n);
    }
    // Zero and count + 1 lie just outside the range and give null, not the nearest node.
    EXPECT_EQ(l->nth(0), nullptr);
    EXPECT_EQ(l->nth(8), nullptr);

    // Remove without releasing: the node is the caller's again and can be linked elsewhere.
    EXPECT_EQ(l->remove(d), d);
    // A null owner marks the node as free, which is what lets the insertion below accept it.
    EXPECT_EQ(d->list(), nullptr);
    EXPECT_EQ(forwards(*l), "0abcef");
    EXPECT_EQ(backwards(*l), "0abcef");
    ASSERT_TRUE(l->insertBefore(l->first(), d));
    EXPECT_EQ(forwards(*l), "d0abcef");

    // Remove the ends, then the middle.
    EXPECT_TRUE(l->erase(l->first()));
    EXPECT_TRUE(l->erase(l->last()));
    // From "d0abcef" the head d and the tail f are gone, so b is now a middle node and "0ace"
    // remains.
    EXPECT_TRUE(l->erase(b));
    EXPECT_EQ(forwards(*l), "0ace");
    EXPECT_EQ(backwards(*l), "0ace");
    EXPECT_EQ(l->count(), 4);
}

TEST_F(DoubleListTest, RefusesForeignNodesAndGivesMemoryBack) {
    // Taken before the lists are made, so the last comparison covers the list objects as well as
    // their nodes.
    const uint32_t freeBefore = heap->freeTotal();
    auto* one = make<TypedList<Item>>(m);
    auto* two = make<TypedList<Item>>(m);
    Item* x = item('x');
    Item* y = item('y');
    ASSERT_TRUE(one->append(x));
    EXPECT_FALSE(one->append(x)) << "a linked node is not linked twice";
    EXPECT_FALSE(two->append(x)) << "a node belongs to one list";
    EXPECT_FALSE(two->insertAfter(x, y)) << "the anchor must be in this list";
    EXPECT_EQ(two->remove(x), nullptr);
    EXPECT_FALSE(two->erase(x));
    EXPECT_EQ(one->count(), 1);
    EXPECT_EQ(two->count(), 0);

    ASSERT_TRUE(two->append(y));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(one->append(item(char('A' + i % 26))));
    EXPECT_EQ(one->count(), 51);
    // Releases the 51 nodes but not the list object, which can still be queried and needs its own
    // delete.
    one->releaseAll();
    EXPECT_TRUE(one->empty());
    EXPECT_EQ(one->first(), nullptr);
    EXPECT_EQ(one->last(), nullptr);
    delete one;
    delete two;  // releases y with it
    EXPECT_EQ(heap->freeTotal(), freeBefore);
}

}  // namespace
}  // namespace toolkit::test
