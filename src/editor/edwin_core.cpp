// Creation, the text list, memory accounting and how anchors follow edits.
#include "editor/edwin_core.h"

#include <algorithm>
#include <cstdio>

#include "editor/block.h"
#include "editor/files.h"
#include "toolkit/string_utils.h"

namespace editor {

namespace {
// The underscore is not in the list, so a name such as left_margin counts as one word.
constexpr std::string_view kDelimiters = "\t \"!#$'()*+,-./:;<=>?[\\]^{}";
}

// The value 0, which EdLine::at gives past the end of a line, is no delimiter; charKind therefore
// calls it Word.
bool isDelimiter(uint8_t c) { return c != 0 && kDelimiters.find(char(c)) != std::string_view::npos; }

CharKind charKind(uint8_t c) {
    // Tested first because the space is in the delimiter list as well.
    if (c == ' ') return CharKind::Space;
    return isDelimiter(c) ? CharKind::Delimiter : CharKind::Word;
}

uint8_t upCase(uint8_t c) { return uint8_t(toolkit::str::upper(char(c))); }
uint8_t lowCase(uint8_t c) { return uint8_t(toolkit::str::lower(char(c))); }

EdwinCore::~EdwinCore() = default;

// Takes all the storage first and tests it in one place, so a failure has a single way out.
// Success leaves an empty text of one line.
bool EdwinCore::initCore(pc::ImageHeap& heap, EdShared& shared, int width, int height, uint32_t options,
                         const EdColours& colours, uint8_t tabSize, std::string_view defaultExtension) {
    heap_ = &heap;
    shared_ = &shared;
    LineStore st(heap);
    text_ = st.newList();
    scratch_ = st.newList();
    // The clipboard belongs to the shared data: the first editor makes it, later ones find it, and
    // neither a failure here nor doneCore frees it.
    if (!shared.clipboard) shared.clipboard = st.newList();
    // A keep of 0 lets the first line use heap bytes that are otherwise held in reserve.
    EdLine* first = text_ ? st.create("", 0) : nullptr;
    if (!text_ || !scratch_ || !shared.clipboard || !first) {
        if (first) st.destroy(first);
        delete text_;
        delete scratch_;
        text_ = scratch_ = nullptr;
        return false;
    }
    // Must precede clearText below, which takes the first line for granted.
    text_->append(first);
    width_ = int16_t(width);
    lastRow_ = int16_t(height - 1);
    rightMargin_ = int16_t(width - 2);
    redrawAll_ = 1;
    scrollBarCount_ = 32767;
    options_ = options | opt::OwnsText;
    tabSize_ = tabSize;
    fileName_.clear();
    fileHome_.clear();
    defaultExt_ = defaultExtension;
    colours_ = colours;
    postRedraw_ = nullptr;
    message_ = nullptr;
    stringInput_ = nullptr;
    numberInput_ = nullptr;
    fileNameInput_ = nullptr;
    yesNo_ = nullptr;
    searchStr_.clear();
    replaceStr_.clear();
    searchOpts_.clear();
    lastFound_ = nullptr;
    clearText();
    return true;
}

// Frees the text if OwnsText is set; otherwise its lines are left alone. The pointers are cleared,
// so a second call finds nothing to free.
void EdwinCore::doneCore() {
    LineStore st(*heap_);
    if (scratch_) {
        st.clear(*scratch_);
        delete scratch_;
        scratch_ = nullptr;
    }
    if (text_ && testOption(opt::OwnsText)) {
        st.clear(*text_);
        delete text_;
    }
    text_ = nullptr;
    cursorLine_ = topLine_ = lastFound_ = nullptr;
}

void EdwinCore::setFileName(pc::Machine& m, std::string_view name) {
    fileName_ = name;
    for (unsigned i = 0; i < fileName_.len; ++i) fileName_.chars[i] = char(upCase(uint8_t(fileName_.chars[i])));
    // Worked out from the name after it is put in upper case, so both fields come from the same
    // spelling.
    fileHome_ = FileCommands::qualified(*this, m, fileName_);
}

void EdwinCore::setSearch(std::string_view s, std::string_view r, std::string_view o) {
    searchStr_ = s;
    replaceStr_ = r;
    searchOpts_ = o;
}

void EdwinCore::clearText() {
    LineStore st(*heap_);
    // Keep the first line's record so that a cleared text never needs new memory.
    EdLine* keep = text_->first;
    // Taken out of the list first, or clear would destroy it with the other lines.
    text_->unlink(keep);
    st.clear(*text_);
    st.setText(keep, "", 0);
    keep->flags = 0;
    linesFlagged_ = false;
    text_->append(keep);
    topLine_ = cursorLine_ = keep;
    topLineNo_ = 1;
    cursorRow_ = 0;
    cursorCol_ = 1;
    hOffset_ = 0;
    lastFound_ = nullptr;
    unixLineEnds_ = false;
    utf8_ = newTextUtf8_;
    byteOrderMark_ = false;
    // The anchors may point to lines just destroyed, so the block and the markers are reset
    // together with their option bits and mask.
    blockBegin_ = blockEnd_ = Anchor{};
    options_ &= ~(opt::BlockValid | opt::BlockShown | opt::MatchShown);
    for (auto& mk : markers_) mk = Anchor{};
    markerMask_ = 0;
    lineBuf_.clear();
    redrawAll_ = 1;
}

// lineBuf_ is a copy: changes made in it do not reach the line until they are stored.
void EdwinCore::loadLineBuffer() { lineBuf_ = cursorLine_->view(); }

bool EdwinCore::storeText(pc::Machine& m, EdLine* l, std::string_view s) {
    if (store().setText(l, s)) return true;
    outOfMemory(m);
    return false;
}

void EdwinCore::warnIfLow(pc::Machine& m) {
    // What counts is the heap beyond the reserve: 5000 free bytes give 2952. Below the reserve no
    // warning is given.
    int32_t r = int32_t(freeHeap()) - int32_t(kReserve);
    if (r < 0 || !lowMemoryWarningDue(r)) return;
    char msg[48];
    std::snprintf(msg, sizeof msg, "Warning: only %d bytes left", int(r));
    reportError(m, err::LowMemory, msg);
}

EdLine* EdwinCore::newLineAfter(EdLine* at, std::string_view s) {
    EdLine* l = store().create(s);
    if (l) text_->insertAfter(at, l);
    return l;
}

// The neighbours are read while l is still linked, so the anchors, top line and cursor move before
// unlink. Callers must keep another line in the text, or the top and cursor lines become null. Row
// and line numbers are not adjusted here.
void EdwinCore::removeLine(EdLine* l) {
    lineGoing(l);
    if (lastFound_ == l) lastFound_ = nullptr;
    if (topLine_ == l) topLine_ = l->next ? l->next : l->previous;
    if (cursorLine_ == l) cursorLine_ = l->next ? l->next : l->previous;
    text_->unlink(l);
    store().destroy(l);
}

// --- anchors ---------------------------------------------------------------------------

void EdwinCore::shiftMarkers(EdLine* l, int c, int s) {
    for (auto& mk : markers_) {
        // A marker's position is col + 1. For an insertion of 1 at column 3, a marker with col 4
        // stands at 5 and moves to 6, so col becomes 5; one standing at 3 stays.
        if (mk.line != l || mk.col + 1 <= c) continue;
        mk.col = int16_t(std::max(c, mk.col + 1 + s) - 1);
    }
}

// Text from column c on moved by s. The begin must lie beyond c to move, the end may lie at it:
// one character inserted at 3 leaves a begin at 3 there but takes an end at 3 to 4. A deletion
// brings no anchor below c.
void EdwinCore::shiftAnchors(EdLine* l, int c, int s) {
    bool moved = false;
    if (blockBegin_.line == l && blockBegin_.col > c) {
        blockBegin_.col = int16_t(std::max(c, blockBegin_.col + s));
        moved = true;
    }
    if (blockEnd_.line == l && blockEnd_.col >= c) {
        blockEnd_.col = int16_t(std::max(c, blockEnd_.col + s));
        moved = true;
    }
    shiftMarkers(l, c, s);
    // A deletion can bring begin and end to the same column, which leaves no valid block.
    if (moved) workOutBlock();
}

// Line l split at column c: the block begin and end at c or beyond and the markers whose
// marked position lies beyond c go to `to`, their columns reduced by c - 1 and raised by delta.
void EdwinCore::splitAnchors(EdLine* l, int c, EdLine* to, int delta) {
    bool moved = false;
    auto move = [&](Anchor& a) {
        if (a.line == l && a.col >= c) {
            a.line = to;
            // Split at column 5 with an indent of 2, an anchor in column 7 comes to 7 - 5 + 1 + 2
            // = 5 on the new line.
            a.col = int16_t(a.col - c + 1 + delta);
            moved = true;
        }
    };
    move(blockBegin_);
    move(blockEnd_);
    for (auto& mk : markers_) {
        if (mk.line == l && mk.col + 1 > c) {
            mk.line = to;
            mk.col = int16_t(mk.col - c + 1 + delta);
        }
    }
    if (moved) {
        workOutBlock();
        // The InBlock flags sit on the lines, so they must be set anew when a block end changes
        // lines.
        reflagBlock();
    }
}

// Moves the anchors of one line to one or two others: positions up to split go to first, later
// ones to rest, each with its own delta. A begin stays at 1 or above, while an end may be 0,
// before the first character.
void EdwinCore::mapAnchors(const ColumnMap& mp) {
    // Anchors are packed: the line is set through the anchor, never through a reference to
    // its (unaligned) pointer field.
    auto place = [&](Anchor& a, int pos, int lowest) {
        if (pos <= mp.split) {
            a.line = mp.first;
            return std::max(lowest, pos + mp.firstDelta);
        }
        a.line = mp.rest;
        return std::max(lowest, pos + mp.restDelta);
    };
    bool moved = false;
    if (blockBegin_.line == mp.from) {
        blockBegin_.col = int16_t(place(blockBegin_, blockBegin_.col, 1));
        moved = true;
    }
    if (blockEnd_.line == mp.from) {
        blockEnd_.col = int16_t(place(blockEnd_, blockEnd_.col, 0));
        moved = true;
    }
    for (auto& mk : markers_)
        if (mk.line == mp.from) mk.col = int16_t(place(mk, mk.col + 1, 1) - 1);
    if (moved) {
        workOutBlock();
        reflagBlock();
    }
}

// Fills in just the first part of the map: a position it covers gains add, so behind 10 characters
// column 3 becomes 13.
void EdwinCore::joinAnchors(EdLine* from, EdLine* to, int add) {
    ColumnMap mp;
    mp.from = from;
    mp.first = to;
    mp.firstDelta = add;
    mapAnchors(mp);
}

// Must run while l is still linked, since its anchors go to the neighbours. A begin goes to the
// start of the next line and an end to column 0 there, or to the end of the previous line when
// none follows. A block wholly within l is dropped.
void EdwinCore::lineGoing(EdLine* l) {
    EdLine* next = l->next;
    bool changed = false;
    if (blockBegin_.line == l && blockEnd_.line == l) {
        blockBegin_ = blockEnd_ = Anchor{};
        options_ &= ~(opt::BlockValid | opt::BlockShown);
        changed = true;
    } else if (blockBegin_.line == l) {
        blockBegin_ = next ? Anchor{next, 1} : Anchor{};
        changed = true;
    } else if (blockEnd_.line == l) {
        if (next) blockEnd_ = Anchor{next, 0};
        else if (l->previous) blockEnd_ = Anchor{l->previous, int16_t(l->previous->length())};
        else blockEnd_ = Anchor{};
        changed = true;
    }
    for (int n = 0; n < kMarkers; ++n) {
        if (markers_[n].line == l) {
            markers_[n] = Anchor{};
            markerMask_ &= uint16_t(~(1u << n));
        }
    }
    // The moved ends may no longer enclose anything: a begin moved to column 1 of the next line
    // meets an end already in column 1.
    if (changed) workOutBlock();
}

// On one line the begin must be left of the end. Otherwise the lines after the begin are searched
// for the end, and not finding it means the ends are in the wrong order. BlockShown is cleared
// with an invalid block but not set for a valid one.
bool EdwinCore::workOutBlock() {
    bool valid = false;
    if (blockBegin_.set() && blockEnd_.set()) {
        if (blockBegin_.line == blockEnd_.line) {
            valid = blockBegin_.col < blockEnd_.col;
        } else {
            for (EdLine* l = blockBegin_.line->next; l; l = l->next)
                if (l == blockEnd_.line) {
                    valid = true;
                    break;
                }
        }
    }
    if (valid) options_ |= opt::BlockValid;
    else options_ &= ~(opt::BlockValid | opt::BlockShown);
    return valid;
}

void EdwinCore::clearLineFlags() {
    // linesFlagged_ saves a walk through the whole text when no line carries the flag.
    if (!linesFlagged_) return;
    for (EdLine* l = text_->first; l; l = l->next) l->flags &= uint8_t(~lineflag::InBlock);
    linesFlagged_ = false;
}

// Goes by BlockValid, so workOutBlock must have run since the ends last changed. The begin and end
// lines are both flagged.
void EdwinCore::reflagBlock() {
    clearLineFlags();
    if (!testOption(opt::BlockValid)) return;
    linesFlagged_ = true;
    for (EdLine* l = blockBegin_.line; l; l = l->next) {
        l->flags |= lineflag::InBlock;
        if (l == blockEnd_.line) break;
    }
}

void EdwinCore::clearMarkers() {
    for (auto& mk : markers_) mk = Anchor{};
    markerMask_ = 0;
}

void EdwinCore::clearBlock(bool withMarkers) {
    blockBegin_ = blockEnd_ = Anchor{};
    options_ &= ~(opt::BlockValid | opt::BlockShown);
    // Works from linesFlagged_ and the whole list, so it does not matter that the anchors are
    // already gone.
    clearLineFlags();
    if (withMarkers) clearMarkers();
    redrawAll_ = 1;
}

// --- the commands the window around the engine calls directly ---------------------------

bool EdwinCore::load(pc::Machine& m, std::string_view name, bool reportMissing) {
    return FileCommands::load(*this, m, name, reportMissing);
}

bool EdwinCore::save(pc::Machine& m, std::string_view name) { return FileCommands::save(*this, m, name); }

bool EdwinCore::print(pc::Machine& m) { return FileCommands::print(*this, m); }

void EdwinCore::ReadNewFile(pc::Machine& m) { FileCommands::readNewFile(*this, m); }

bool EdwinCore::copyBlockToList(pc::Machine& m, LineList& list) {
    return BlockCommands::copyBlockToList(*this, m, list);
}

void EdwinCore::pasteList(pc::Machine& m, const LineList& list) { BlockCommands::pasteList(*this, m, list); }

}  // namespace editor
