// Marking the block, markers, copying blocks and the clipboard, the block commands' dispatch.
#include <algorithm>
#include <cstring>

#include "editor/edwin_core.h"
#include "editor/text_util.h"
#include "pc/bytes.h"

namespace editor {

namespace {

constexpr const char* kNoBlock = "No block defined";
constexpr const char* kNoRoomBlock = "Insuffecient memory for block operation";
constexpr const char* kNoRoomCopy = "Insufficient memory for block operation";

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
        at += at[0] + 1u;
        return s;
    }
    const uint8_t* at;
};

bool onlyBlanks(std::string_view s) {
    for (char c : s)
        if (!isBlank(c)) return false;
    return true;
}

}  // namespace

// --- marking ---------------------------------------------------------------------------

void EdwinCore::markBegin() {
    blockBegin_ = Anchor{cursorLine_, int16_t(col())};
    if (workOutBlock()) options_ |= opt::BlockShown;
    reflagBlock();
    redrawAll_ = 1;
}

void EdwinCore::markEnd() {
    blockEnd_ = Anchor{cursorLine_, int16_t(col() - 1)};
    if (workOutBlock()) options_ |= opt::BlockShown;
    reflagBlock();
    redrawAll_ = 1;
}

void EdwinCore::markWord() {
    std::string_view t = trimRight(cursorLine_->view());
    int len = int(t.size()), x = col();
    if (x > len) return;
    auto at = [&](int c) { return t[size_t(c - 1)]; };
    if (at(x) == ' ') {
        while (x <= len && at(x) == ' ') ++x;
        if (x > len) return;
    } else {
        while (x > 1 && at(x - 1) != ' ') --x;
    }
    int e = x;
    while (e < len && at(e + 1) != ' ') ++e;
    blockBegin_ = Anchor{cursorLine_, int16_t(x)};
    blockEnd_ = Anchor{cursorLine_, int16_t(e)};
    options_ |= opt::BlockShown;
    workOutBlock();
    reflagBlock();
    cursorLine_->flags |= lineflag::InBlock;
    linesFlagged_ = true;
    redrawAll_ = 1;
}

void EdwinCore::jumpBlock(pc::Machine& m, bool end) {
    if (!blockReady()) {
        reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    const Anchor& a = end ? blockEnd_ : blockBegin_;
    placeForJump(a.line, text_->indexOf(a.line));
    setCol(end ? a.col + 1 : a.col);
}

void EdwinCore::setMarker(int n) {
    markers_[n] = Anchor{cursorLine_, int16_t(col() - 1)};
    markerMask_ |= uint16_t(1u << n);
    options_ |= opt::MarkersShown;
    redrawAll_ = 1;
}

void EdwinCore::jumpMarker(int n) {
    const Anchor& a = markers_[n];
    if (!a.set()) return;
    placeForJump(a.line, text_->indexOf(a.line));
    setCol(a.col + 1);
    redrawAll_ = 1;
}

// --- copying ---------------------------------------------------------------------------

// The heap the block's pieces take as new lines.
uint32_t EdwinCore::blockCost() const {
    const Anchor &b = blockBegin_, &e = blockEnd_;
    if (b.line == e.line) return lineCost(unsigned(columns(b.line->view(), b.col, e.col).size()));
    uint32_t cost = lineCost(unsigned(columns(b.line->view(), b.col, kMaxLine).size()));
    for (EdLine* l = b.line->next; l && l != e.line; l = l->next) cost += lineCost(l->length());
    return cost + lineCost(unsigned(columns(e.line->view(), 1, e.col).size()));
}

bool EdwinCore::copyBlockToList(pc::Machine& m, LineList& list) {
    if (!blockReady()) return false;
    if (freeHeap() < blockCost() + kReserve) {
        reportError(m, err::Memory, kNoRoomCopy);
        return false;
    }
    LineStore st = store();
    st.clear(list);
    const Anchor &b = blockBegin_, &e = blockEnd_;
    auto add = [&](std::string_view s) {
        EdLine* l = st.create(s);
        if (l) list.append(l);
        return l != nullptr;
    };
    bool ok;
    if (b.line == e.line) {
        ok = add(columns(b.line->view(), b.col, e.col));
    } else {
        ok = add(columns(b.line->view(), b.col, kMaxLine));
        for (EdLine* l = b.line->next; ok && l != e.line; l = l->next) ok = add(l->view());
        std::string_view last = columns(e.line->view(), 1, e.col);
        if (ok) ok = add(onlyBlanks(last) ? std::string_view() : last);
    }
    if (!ok) {
        st.clear(list);
        outOfMemory(m);
    }
    return ok;
}

bool EdwinCore::pasteFrom(pc::Machine& m, PieceSource& src, int32_t count) {
    EdLine* l = cursorLine_;
    int x = col();
    Counted<255> cur;
    cur = l->view();
    Counted<255> head = padded(cur, x - 1);
    std::string_view tail = x <= int(cur.len) ? cur.view().substr(size_t(x - 1)) : "";
    std::string_view p0 = src.next();
    if (count == 1) {
        if (head.len + p0.size() + tail.size() > kMaxLine) {
            tooLong(m);
            return false;
        }
        if (!storeText(m, l, concat(head, p0, tail))) return false;
        shiftMarkers(l, x, int(p0.size()));
        blockBegin_ = Anchor{l, int16_t(x)};
        blockEnd_ = Anchor{l, int16_t(std::min<int>(l->length(), x + int(p0.size()) - 1))};
    } else {
        if (head.len + p0.size() > kMaxLine) {
            tooLong(m);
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
                lastLen = unsigned(p.size());
                if (p.size() + tail.size() > kMaxLine) {
                    tooLong(m);
                    ok = false;
                    break;
                }
                t.append(tail);
            }
            EdLine* nl = store().create(t);
            if (!nl) {
                outOfMemory(m);
                ok = false;
                break;
            }
            text_->insertAfter(after, nl);
            after = nl;
            ++made;
        }
        if (ok) ok = storeText(m, l, concat(head, p0));
        if (!ok) {  // take the new lines out again: the text is as it was
            for (; made > 0; --made) {
                EdLine* nl = l->next;
                text_->unlink(nl);
                store().destroy(nl);
            }
            return false;
        }
        ColumnMap mp;
        mp.from = l;
        mp.split = x - 1;
        mp.first = l;
        mp.rest = after;
        mp.restDelta = int(lastLen) - x + 1;
        mapAnchors(mp);
        blockBegin_ = Anchor{l, int16_t(x)};
        blockEnd_ = Anchor{after, int16_t(lastLen)};
    }
    if (workOutBlock()) options_ |= opt::BlockShown;
    reflagBlock();
    modified();
    redrawAll_ = 1;
    return true;
}

