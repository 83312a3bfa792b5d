// Marking the block, markers, copying blocks and the clipboard, the block commands' dispatch.
#include "editor/block.h"

#include <algorithm>
#include <cstring>

#include "editor/block_edit.h"
#include "editor/text_util.h"
#include "pc/bytes.h"

namespace editor {

namespace {

constexpr const char* kNoRoomCopy = "Insufficient memory for block operation";

// Walks a line list without changing it. There is no end test: `at` is null after the last line,
// so next() may be called at most once per line, which pasteFrom keeps to by its `count`.
struct ListSource final : PieceSource {
    explicit ListSource(const LineList& list) : at(list.first) {}
    std::string_view next() override {
        std::string_view s = at->view();
        at = at->next;
        return s;
    }
    const EdLine* at;
};

// Pieces packed one after the other as counted strings.
struct FlatSource final : PieceSource {
    explicit FlatSource(const uint8_t* p) : at(p) {}
    std::string_view next() override {
        std::string_view s(reinterpret_cast<const char*>(at + 1), at[0]);
        // An empty piece still takes its length byte, so 3 'a' 'b' 'c' 0 reads as "abc" and then
        // "". Nothing marks the end; the reader has to know the number of pieces.
        at += at[0] + 1u;
        return s;
    }
    const uint8_t* at;
};

// An empty string counts as blank.
bool onlyBlanks(std::string_view s) {
    for (char c : s)
        if (!isBlank(c)) return false;
    return true;
}

}  // namespace

// --- marking ---------------------------------------------------------------------------

void BlockCommands::markBegin(EdwinCore& e) {
    e.blockBegin_ = Anchor{e.cursorLine_, int16_t(e.col())};
    // The block display is switched on only when workOutBlock accepts the anchors; otherwise the
    // option keeps its state.
    if (e.workOutBlock()) e.options_ |= opt::BlockShown;
    e.reflagBlock();
    e.redrawAll_ = 1;
}

void BlockCommands::markEnd(EdwinCore& e) {
    // Block columns start at 1 and include the end, so the character under the cursor stays
    // outside: begin at column 5 and end at column 9 mark columns 5 to 8. With the cursor in
    // column 1 the end is 0, which takes nothing of that line.
    e.blockEnd_ = Anchor{e.cursorLine_, int16_t(e.col() - 1)};
    if (e.workOutBlock()) e.options_ |= opt::BlockShown;
    e.reflagBlock();
    e.redrawAll_ = 1;
}

void BlockCommands::markWord(EdwinCore& e) {
    std::string_view t = trimRight(e.cursorLine_->view());
    int len = int(t.size()), x = e.col();
    // Covers the empty line as well, so `at` is never asked for a column beyond the text.
    if (x > len) return;
    auto at = [&](int c) { return t[size_t(c - 1)]; };
    // On a blank the next word to the right is taken, inside a word the search goes back to its
    // start. In "foo bar" both column 4 and column 6 mark columns 5 to 7.
    if (at(x) == ' ') {
        while (x <= len && at(x) == ' ') ++x;
        if (x > len) return;
    } else {
        while (x > 1 && at(x - 1) != ' ') --x;
    }
    int end = x;
    while (end < len && at(end + 1) != ' ') ++end;
    e.blockBegin_ = Anchor{e.cursorLine_, int16_t(x)};
    e.blockEnd_ = Anchor{e.cursorLine_, int16_t(end)};
    e.options_ |= opt::BlockShown;
    e.workOutBlock();
    e.reflagBlock();
    e.cursorLine_->flags |= lineflag::InBlock;
    e.linesFlagged_ = true;
    e.redrawAll_ = 1;
}

void BlockCommands::jumpBlock(EdwinCore& e, pc::Machine& m, bool end) {
    if (!e.blockReady()) {
        e.reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    const Anchor& a = end ? e.blockEnd_ : e.blockBegin_;
    e.placeForJump(a.line, e.text_->indexOf(a.line));
    // The end anchor names the last marked character; one more puts the cursor back where markEnd
    // was given.
    e.setCol(end ? a.col + 1 : a.col);
}

void BlockCommands::setMarker(EdwinCore& e, int n) {
    // The marker holds the column before the cursor, and jumpMarker adds the 1 again. `n` indexes
    // the array unchecked here; command() keeps it below kMarkers.
    e.markers_[n] = Anchor{e.cursorLine_, int16_t(e.col() - 1)};
    e.markerMask_ |= uint16_t(1u << n);
    e.options_ |= opt::MarkersShown;
    e.redrawAll_ = 1;
}

void BlockCommands::jumpMarker(EdwinCore& e, int n) {
    const Anchor& a = e.markers_[n];
    if (!a.set()) return;
    e.placeForJump(a.line, e.text_->indexOf(a.line));
    e.setCol(a.col + 1);
    e.redrawAll_ = 1;
}

// --- copying ---------------------------------------------------------------------------

// The heap the block's pieces take as new lines.
uint32_t BlockCommands::blockCost(const EdwinCore& e) {
    const Anchor &b = e.blockBegin_, &end = e.blockEnd_;
    if (b.line == end.line) return lineCost(unsigned(columns(b.line->view(), b.col, end.col).size()));
    // kMaxLine as last column takes the first line from the block's start to its end.
    uint32_t cost = lineCost(unsigned(columns(b.line->view(), b.col, kMaxLine).size()));
    for (EdLine* l = b.line->next; l && l != end.line; l = l->next) cost += lineCost(l->length());
    return cost + lineCost(unsigned(columns(end.line->view(), 1, end.col).size()));
}

bool BlockCommands::copyBlockToList(EdwinCore& e, pc::Machine& m, LineList& list) {
    if (!e.blockReady()) return false;
    // Tested before the list is cleared, so a block that is too large leaves the old clipboard
    // contents in place. The space those contents would give back is not counted.
    if (e.freeHeap() < blockCost(e) + kReserve) {
        e.reportError(m, err::Memory, kNoRoomCopy);
        return false;
    }
    LineStore st = e.store();
    st.clear(list);
    const Anchor &b = e.blockBegin_, &end = e.blockEnd_;
    auto add = [&](std::string_view s) {
        EdLine* l = st.create(s);
        if (l) list.append(l);
        return l != nullptr;
    };
    bool ok;
    if (b.line == end.line) {
        ok = add(columns(b.line->view(), b.col, end.col));
    } else {
        ok = add(columns(b.line->view(), b.col, kMaxLine));
        for (EdLine* l = b.line->next; ok && l != end.line; l = l->next) ok = add(l->view());
        std::string_view last = columns(end.line->view(), 1, end.col);
        // A last piece of nothing but blanks, as when the block ends inside an indentation, is
        // stored as an empty line.
        if (ok) ok = add(onlyBlanks(last) ? std::string_view() : last);
    }
    // A single line can still fail to be created after the total was found sufficient. The list is
    // then emptied, so it never holds part of a block.
    if (!ok) {
        st.clear(list);
        e.outOfMemory(m);
    }
    return ok;
}

// Inserts `count` pieces at the cursor and marks them as the new block. One piece goes between the
// line's head and tail; with more, the cursor line keeps head and first piece, and new lines take
// the others, the last one with the tail behind it. Returns false with the text unchanged when a
// checked line would be too long or memory runs out. `count` must be at least 1 and match what
// `src` can give.
bool BlockCommands::pasteFrom(EdwinCore& e, pc::Machine& m, PieceSource& src, int32_t count) {
    EdLine* l = e.cursorLine_;
    int x = e.col();
    Counted<255> cur;
    cur = l->view();
    Counted<255> head = padded(cur, x - 1);
    // With the cursor beyond the end of the line there is no tail, and the head is filled up to
    // the cursor's column instead.
    std::string_view tail = x <= int(cur.len) ? cur.view().substr(size_t(x - 1)) : "";
    std::string_view p0 = src.next();
    if (count == 1) {
        // Checked before the line is touched, so a refusal needs nothing undone.
        if (head.len + p0.size() + tail.size() > kMaxLine) {
            e.tooLong(m);
            return false;
        }
        if (!e.storeText(m, l, concat(head, p0, tail))) return false;
        e.shiftMarkers(l, x, int(p0.size()));
        e.blockBegin_ = Anchor{l, int16_t(x)};
        // Three characters pasted at column 5 end at column 7; the minimum keeps the anchor within
        // the line as it was stored.
        e.blockEnd_ = Anchor{l, int16_t(std::min<int>(l->length(), x + int(p0.size()) - 1))};
    } else {
        // The tail does not count here because it moves to the last new line, where it is checked
        // with the last piece.
        if (head.len + p0.size() > kMaxLine) {
            e.tooLong(m);
            return false;
        }
        EdLine* after = l;
        int32_t made = 0;
        unsigned lastLen = 0;
        bool ok = true;
        for (int32_t i = 1; i < count && ok; ++i) {
            std::string_view p = src.next();
            Counted<255> t;
            t = p;
            if (i == count - 1) {
                // The piece's length without the tail is kept, since it gives the block's end
                // column and the shift of the tail.
                lastLen = unsigned(p.size());
                if (p.size() + tail.size() > kMaxLine) {
                    e.tooLong(m);
                    ok = false;
                    break;
                }
                t.append(tail);
            }
            EdLine* nl = e.store().create(t);
            if (!nl) {
                e.outOfMemory(m);
                ok = false;
                break;
            }
            e.text_->insertAfter(after, nl);
            after = nl;
            ++made;
        }
        // The cursor line is rewritten last: until then it still holds its full text, so a failure
        // only requires the new lines to be removed.
        if (ok) ok = e.storeText(m, l, concat(head, p0));
        if (!ok) {  // take the new lines out again: the text is as it was
            for (; made > 0; --made) {
                // The new lines follow `l` directly, so taking the line after it `made` times
                // removes exactly those.
                EdLine* nl = l->next;
                e.text_->unlink(nl);
                e.store().destroy(nl);
            }
            return false;
        }
        ColumnMap mp;
        mp.from = l;
        mp.split = x - 1;
        mp.first = l;
        mp.rest = after;
        // The character at column x lands at lastLen + 1. With x = 5 and a last piece of 3
        // characters the shift is -1, so column 5 becomes column 4 of the last line.
        mp.restDelta = int(lastLen) - x + 1;
        e.mapAnchors(mp);
        // The block anchors are set after mapAnchors, so that the new values are not themselves
        // shifted.
        e.blockBegin_ = Anchor{l, int16_t(x)};
        e.blockEnd_ = Anchor{after, int16_t(lastLen)};
    }
    if (e.workOutBlock()) e.options_ |= opt::BlockShown;
    e.reflagBlock();
    e.modified();
    e.redrawAll_ = 1;
    return true;
}

void BlockCommands::pasteList(EdwinCore& e, pc::Machine& m, const LineList& list) {
    if (list.empty()) {
        e.reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    uint32_t cost = 0;
    for (const EdLine* l = list.first; l; l = l->next) cost += lineCost(l->length());
    // The whole list is priced before the first insertion, so a shortage is normally reported
    // without starting and undoing a paste.
    if (e.freeHeap() < cost + kReserve) {
        e.reportError(m, err::Memory, kNoRoomBlock);
        return;
    }
    ListSource src(list);
    pasteFrom(e, m, src, list.count);
}

// Copies the block's text to a flat buffer first, because the cursor may stand inside the block
// and pasteFrom rewrites lines and both block anchors. `b` and `end` refer to those anchors, so
// they are not used after the paste.
void BlockCommands::copyBlock(EdwinCore& e, pc::Machine& m) {
    if (!e.blockReady()) return;
    const Anchor &b = e.blockBegin_, &end = e.blockEnd_;
    int32_t count = 1;
    uint32_t bytes = 0;
    // Whole lines plus a length byte each are counted, even where the block takes part of a line:
    // lengths 10, 0 and 7 give 20 bytes and a count of 3.
    for (EdLine* l = b.line; l != end.line; l = l->next) ++count, bytes += l->length() + 1u;
    bytes += end.line->length() + 1u;
    // The buffer and the new lines exist at the same time, so the heap has to hold both.
    if (e.freeHeap() < blockCost(e) + pc::ImageHeap::blockSize(bytes) + kReserve) {
        e.reportError(m, err::Memory, kNoRoomBlock);
        return;
    }
    auto* flat = static_cast<uint8_t*>(e.heap_->allocate(bytes));
    if (!flat) {
        e.reportError(m, err::Memory, kNoRoomBlock);
        return;
    }
    uint8_t* p = flat;
    auto put = [&](std::string_view s) {
        *p++ = uint8_t(s.size());
        pc::copyBytes(p, s.data(), s.size());
        p += s.size();
    };
    if (count == 1) {
        put(columns(b.line->view(), b.col, end.col));
    } else {
        put(columns(b.line->view(), b.col, kMaxLine));
        for (EdLine* l = b.line->next; l != end.line; l = l->next) put(l->view());
        put(columns(end.line->view(), 1, end.col));
    }
    FlatSource src(flat);
    pasteFrom(e, m, src, count);
    // Released only after the paste, since the pieces are views into the buffer, and on a failed
    // paste too. The size must be the one allocated.
    e.heap_->release(flat, bytes);
}

// --- dispatch --------------------------------------------------------------------------

bool BlockCommands::command(EdwinCore& e, pc::Machine& m, uint8_t c) {
    // Returns false only for a command that is not handled here; true does not mean that it
    // succeeded, as errors are reported on the way. The marker commands are ranges, so the
    // distance from the first gives the number: SetMarker0 + 3 sets marker 3.
    if (c >= cmd::SetMarker0 && c < cmd::SetMarker0 + kMarkers) {
        setMarker(e, c - cmd::SetMarker0);
        return true;
    }
    if (c >= cmd::JumpMarker0 && c < cmd::JumpMarker0 + kMarkers) {
        jumpMarker(e, c - cmd::JumpMarker0);
        return true;
    }
    switch (c) {
    case cmd::ToggleMarkers:
        e.options_ ^= opt::MarkersShown;
        e.redrawAll_ = 1;
        break;
    case cmd::BlockBegin: markBegin(e); break;
    case cmd::BlockEnd: markEnd(e); break;
    case cmd::ToggleBlock:
        e.options_ ^= opt::BlockShown;
        e.redrawAll_ = 1;
        break;
    case cmd::CopyBlock: copyBlock(e, m); break;
    case cmd::MoveBlock: BlockEdits::moveBlock(e, m); break;
    case cmd::DeleteBlock: BlockEdits::deleteBlock(e, m); break;
    case cmd::MarkWord: markWord(e); break;
    case cmd::UpperBlock:
    case cmd::LowerBlock:
    case cmd::ToggleCaseBlock: BlockEdits::changeCase(e, m, c); break;
    case cmd::IndentBlock:
    case cmd::UnindentBlock: BlockEdits::indentBlock(e, m, c == cmd::IndentBlock); break;
    case cmd::IndentLevel: {
        int32_t n = e.shared_->blockIndent;
        // The number is edited in a local, so the shared indentation changes only when ReadNumber
        // returns true. The limits 1 to 10 are passed along, which fits the narrowing to 8 bits.
        if (e.ReadNumber(m, 0, "Indentation level: ", n, 1, 10)) e.shared_->blockIndent = uint8_t(n);
        break;
    }
    case cmd::JumpBlockBegin:
    case cmd::JumpBlockEnd: jumpBlock(e, m, c == cmd::JumpBlockEnd); break;
    case cmd::clip::Copy:
        // After a copy the block is only hidden; its anchors stay, so ToggleBlock can show it
        // again.
        if (copyBlockToList(e, m, *e.shared_->clipboard)) {
            e.options_ &= ~opt::BlockShown;
            e.redrawAll_ = 1;
        }
        break;
    case cmd::clip::Cut:
        // The block is deleted only after the clipboard holds all of it, so a failed copy loses no
        // text.
        if (copyBlockToList(e, m, *e.shared_->clipboard)) BlockEdits::deleteBlock(e, m);
        break;
    case cmd::clip::Paste:
        // Pasting from an empty clipboard does nothing here, while pasteList on its own would
        // report a missing block.
        if (!e.shared_->clipboard->empty()) pasteList(e, m, *e.shared_->clipboard);
        break;
    default: return false;
    }
    return true;
}

}  // namespace editor
