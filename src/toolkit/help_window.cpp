// Help window: creation, showing topics, the command loop, history, mouse and the help
// routine.
#include <algorithm>

#include "toolkit/help_index.h"
#include "toolkit/mouse.h"
#include "toolkit/paged_help.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr char kMoreText[] = " \xB3\xB3  for more";  // 13 characters; 2nd and 3rd become arrows
}  // namespace

// Only heap memory is given back here. The DOS file is closed by release, which has the machine
// that call needs.
PagedHelpWindow::~PagedHelpWindow() {
    releaseIndexTables();
    pc::ImageHeap::releaseTagged(text_);
    delete index_;
}

// Each step runs only while e is still zero, so a failure anywhere falls through to the single
// release below, which undoes whatever had been set up. The index list object outlives release and
// is used again by a later create, while the text buffer is allocated anew because release sets
// text_ to null.
uint16_t PagedHelpWindow::create(pc::Machine& m, std::string_view fileName, Rect textArea, const ColorSet& colors,
                                 uint16_t options, CommandProcessor* processor, uint16_t helpOptions) {
    // The DOS calls read into this object: it must be one of the image's.
    if (!imageHeap(m).contains(this)) return err::NoMemory;
    helpOptions_ = helpOptions;
    uint16_t e = openFile(m, fileName);
    if (!e) e = readHeader(m);
    if (!e && !text_) {
        // At least one byte is requested, so a header with a buffer size of 0 still yields a block
        // and a null result means only that memory ran out.
        text_ = static_cast<uint8_t*>(imageHeap(m).allocateTagged(std::max<size_t>(header_.bufferSize, 1)));
        if (!text_) e = err::NoMemory;
    }
    if (!e) e = CommandWindow::create(m, textArea, colors, options, processor);
    if (!e && !index_) {
        index_ = make<HelpIndexList>(m, this);
        if (!index_) e = err::NoMemory;
    }
    if (!e) {
        ColorSet indexColors = colors;
        // The index gets its own copy of the colours, so its selection bar can differ from that of
        // the help text.
        indexColors[pair::Selected] = colors[help_pair::IndexSelected];
        e = index_->create(m, textArea, indexColors, uint16_t(options | wopt::ClickOutsideEnds), processor,
                           header_.indexCount, std::max<int>(header_.longestName + 2, 1), popt::Wrap);
    }
    if (e) {
        release(m);
        return e;
    }
    setShadow(true);
    setScrollBars(true, false);
    setOption(wopt::ClickOutsideEnds, false);  // the help window closes on an outside click itself
    index_->setHeader(hpos::TopCentre, " Topic Index ");
    // The 1 and 2 are the zero-based positions of the two \xB3 characters in kMoreText; they have
    // to follow if that text is changed.
    index_->setMoreHeader(hpos::BottomLeftInset, kMoreText, 1, 2);
    index_->setShadow(true);
    index_->setScrollBars(true, false);
    // As an exit command, LastTopic ends the index's own process and comes back to
    // PagedHelpWindow::process, which then calls goBack.
    index_->addExitCommand(cmd::LastTopic);
    if (processor && mouseInUse(m)) processor->setOption(config::key_option::MouseCommands, true);
    topic_ = 0;
    shownOnce_ = false;
    historyCount_ = 0;
    return err::None;
}

// Also the cleanup for a create that stopped half way, so nothing here assumes that the index or
// the open file exists. Clearing the registered help window at the end keeps helpRoutine from
// running on a window that has been released.
void PagedHelpWindow::release(pc::Machine& m) {
    if (index_) index_->release(m);
    CommandWindow::release(m);
    releaseIndexTables();
    if (fileOpen_) dosapi::close(m, handle_);
    fileOpen_ = false;
    pc::ImageHeap::releaseTagged(text_);
    text_ = nullptr;
    textLen_ = 0;
    pageCount_ = 0;
    if (helpWindow(m) == this) setHelpWindow(m, nullptr);
}

PickList* PagedHelpWindow::indexList() const { return index_; }

