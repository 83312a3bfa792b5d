// Search, search and replace, search again.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/search.h"

#include "editor/edwin_core.h"
#include "pc/machine.h"

namespace editor {

namespace {
struct Position {
    int32_t lineNo;
    int row, col, offset;
};
}  // namespace

uint8_t searchSwitches(std::string_view options) {
    uint8_t switches = 0;
    for (char c : options) {
        switch (upCase(uint8_t(c))) {
        case 'B': switches |= sw::Backward; break;
        case 'G': switches |= sw::Global; break;
        case 'L': switches |= sw::Local; break;
        case 'N': switches |= sw::NoAsk; break;
        case 'U': switches |= sw::IgnoreCase; break;
        default: break;
        }
    }
    return switches;
}

bool EdwinCore::askSearch(pc::Machine& m, bool replace) {
    Counted<255> t;
    t = searchStr_.view();
    if (!ReadString(m, 0, "Search for: ", 0, 30, t)) return false;
    Counted<30> s;
    s = t.view();
    if (replace) {
        t = replaceStr_.view();
        if (!ReadString(m, 0, "Replace with: ", 0, 30, t)) return false;
        replaceStr_ = t.view();
    }
    t = searchOpts_.view();
    if (!ReadString(m, 0, "Options: ", 0x03, 5, t)) return false;
    searchStr_ = s.view();
    searchOpts_ = t.view();
    shared_->searchSwitches = searchSwitches(searchOpts_.view());
    return true;
}

SearchHit EdwinCore::findMatch(pc::Machine& m, SearchHit from, std::string_view pattern, bool forward,
                               bool ignoreCase) {
    EdLine* l = from.line;
    int32_t no = from.lineNo;
    int p = from.col;
    uint8_t upper[kMaxLine];
    searchLineNo_ = no;  // the status line counts from the line the search starts on
    // The status line follows the lines searched, but it can only be seen once time
    // has passed: it is redrawn at most once per timer tick, not for every line.
    uint64_t shownAtTick = m.ticksRaised() - 1;
    while (l) {
        std::string_view t = l->view();
        if (ignoreCase) {
            for (size_t i = 0; i < t.size(); ++i) upper[i] = upCase(uint8_t(t[i]));
            t = std::string_view(reinterpret_cast<const char*>(upper), t.size());
        }
        int hit = findIn(t, pattern, p, forward);
        if (hit) return SearchHit{l, no, hit};
        l = forward ? l->next : l->previous;
        if (!l) break;
        no += forward ? 1 : -1;
        p = forward ? 1 : int(l->length());
        searchLineNo_ = no;
        if (postRedraw_ && m.ticksRaised() != shownAtTick) {
            shownAtTick = m.ticksRaised();
            postRedraw_(m, *this);
        }
    }
    return SearchHit{};
}

// A replacement that does not fit (the line would pass 255 characters, or memory is short)
// is reported once and ends the replace, the line left whole: the matches after it would
// meet the same wall, one message and key each.
bool EdwinCore::replaceMatch(pc::Machine& m, const SearchHit& hit, int patternLen) {
    std::string_view t = hit.line->view();
    if (t.size() - patternLen + replaceStr_.len > kMaxLine) {
        tooLong(m);
        return false;
    }
    Counted<255> fresh;
    fresh = t.substr(0, size_t(hit.col - 1));
    fresh.append(replaceStr_);
    fresh.append(t.substr(size_t(hit.col - 1 + patternLen)));
    if (!storeText(m, hit.line, fresh)) return false;
    ++replaceCount_;
    options_ &= ~opt::MatchShown;
    updateView(m);
    return true;
}

void EdwinCore::search(pc::Machine& m, bool ask, bool replace) {
    uint8_t& switches = shared_->searchSwitches;
    if (!ask && searchStr_.empty()) return;
    if (ask && !askSearch(m, replace)) return;
    if (searchStr_.empty()) return;  // an empty string matches nothing
    bool forward = !(switches & sw::Backward);
    bool ignoreCase = switches & sw::IgnoreCase;
    replaceCount_ = 0;
    Position back{cursorLineNo(), cursorRow_, cursorCol_, hOffset_};
    options_ |= opt::Searching;
    if (forward) options_ |= opt::SearchForward;
    else options_ &= ~opt::SearchForward;
    Counted<30> pattern = searchStr_;
    if (ignoreCase)
        for (unsigned i = 0; i < pattern.len; ++i) pattern.chars[i] = char(upCase(uint8_t(pattern.chars[i])));
    int plen = pattern.len;
    int rlen = replace ? replaceStr_.len : 0;

    SearchHit at{cursorLine_, cursorLineNo(), forward ? col() : col() - 1};
    if (ask && (switches & sw::Global)) {
        if (forward) at = SearchHit{text_->first, 1, 1};
        else at = SearchHit{text_->last, text_->count, int(text_->last->length())};
    }
    bool noAsk = switches & sw::NoAsk;
    for (;;) {
        SearchHit hit = findMatch(m, at, pattern, forward, ignoreCase);
        if (!hit.line || ((switches & sw::Local) && !(testOption(opt::BlockValid) && hit.line->inBlock()))) {
            reportError(m, err::NoMatch, "No match found");
            break;
        }
        lastFound_ = hit.line;
        matchCol_ = int16_t(hit.col);
        placeForJump(hit.line, hit.lineNo);
        setCol(forward ? hit.col + plen : hit.col);
        redrawAll_ = 1;
        ShowMessage(m, "");
        options_ |= opt::MatchShown;
        updateView(m);
        back = Position{cursorLineNo(), cursorRow_, cursorCol_, hOffset_};
        if (!replace) {
            waitForKey(m);
            break;
        }
        bool doIt = true;
        if (!noAsk) {
            uint8_t a = AskYesNo(m, 0, "Replace?", false, true);
            if (a == QuitAnswer) break;
            if (a == All) {
                noAsk = true;
                switches |= sw::NoAsk;
            }
            doIt = a != No;
        }
        if (doIt && !replaceMatch(m, hit, plen)) break;
        at = SearchHit{hit.line, hit.lineNo, forward ? hit.col + std::max(plen, rlen) : hit.col - 1};
    }
    // Back to the last match (or where the search began), from the top of the text.
    realign(back.lineNo, back.row);
    cursorCol_ = int16_t(back.col);
    hOffset_ = int16_t(back.offset);
    clearBlock(true);
    if (replaceCount_ > 0) modified();
    if (replace && replaceCount_ > 0) {
        char msg[40];
        std::snprintf(msg, sizeof msg, "  Replacements: %d", int(replaceCount_));
        ShowMessage(m, msg);
    }
    options_ &= ~opt::Searching;
    updateView(m);
}

}  // namespace editor
