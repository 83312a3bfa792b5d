/*
 * Runs a bar or vertical menu with nested pull-downs until an item is chosen or the user leaves.
 * Items and their sub-menus are linked into a tree first; run then keeps the open windows as a
 * path from the root to the topmost one, which reads the commands. Each window holds its own
 * current item and a running flag that drawItem uses for the highlight. The drawing and change
 * procedures and the result belong to the window at the root, so one setting serves the whole
 * tree.
 */
#include "toolkit/menu.h"

#include <algorithm>
#include <cctype>

#include "toolkit/mouse.h"

namespace toolkit {

uint16_t MenuWindow::createVertical(pc::Machine& m, Rect interior, const ColorSet& colors, uint16_t options,
                                    CommandProcessor* processor) {
    bar_ = false;
    return create(m, interior, colors, options, processor);
}

uint16_t MenuWindow::createBar(pc::Machine& m, int row, int left, int right, const ColorSet& colors, uint16_t options,
                               CommandProcessor* processor) {
    bar_ = true;
    // A bar is a single screen row, so the frame option is taken out whatever the caller passed.
    return create(m, Rect{row, left, row, right}, colors, uint16_t(options & ~wopt::Framed), processor);
}

bool MenuWindow::addItem(std::string_view text, int hot, int pos, uint16_t key, MenuWindow* sub) {
    if (count_ >= kMaxItems) return false;
    MenuItem& it = items_[count_++];
    it.text.assign(text);
    // hot is the 1-based place of the hot letter in the text and 0 means none. It is limited to
    // the stored text, so drawItem and hotItem can index with hot - 1.
    it.hot = uint8_t(std::clamp(hot, 0, int(it.text.size())));
    it.pos = uint8_t(std::clamp(pos, 1, 255));
    it.key = key;
    it.isProtected = false;
    it.sub = sub;
    if (sub) {
        sub->parent_ = this;
        // A sub-menu without a processor takes the one this menu has at this moment, so this menu
        // needs its own before such items are added.
        if (!sub->processor()) sub->setProcessor(processor());
    }
    return true;
}

bool MenuWindow::addSeparatorRow(int row, uint8_t line, uint8_t joinLeft, uint8_t joinRight) {
    // A bar has only one row, so there is no place for a separator and the call returns false.
    return !bar_ && addSeparator(row, line, joinLeft, joinRight);
}

// Looks through this menu's own items before going into the pull-downs, so with duplicate keys one
// at this level wins. owner is written only when the item is found.
MenuItem* MenuWindow::findItem(uint16_t key, MenuWindow** owner) {
    for (int i = 0; i < count_; ++i) {
        if (items_[i].key == key) {
            if (owner) *owner = this;
            return &items_[i];
        }
    }
    for (int i = 0; i < count_; ++i)
        if (items_[i].sub)
            if (MenuItem* found = items_[i].sub->findItem(key, owner)) return found;
    return nullptr;
}

// An index out of range becomes -1, for which run picks the first selectable item.
void MenuWindow::setCurrentIndex(int index) { current_ = int8_t(index >= 0 && index < count_ ? index : -1); }

void MenuWindow::setHelpProc(HelpProc p) {
    if (processor()) processor()->setHelpProc(p);
}

// With 5 items, -1 becomes 4 and 5 becomes 0. Each item is tried at most once, so a menu with only
// protected items ends with -1 instead of looping.
int MenuWindow::firstSelectable(int from, int step) const {
    if (count_ == 0) return -1;
    // Moving before the first item wraps to the last one, and past the last to the first.
    for (int n = 0, i = (from % count_ + count_) % count_; n < count_; ++n, i = (i + step + count_) % count_)
        if (!items_[i].isProtected) return i;
    return -1;
}

int MenuWindow::itemAt(int row, int col) const {
    for (int i = 0; i < count_; ++i) {
        const MenuItem& it = items_[i];
        // On a bar pos is the item's first column and only its text can be hit; in a vertical menu
        // pos is a row and the whole row counts.
        if (bar_ ? (col >= it.pos && col < it.pos + int(it.text.size())) : row == it.pos) return i;
    }
    return -1;
}

// Hot letters that differ only in case (Copy's p, Paste's P) pick their own item: an item
// whose hot letter is exactly the typed one wins; only without one does case not matter.
int MenuWindow::hotItem(uint8_t ch) const {
    // Typing P passes over Copy's p in the first round and finds Paste. Typing c for a hot C is
    // found only in the second round.
    for (bool anyCase : {false, true}) {
        for (int i = 0; i < count_; ++i) {
            const MenuItem& it = items_[i];
            if (!it.hot || it.isProtected) continue;
            uint8_t hot = uint8_t(it.text[it.hot - 1]);
            if (hot == ch || (anyCase && std::toupper(hot) == std::toupper(ch))) return i;
        }
    }
    return -1;
}

void MenuWindow::changed(pc::Machine& m) {
    // The procedure is taken from the root but gets the window and item that really changed.
    // Without a current item it is not called.
    MenuWindow* r = root();
    if (r->changeProc_ && currentItem()) r->changeProc_(m, *this, *currentItem());
}

// --- drawing ----------------------------------------------------------------------------
void MenuWindow::drawContents(pc::Machine& m) {
    // Items on a bar cover only their own text, so the gaps between them are cleared here;
    // vertical items clear their rows in drawItem.
    if (bar_) clearRow(m, 1, attr(m, pair::Text));
    for (int i = 0; i < count_; ++i) drawItem(m, i);
    CommandWindow::drawContents(m);
}

void MenuWindow::drawItem(pc::Machine& m, int index) {
    if (index < 0 || index >= count_ || !shown()) return;
    MenuItem& it = items_[index];
    // Called before the item's text and state are used, so a change made to the item there already
    // shows in this drawing.
    if (MenuWindow* r = root(); r->drawProc_) r->drawProc_(m, *this, it);
    // The highlight appears only during a run; a menu left on the screen afterwards shows no
    // selection.
    bool selected = running_ && index == current_;
    int textPair = it.isProtected ? pair::Protected : selected ? pair::Selected : pair::Text;
    int hotPair = selected ? pair::HotSpot : pair::Highlights;
    int row = bar_ ? 1 : it.pos;
    int col = bar_ ? it.pos : 1;
    uint8_t a = attr(m, textPair);
    if (bar_) {
        write(m, row, col, it.text.view(), a);
    } else {
        clearRow(m, row, a);
        write(m, row, col, it.text.view(), a);
    }
    // hot counts from 1: with text starting in column 1 and hot 3, the letter in column 3 is
    // written again in its own colour.
    if (it.hot && !it.isProtected)
        write(m, row, col + it.hot - 1, it.text.view().substr(it.hot - 1, 1), attr(m, hotPair));
}

// --- running ----------------------------------------------------------------------------
namespace {
// w[0] is the root and w[depth - 1] the window reading commands. top needs a depth of at least 1,
// which holds because run puts the root in first and closes only down to it.
struct Path {
    MenuWindow* w[MenuWindow::kMaxDepth];
    int depth = 0;
    MenuWindow* top() const { return w[depth - 1]; }
};
}  // namespace

MenuResult MenuWindow::run(pc::Machine& m, int openAt) {
    Path path;
    path.w[path.depth++] = this;
    bool rootWasShown = shown();
    result_ = MenuResult{};
    running_ = true;
    // The item from an earlier run stays current unless it has since become protected.
    if (current_ < 0 || (current_ < count_ && items_[current_].isProtected)) current_ = int8_t(firstSelectable(0, 1));
    draw(m);

    // current_ must already hold the new item: the old one is then drawn without the highlight,
    // the new one with it.
    auto redrawCurrent = [&](MenuWindow* w, int before) {
        w->drawItem(m, before);
        w->drawItem(m, w->current_);
        w->changed(m);
    };
    auto open = [&](MenuWindow* sub) {
        if (path.depth >= kMaxDepth) return;
        // Set before the draw, otherwise the current item would appear without its highlight. At
        // full depth the request is dropped and the path stays as it is.
        sub->running_ = true;
        if (sub->current_ < 0 || sub->current_ >= sub->count_ || sub->items_[sub->current_].isProtected)
            sub->current_ = int8_t(sub->firstSelectable(0, 1));
        path.w[path.depth++] = sub;
        sub->draw(m);
        sub->changed(m);
    };
    auto closeTop = [&]() {
        MenuWindow* w = path.top();
        w->running_ = false;
        w->erase(m);
        --path.depth;
    };
    // Opens the pull-downs that lead to the item with key openAt and makes it current.
    if (openAt >= 0) {
        MenuWindow* owner = nullptr;
        if (MenuItem* target = findItem(uint16_t(openAt), &owner)) {
            MenuWindow* chain[kMaxDepth];
            int n = 0;
            // Collects the windows from the owner up towards the root and opens them in reverse.
            // For an item in B, below A, the chain is B, A, and A opens first. If the item is in
            // the root itself the chain is empty.
            for (MenuWindow* w = owner; w && w != this && n < kMaxDepth; w = w->parent_) chain[n++] = w;
            for (int i = n - 1; i >= 0; --i) {
                MenuWindow* parent = chain[i]->parent_;
                // Makes the item that leads to the pull-down current in its parent, so the whole
                // way to the target is highlighted.
                for (int k = 0; k < parent->count_; ++k)
                    if (parent->items_[k].sub == chain[i]) parent->current_ = int8_t(k);
                parent->drawContents(m);
                open(chain[i]);
            }
            // Replaces the item that open had picked; the difference of the two pointers is the
            // target's index.
            owner->current_ = int8_t(target - owner->items_);
            owner->drawContents(m);
            owner->changed(m);
        }
    }

    auto finish = [&](bool chosen, uint16_t key, uint8_t command) { result_ = MenuResult{chosen, key, command}; };
    // Chooses item i of w: opens its pull-down, or ends the run with its key.
    auto choose = [&](MenuWindow* w, int i) -> bool {
        // A menu without a selectable item has -1 as current, so Enter does nothing there.
        if (i < 0 || w->items_[i].isProtected) return false;
        if (w->items_[i].sub) {
            open(w->items_[i].sub);
            return false;
        }
        finish(true, w->items_[i].key, cmd::Select);
        return true;
    };

    for (bool done = false; !done;) {
        MenuWindow* top = path.top();
        top->select(m);
        uint8_t c = top->readCommand(m);
        setLastCommand(c);
        int before = top->current_;
        bool vertical = !top->bar_;
        switch (c) {
        case cmd::Char: {
            int i = top->hotItem(top->lastChar());
            if (i < 0) {
                top->reportError(m, err::NotAChoice);
                break;
            }
            // The highlight moves to the item before it is chosen, so it is marked while its
            // pull-down is open.
            top->current_ = int8_t(i);
            redrawCurrent(top, before);
            done = choose(top, i);
            break;
        }
        case cmd::Up:
        case cmd::Down:
            if (vertical) {
                top->current_ =
                    int8_t(top->firstSelectable(top->current_ + (c == cmd::Down ? 1 : -1), c == cmd::Down ? 1 : -1));
                redrawCurrent(top, before);
            } else if (c == cmd::Down) {
                // On a bar, Down acts like Enter: it opens the pull-down, or ends the run if the
                // item has none.
                done = choose(top, top->current_);
            }
            break;
        case cmd::Left:
        case cmd::Right:
            // Left and Right move along a bar at the root, even from inside a pull-down. Under a
            // vertical root they do nothing.
            if (vertical && !(path.w[0]->bar_)) break;
            {
                // Noted before the pull-downs are closed: if one was open, the neighbouring item
                // opens its own, otherwise only the highlight moves.
                bool wasOpen = path.depth > 1;
                while (path.depth > 1) closeTop();
                MenuWindow* bar = path.w[0];
                int was = bar->current_;
                int step = c == cmd::Right ? 1 : -1;
                bar->current_ = int8_t(bar->firstSelectable(bar->current_ + step, step));
                redrawCurrent(bar, was);
                if (wasOpen && bar->currentItem() && bar->currentItem()->sub) open(bar->currentItem()->sub);
            }
            break;
        case cmd::LineStart:
        case cmd::LineEnd:
            top->current_ =
                int8_t(c == cmd::LineStart ? top->firstSelectable(0, 1) : top->firstSelectable(top->count_ - 1, -1));
            redrawCurrent(top, before);
            break;
        case cmd::Select: done = choose(top, top->current_); break;
        case cmd::Quit:
            // Esc steps back one level only below a vertical menu. In a pull-down hanging directly
            // from the bar, or in the root, it ends the whole run.
            if (path.depth > 1 && !path.w[path.depth - 2]->bar_) closeTop();
            else finish(false, 0, cmd::Quit), done = true;
            break;
        case cmd::MouseSelect: {
            pc::Row r = lastMouseRow(m);
            pc::Col col = lastMouseCol(m);
            int level = path.depth - 1;
            // Searches from the topmost window down, because a pull-down may cover the ones
            // beneath it. The first window that is hit takes the click, even on its frame or on a
            // protected item, where nothing happens.
            for (; level >= 0; --level) {
                Click k = path.w[level]->evaluateClick(m, r, col);
                if (k.area == ClickArea::Outside) continue;
                MenuWindow* w = path.w[level];
                if (k.area == ClickArea::Text) {
                    int i = w->itemAt(k.row, k.col);
                    if (i >= 0 && !w->items_[i].isProtected) {
                        while (path.depth > level + 1) closeTop();
                        // The windows above this level are closed by now, so choose can open a new
                        // pull-down directly on top of it.
                        int was = w->current_;
                        w->current_ = int8_t(i);
                        redrawCurrent(w, was);
                        done = choose(w, i);
                    }
                }
                break;
            }
            // level falls to -1 only when the click missed all open windows; the run then ends and
            // hands the click back as MouseSelect.
            if (level < 0) finish(false, 0, cmd::MouseSelect), done = true;
            break;
        }
        default:
            // These commands are meant for the caller: they end the run without a chosen item and
            // are passed on in the result.
            if (c >= cmd::FirstHandedBack || c == cmd::Error || isExitCommand(c)) {
                finish(false, 0, c);
                done = true;
            } else {
                top->handleCommand(m, c);  // help
            }
            break;
        }
    }
    while (path.depth > 1) closeTop();
    // Cleared before the redraw below, so a menu that was on the screen before the run stays there
    // without a highlight; one that was not is erased.
    running_ = false;
    if (rootWasShown) drawContents(m);
    else erase(m);
    return result_;
}

}  // namespace toolkit