// failed_ stays set until the next showTopic. Until then process returns Error at once, so an
// error raised deep in a command handler still ends the loops above it.
uint16_t PagedHelpWindow::fail(pc::Machine& m, uint16_t code) {
    failed_ = true;
    reportError(m, code);
    return code;
}

// --- topics and history -----------------------------------------------------------------
void PagedHelpWindow::remember() {
    // Before the first topic there is no place to come back to.
    if (!shownOnce_) return;
    if (historyCount_ == kHistory) {
        // A full history loses its oldest visit: the others move down one place and the new one
        // goes last.
        std::copy(history_ + 1, history_ + kHistory, history_);
        --historyCount_;
    }
    // For the index, position holds its current item and ref is -1; for a text topic they hold the
    // page and the selected reference. goBack tells the two apart by topic 0.
    history_[historyCount_++] =
        Visit{topic_, uint16_t(indexShown_ ? index_->current() : page_), int8_t(indexShown_ ? -1 : selected_)};
}

// Topic 0 is the index and 1 to topicCount are text topics. The current place must be remembered
// before anything is loaded, while topic_, page_ and selected_ still describe it. With keep false
// the history is left alone, as goBack needs.
uint16_t PagedHelpWindow::display(pc::Machine& m, uint16_t topic, bool keep) {
    if (!fileOpen_ || !text_) return fail(m, err::NoSuchTopic);
    if (topic == 0) {
        if (!(helpOptions_ & hopt::TopicIndex) || !index_) return fail(m, err::NoSuchTopic);
        if (keep) remember();
        topic_ = 0;
        indexShown_ = true;
        shownOnce_ = true;
        return err::None;
    }
    if (topic > header_.topicCount) return fail(m, err::NoSuchTopic);
    if (keep) remember();
    if (uint16_t e = loadTopic(m, topic)) {
        // With no pages, process refuses to run the text window, so a topic that failed to load is
        // not paged through.
        pageCount_ = 0;
        return fail(m, e);
    }
    loadName(m, topic);
    topic_ = topic;
    indexShown_ = false;
    shownOnce_ = true;
    paginate();
    page_ = 1;
    selected_ = refCount_ && refs_[0].page == 1 ? 0 : -1;
    if (shown()) drawContents(m);
    return err::None;
}

uint16_t PagedHelpWindow::showTopic(pc::Machine& m, uint16_t topic) {
    failed_ = false;
    return display(m, topic, true);
}

// False means there was nothing to go back to. True is also returned when the topic could not be
// shown, so callers look at failed_ as well.
bool PagedHelpWindow::goBack(pc::Machine& m) {
    if (!(helpOptions_ & hopt::History) || historyCount_ == 0) return false;
    Visit v = history_[--historyCount_];
    if (display(m, v.topic, false)) return true;
    if (v.topic == 0) {
        index_->setCurrent(v.position);
        return true;
    }
    // display has just put the topic on page 1 with its first reference; the remembered page and
    // reference replace that. The reference counts only if it lies on that page, else none is
    // selected.
    page_ = std::clamp<int>(v.position, 1, pageCount_);
    selected_ = v.ref >= 0 && v.ref < refCount_ && refs_[v.ref].page == page_ ? v.ref : -1;
    if (shown()) drawContents(m);
    return true;
}

void PagedHelpWindow::turnTo(pc::Machine& m, int page) {
    // Callers may ask for a page beyond either end. On page 5 of 5, PageDown asks for 6, which
    // becomes 5 and returns below without a redraw.
    page = std::clamp(page, 1, std::max(1, pageCount_));
    if (page == page_) return;
    page_ = page;
    selected_ = -1;
    // The first reference on the new page becomes the selected one; a page without any leaves -1.
    for (int i = 0; i < refCount_ && selected_ < 0; ++i)
        if (refs_[i].page == page_) selected_ = i;
    drawContents(m);
}

void PagedHelpWindow::selectRef(pc::Machine& m, int ref) {
    // An index out of range is ignored, so handleCommand can pass on the result of nearestRef
    // without checking it.
    if (ref < 0 || ref >= refCount_ || ref == selected_) return;
    selected_ = ref;
    drawPage(m);
}