void EdwinCore::pasteList(pc::Machine& m, const LineList& list) {
    if (list.empty()) {
        reportError(m, err::NoBlock, kNoBlock);
        return;
    }
    uint32_t cost = 0;
    for (const EdLine* l = list.first; l; l = l->next) cost += lineCost(l->length());
    if (freeHeap() < cost + kReserve) {
        reportError(m, err::Memory, kNoRoomBlock);
        return;
    }
    ListSource src(list);
    pasteFrom(m, src, list.count);
}

void EdwinCore::copyBlock(pc::Machine& m) {
    if (!blockReady()) return;
    const Anchor &b = blockBegin_, &e = blockEnd_;
    int32_t count = 1;
    uint32_t bytes = 0;
    for (EdLine* l = b.line; l != e.line; l = l->next) ++count, bytes += l->length() + 1u;
    bytes += e.line->length() + 1u;
    if (freeHeap() < blockCost() + pc::ImageHeap::blockSize(bytes) + kReserve) {
        reportError(m, err::Memory, kNoRoomBlock);
        return;
    }
    auto* flat = static_cast<uint8_t*>(heap_->allocate(bytes));
    if (!flat) {
        reportError(m, err::Memory, kNoRoomBlock);
        return;
    }
    uint8_t* p = flat;
    auto put = [&](std::string_view s) {
        *p++ = uint8_t(s.size());
        pc::copyBytes(p, s.data(), s.size());
        p += s.size();
    };
    if (count == 1) {
        put(columns(b.line->view(), b.col, e.col));
    } else {
        put(columns(b.line->view(), b.col, kMaxLine));
        for (EdLine* l = b.line->next; l != e.line; l = l->next) put(l->view());
        put(columns(e.line->view(), 1, e.col));
    }
    FlatSource src(flat);
    pasteFrom(m, src, count);
    heap_->release(flat, bytes);
}

// --- dispatch --------------------------------------------------------------------------

bool EdwinCore::blockCommand(pc::Machine& m, uint8_t c) {
    if (c >= cmd::SetMarker0 && c < cmd::SetMarker0 + kMarkers) {
        setMarker(c - cmd::SetMarker0);
        return true;
    }
    if (c >= cmd::JumpMarker0 && c < cmd::JumpMarker0 + kMarkers) {
        jumpMarker(c - cmd::JumpMarker0);
        return true;
    }
    switch (c) {
    case cmd::ToggleMarkers:
        options_ ^= opt::MarkersShown;
        redrawAll_ = 1;
        break;
    case cmd::BlockBegin: markBegin(); break;
    case cmd::BlockEnd: markEnd(); break;
    case cmd::ToggleBlock:
        options_ ^= opt::BlockShown;
        redrawAll_ = 1;
        break;
    case cmd::CopyBlock: copyBlock(m); break;
    case cmd::MoveBlock: moveBlock(m); break;
    case cmd::DeleteBlock: deleteBlock(m); break;
    case cmd::MarkWord: markWord(); break;
    case cmd::UpperBlock:
    case cmd::LowerBlock:
    case cmd::ToggleCaseBlock: changeCase(m, c); break;
    case cmd::IndentBlock:
    case cmd::UnindentBlock: indentBlock(m, c == cmd::IndentBlock); break;
    case cmd::IndentLevel: {
        int32_t n = shared_->blockIndent;
        if (ReadNumber(m, 0, "Indentation level: ", n, 1, 10)) shared_->blockIndent = uint8_t(n);
        break;
    }
    case cmd::JumpBlockBegin:
    case cmd::JumpBlockEnd: jumpBlock(m, c == cmd::JumpBlockEnd); break;
    case cmd::clip::Copy:
        if (copyBlockToList(m, *shared_->clipboard)) {
            options_ &= ~opt::BlockShown;
            redrawAll_ = 1;
        }
        break;
    case cmd::clip::Cut:
        if (copyBlockToList(m, *shared_->clipboard)) deleteBlock(m);
        break;
    case cmd::clip::Paste:
        if (!shared_->clipboard->empty()) pasteList(m, *shared_->clipboard);
        break;
    default: return false;
    }
    return true;
}

}  // namespace editor
