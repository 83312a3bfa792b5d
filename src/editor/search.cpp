// Search, search and replace, search again.
#include "editor/search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/machine.h"

namespace editor {

namespace {
struct Position {
    int32_t lineNo;
    int row, col, offset;
};
}  // namespace

// Letters count in either case and in any order, so "gn" and "NG" select the same two bits.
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

// Each prompt starts from the previous answer. The search string and the options are stored only
// after the last prompt, so giving up at any prompt leaves both as they were.
bool SearchCommands::askSearch(EdwinCore& e, pc::Machine& m, bool replace) {
    Counted<255> t;
    t = e.searchStr_.view();
    if (!e.ReadString(m, 0, "Search for: ", 0, 30, t)) return false;
    // The next prompts reuse t, so the answer waits here until the options are in.
    Counted<30> s;
    s = t.view();
    if (replace) {
        t = e.replaceStr_.view();
        if (!e.ReadString(m, 0, "Replace with: ", 0, 30, t)) return false;
        e.replaceStr_ = t.view();
    }
    t = e.searchOpts_.view();
    if (!e.ReadString(m, 0, "Options: ", 0x03, 5, t)) return false;
    e.searchStr_ = s.view();
    e.searchOpts_ = t.view();
    e.shared_->searchSwitches = searchSwitches(e.searchOpts_.view());
    return true;
}

// Only the first line is searched from from.col; every later line is searched from its near end.
// With ignoreCase the pattern must already be in upper case, because only the text is converted
// here. findIn reads pattern[0], so the pattern must not be empty.
SearchHit SearchCommands::findMatch(EdwinCore& e, pc::Machine& m, SearchHit from, std::string_view pattern,
                                    bool forward, bool ignoreCase) {
    EdLine* l = from.line;
    int32_t no = from.lineNo;
    int p = from.col;
    uint8_t upper[kMaxLine];
    e.searchLineNo_ = no;  // the status line counts from the line the search starts on
    // The status line follows the lines searched, but it can only be seen once time
    // has passed: it is redrawn at most once per timer tick, not for every line.
    uint64_t shownAtTick = m.ticksRaised() - 1;
    while (l) {
        std::string_view t = l->view();
        if (ignoreCase) {
            // The copy leaves the line's own text alone, and going byte for byte it keeps the
            // columns the same.
            for (size_t i = 0; i < t.size(); ++i) upper[i] = upCase(uint8_t(t[i]));
            t = std::string_view(reinterpret_cast<const char*>(upper), t.size());
        }
        int hit = findIn(t, pattern, p, forward);
        if (hit) return SearchHit{l, no, hit};
        l = forward ? l->next : l->previous;
        if (!l) break;
        no += forward ? 1 : -1;
        // Backward, findIn lowers this to the last column where the pattern still fits; an empty
        // line gives 0 and no match.
        p = forward ? 1 : int(l->length());
        e.searchLineNo_ = no;
        // shownAtTick starts one tick behind, so the first move to another line redraws at once.
        if (e.postRedraw_ && m.ticksRaised() != shownAtTick) {
            shownAtTick = m.ticksRaised();
            e.postRedraw_(m, e);
        }
    }
    return SearchHit{};
}

// A replacement that does not fit (the line would pass 255 characters, or memory is short)
// is reported once and ends the replace, the line left whole: the matches after it would
// meet the same wall, one message and key each.
bool SearchCommands::replaceMatch(EdwinCore& e, pc::Machine& m, const SearchHit& hit, int patternLen) {
    // The match lies inside the line, so the subtraction cannot wrap. A line of 250 with a pattern
    // of 3 and a replacement of 10 would reach 257 and is refused.
    std::string_view t = hit.line->view();
    if (t.size() - patternLen + e.replaceStr_.len > kMaxLine) {
        e.tooLong(m);
        return false;
    }
    // For a match at column 5 of length 3, the first 4 characters are kept, then comes the
    // replacement, then the text from index 7 on.
    Counted<255> fresh;
    fresh = t.substr(0, size_t(hit.col - 1));
    fresh.append(e.replaceStr_);
    fresh.append(t.substr(size_t(hit.col) - 1 + size_t(patternLen)));
    if (!e.storeText(m, hit.line, fresh)) return false;
    ++e.replaceCount_;
    e.options_ &= ~opt::MatchShown;
    e.updateView(m);
    return true;
}

// Search again takes the stored string and switches and goes on from the cursor. The switches are
// a reference to the shared ones, so a change made during the run outlasts it.
void SearchCommands::search(EdwinCore& e, pc::Machine& m, bool ask, bool replace) {
    uint8_t& switches = e.shared_->searchSwitches;
    if (!ask && e.searchStr_.empty()) return;
    if (ask && !askSearch(e, m, replace)) return;
    if (e.searchStr_.empty()) return;  // an empty string matches nothing
    bool forward = !(switches & sw::Backward);
    bool ignoreCase = switches & sw::IgnoreCase;
    e.replaceCount_ = 0;
    // Where the view ends up: the starting place until a match is shown, then the latest match.
    Position back{e.cursorLineNo(), e.cursorRow_, e.cursorCol_, e.hOffset_};
    e.options_ |= opt::Searching;
    if (forward) e.options_ |= opt::SearchForward;
    else e.options_ &= ~opt::SearchForward;
    Counted<30> pattern = e.searchStr_;
    if (ignoreCase)
        for (unsigned i = 0; i < pattern.len; ++i) pattern.chars[i] = char(upCase(uint8_t(pattern.chars[i])));
    int plen = pattern.len;
    int rlen = replace ? e.replaceStr_.len : 0;

    // A match leaves the cursor behind it when going forward and on it when going backward, so the
    // same match is not found again. For a match of length 2 at column 5, the next search starts
    // at 7 or at 4.
    SearchHit at{e.cursorLine_, e.cursorLineNo(), forward ? e.col() : e.col() - 1};
    if (ask && (switches & sw::Global)) {
        if (forward) at = SearchHit{e.text_->first, 1, 1};
        else at = SearchHit{e.text_->last, e.text_->count, int(e.text_->last->length())};
    }
    bool noAsk = switches & sw::NoAsk;
    for (;;) {
        SearchHit hit = findMatch(e, m, at, pattern, forward, ignoreCase);
        // With Local, the first match outside the block ends the run just as no match does. A
        // replace that goes through all its matches also ends here.
        if (!hit.line || ((switches & sw::Local) && !(e.testOption(opt::BlockValid) && hit.line->inBlock()))) {
            e.reportError(m, err::NoMatch, "No match found");
            break;
        }
        e.lastFound_ = hit.line;
        e.matchCol_ = int16_t(hit.col);
        e.placeForJump(hit.line, hit.lineNo);
        e.setCol(forward ? hit.col + plen : hit.col);
        e.redrawAll_ = 1;
        e.ShowMessage(m, "");
        e.options_ |= opt::MatchShown;
        e.updateView(m);
        back = Position{e.cursorLineNo(), e.cursorRow_, e.cursorCol_, e.hOffset_};
        if (!replace) {
            e.waitForKey(m);
            break;
        }
        bool doIt = true;
        if (!noAsk) {
            uint8_t a = e.AskYesNo(m, 0, "Replace?", false, true);
            if (a == EdwinCore::QuitAnswer) break;
            // All replaces this match too, then the rest without a question.
            if (a == EdwinCore::All) {
                noAsk = true;
                switches |= sw::NoAsk;
            }
            doIt = a != EdwinCore::No;
        }
        if (doIt && !replaceMatch(e, m, hit, plen)) break;
        // Going forward, the search must pass the new text: replacing "a" by "aa" at column 3 goes
        // on from 5, since starting at 4 would find the new "a" again without end.
        at = SearchHit{hit.line, hit.lineNo, forward ? hit.col + std::max(plen, rlen) : hit.col - 1};
    }
    // Back to the last match (or where the search began), from the top of the text.
    e.realign(back.lineNo, back.row);
    e.cursorCol_ = int16_t(back.col);
    e.hOffset_ = int16_t(back.offset);
    e.clearBlock(true);
    if (e.replaceCount_ > 0) e.modified();
    if (replace && e.replaceCount_ > 0) {
        char msg[40];
        std::snprintf(msg, sizeof msg, "  Replacements: %d", int(e.replaceCount_));
        e.ShowMessage(m, msg);
    }
    // Every way out of the loop comes through here; the early returns happen before the flag is
    // set.
    e.options_ &= ~opt::Searching;
    e.updateView(m);
}

}  // namespace editor