// --- running ----------------------------------------------------------------------------
uint8_t PagedHelpWindow::runIndex(pc::Machine& m) {
    // The help text leaves the screen before the index appears. The index tables are held only for
    // this one run, and the chosen entry is looked up before they are released.
    if (shown()) erase(m);
    if (uint16_t e = loadIndexTables(m)) {
        fail(m, e);
        return cmd::Error;
    }
    uint8_t c = index_->process(m);
    if (c == cmd::Select) {
        uint16_t topic = 0;
        CountedString<80> name;
        // chosen() counts from 1 and the entries from 0. Only the topic number is kept; the name
        // is dropped.
        indexEntry(index_->chosen() - 1, topic, name);
        chosen_ = topic;
    }
    releaseIndexTables();
    return c;
}

uint8_t PagedHelpWindow::process(pc::Machine& m) {
    chosen_ = 0;
    // An error already pending, a topic that failed or a text without pages would leave nothing to
    // run.
    if (isPendingClass(pendingError()) || failed_ || (!indexShown_ && pageCount_ < 1)) {
        setLastCommand(cmd::Error);
        return cmd::Error;
    }
    // Each round runs either the index or the text window. A command that switches between them
    // starts another round, and anything else is returned to the caller.
    for (;;) {
        uint8_t c;
        if (indexShown_) {
            c = runIndex(m);
            if (c == cmd::LastTopic) {
                // With an empty history goBack changes nothing, and the index simply runs again.
                goBack(m);
                if (failed_) c = cmd::Error;
                else continue;
            }
            if (c == cmd::MouseSelect) c = cmd::Quit;  // a click outside the index
        } else {
            if (index_->shown()) index_->erase(m);
            c = CommandWindow::process(m);
            // The text window also ends when a command has switched to the index, because
            // handleCommand then returns true.
            if (failed_) c = cmd::Error;
            else if (indexShown_) continue;
        }
        setLastCommand(c);
        return c;
    }
}

// Returning true ends CommandWindow::process. Moving to another text topic returns false, since
// the same window goes on with the new text.
bool PagedHelpWindow::handleCommand(pc::Machine& m, uint8_t c) {
    // References on the page: [first, end).
    int first = refCount_, end = refCount_;
    // The range relies on the references of one page standing next to each other. With pages 1, 2,
    // 2, 3 and page 2 shown, first is 1 and end is 3; with none on the page both stay at
    // refCount_.
    for (int i = 0; i < refCount_; ++i) {
        if (refs_[i].page == page_ && first == refCount_) first = i;
        if (refs_[i].page == page_) end = i + 1;
    }
    bool anyOnPage = first < end;
    switch (c) {
    case cmd::PageDown: turnTo(m, page_ + 1); return false;
    case cmd::PageUp: turnTo(m, page_ - 1); return false;
    case cmd::LineStart:
    case cmd::FileTop: turnTo(m, 1); return false;
    case cmd::LineEnd:
    case cmd::FileEnd: turnTo(m, pageCount_); return false;
    case cmd::Right:
    case cmd::NextRef:
        // Wraps within the page: in the range 1 to 3 (end excluded), going on from 2 returns to 1.
        // A selection of -1 also starts at first.
        if (anyOnPage) selectRef(m, selected_ < first || selected_ + 1 >= end ? first : selected_ + 1);
        return false;
    case cmd::Left:
    case cmd::PrevRef:
        if (anyOnPage) selectRef(m, selected_ <= first || selected_ >= end ? end - 1 : selected_ - 1);
        return false;
    case cmd::Down:
    case cmd::ScrollDown: selectRef(m, nearestRef(1)); return false;
    case cmd::Up:
    case cmd::ScrollUp: selectRef(m, nearestRef(-1)); return false;
    case cmd::Select:
        if (selected_ < 0) return false;
        display(m, refs_[selected_].target, true);
        return failed_ || indexShown_;
    case cmd::TopicIndex:
        if (!(helpOptions_ & hopt::TopicIndex)) return false;
        display(m, 0, true);
        return failed_ || indexShown_;
    case cmd::LastTopic: goBack(m); return failed_ || indexShown_;
    default: return CommandWindow::handleCommand(m, c);
    }
}

bool PagedHelpWindow::mouseCommand(pc::Machine& m, uint8_t c) {
    Click k = evaluateClick(m, lastMouseRow(m), lastMouseCol(m));
    switch (k.area) {
    case ClickArea::Outside:
        if (c != cmd::MouseSelect) return false;  // auto-repeat never closes
        setLastCommand(cmd::Quit);
        return true;
    case ClickArea::Text: {
        if (c != cmd::MouseSelect) return false;
        int r = refAt(k.row, k.col);
        if (r < 0) return false;
        // The first click on a reference selects it, and a click on the one already selected
        // follows it.
        if (r != selected_) {
            selectRef(m, r);
            return false;
        }
        return handleCommand(m, cmd::Select);
    }
    case ClickArea::VArrowUp: turnTo(m, page_ - 1); return false;
    case ClickArea::VArrowDown: turnTo(m, page_ + 1); return false;
    case ClickArea::VTrack: turnTo(m, k.value); return false;
    case ClickArea::Frame:
        // The page controls of the bottom header: "PgUp" and "PgDn" (interior columns 3-6, 8-11).
        if (c == cmd::MouseSelect && k.row == interiorHeight() + 1 && !header(hpos::BottomLeftInset).empty()) {
            if (k.col >= 3 && k.col <= 6) turnTo(m, page_ - 1);
            else if (k.col >= 8 && k.col <= 11) turnTo(m, page_ + 1);
        }
        return false;
    default: return false;
    }
}

void PagedHelpWindow::run(pc::Machine& m, uint16_t topic) {
    // A nested call would replace the topic and erase the windows that the outer run is still
    // using.
    if (running_) return;  // help asked for from inside help
    running_ = true;
    const uint16_t start = topic;
    bool done = showTopic(m, start) != err::None;
    while (!done) {
        uint8_t c = process(m);
        if (c != cmd::Select) break;
        // A topic chosen in the index: show it; Esc there goes back to the starting topic.
        uint16_t t = chosen_;
        bool show = true;
        // Stays among topics picked in the index until Esc. Started on topic 7 with 12 picked in
        // the index, Esc returns to 7 and another Esc closes help.
        for (;;) {
            if (show && showTopic(m, t)) {
                done = true;
                break;
            }
            c = process(m);
            if (c == cmd::Error) done = true;
            if (c == cmd::Error || c == cmd::Quit) break;
            // Any other command shows no new topic; process just continues with what is there.
            show = c == cmd::Select;
            if (show) t = chosen_;
        }
        if (!done && showTopic(m, start)) done = true;
    }
    // Help can end in either window, so both are erased.
    if (index_) index_->erase(m);
    erase(m);
    running_ = false;
}

// A window has one entry, updated in place. A new window takes the first free slot, and if none is
// free the call has no effect.
void PagedHelpWindow::setTopicOffset(CommandWindow* w, uint16_t offset) {
    TopicOffset* free = nullptr;
    for (TopicOffset& o : offsets_) {
        if (o.window == w) {
            o.offset = offset;
            return;
        }
        if (!o.window && !free) free = &o;
    }
    if (free) *free = TopicOffset{w, offset};
}

uint16_t PagedHelpWindow::topicFor(const CommandWindow* w, uint16_t helpIndex) const {
    // An offset of 100 turns help index 5 into topic 105. Free slots are skipped, so a null window
    // does not match one of them.
    for (const TopicOffset& o : offsets_)
        if (o.window && o.window == w) return uint16_t(helpIndex + o.offset);
    return helpIndex;
}

void setHelpWindow(pc::Machine& m, PagedHelpWindow* w) { toolkitData(m).helpWindow = w; }
PagedHelpWindow* helpWindow(pc::Machine& m) { return toolkitData(m).helpWindow; }

void helpRoutine(pc::Machine& m, CommandWindow* owner, uint16_t helpIndex) {
    // Without a registered help window the request for help does nothing.
    if (PagedHelpWindow* w = helpWindow(m)) w->run(m, w->topicFor(owner, helpIndex));
}

}  // namespace toolkit
