// The paged help window: topics of a help file (help_format.h) shown a page at a time with
// their cross-references, and a topic index as a pick list. The file is opened once and
// stays open; the name, index and topic tables are read from it when needed and released
// after use; only the text buffer (the header's size B) stays in the image heap.
//
// Commands ("mvhelp key array"): 19/18 next/previous page, 8/22 first, 9/23 last page,
// 11/57 and 10/58 next/previous cross-reference on the page (wrapping), 13/15 and 12/14 the
// cross-reference on the next/previous row nearest in column, 3 follow it, 56 the topic
// index, 55 back to the topic shown before (a history of 20), 4 close, 6 mouse.
#pragma once
#include <cstdint>
#include <string_view>

#include "dosapi/dos_calls.h"
#include "toolkit/command_window.h"
#include "toolkit/counted_string.h"
#include "toolkit/help_format.h"

namespace toolkit {

class HelpIndexList;
class PickList;

// Help window option bits.
namespace hopt {
constexpr uint16_t TopicIndex = 0x0002;  // the topic index can be shown (topic 0, F1)
constexpr uint16_t History = 0x0010;     // Alt+F1 goes back through the topics shown
}  // namespace hopt

namespace err {
constexpr uint16_t HelpNotFound = 2;      // no help file in any of the places looked at
constexpr uint16_t HelpSignature = 8220;  // the file is not a help file
constexpr uint16_t NoSuchTopic = 18221;   // a topic above the count, or one without text
constexpr uint16_t HelpReadBase = 10000;  // + the DOS error of a failed read
constexpr uint16_t HelpBadData = 10013;   // a table or text that does not fit the file
}  // namespace err

// Topic offsets of the utility windows, whose help index is 0 (see setTopicOffset).
namespace help_topic {
constexpr uint16_t Index = 0;
constexpr uint16_t QuickRef = 19;
constexpr uint16_t Calculator = 20;
constexpr uint16_t Calendar = 21;
}  // namespace help_topic

// Pairs of colour set 3 the help window draws with.
namespace help_pair {
constexpr int Normal = 0;
constexpr int Switch1 = 25, Switch2 = 26, Switch3 = 27;
constexpr int Reference = 28;          // "Unselected X-ref topic"
constexpr int SelectedReference = 29;  // "Selected X-ref color"
constexpr int IndexSelected = 14;      // "Hot spot": the current entry of the topic index
}  // namespace help_pair

class PagedHelpWindow : public CommandWindow {
public:
    static constexpr int kHistory = 20;
    static constexpr int kTopicOffsets = 8;
    static constexpr int kNameShown = 58;

    ~PagedHelpWindow() override;

    // Looks for `fileName` in the current directory, the program's own directory (DOS 3.0
    // and later) and each PATH directory; opens it (mode 0x20, plain read-only before DOS
    // 3.0), checks its header, reserves the text buffer and creates the window and its
    // topic index. Returns 0 or the status: 2 not found, 8 memory, 8220 not a help file,
    // another DOS error of the open or read, or a window creation error.
    uint16_t create(pc::Machine& m, std::string_view fileName, Rect textArea, const ColorSet& colors, uint16_t options,
                    CommandProcessor* processor, uint16_t helpOptions);
    // Closes the file, releases the buffer and both windows' screens.
    void release(pc::Machine& m) override;

    // Shows a topic (0 = the topic index). Returns 0 or the error, which is also reported.
    uint16_t showTopic(pc::Machine& m, uint16_t topic);
    // Runs the window on the topic shown: ends with 4 (close), 5 (error) or 3 when a topic
    // was chosen in the index (chosenTopic()), or an exit command / one >= 200.
    uint8_t process(pc::Machine& m) override;
    uint16_t chosenTopic() const { return chosen_; }
    // One help request: shows the topic, runs it, follows a topic chosen in the index and
    // goes back to the starting topic on Esc there; removes the window at the end.
    void run(pc::Machine& m, uint16_t topic);

    // The topic a window's help index stands for: h plus the offset registered for it.
    void setTopicOffset(CommandWindow* w, uint16_t offset);
    uint16_t topicFor(const CommandWindow* w, uint16_t helpIndex) const;

    // State, for the program and tests.
    uint16_t topicCount() const { return header_.topicCount; }
    uint16_t currentTopic() const { return topic_; }
    bool showingIndex() const { return indexShown_; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    int referenceCount() const { return refCount_; }
    int selectedReference() const { return selected_; }  // -1 none
    uint16_t referenceTarget(int i) const { return refs_[i].target; }
    int historyCount() const { return historyCount_; }
    bool fileOpen() const { return fileOpen_; }
    std::string_view topicName() const { return name_.view(); }
    PickList* indexList() const;

    void drawContents(pc::Machine& m) override;
    bool handleCommand(pc::Machine& m, uint8_t command) override;
    bool mouseCommand(pc::Machine& m, uint8_t command) override;

private:
    friend class HelpIndexList;
    struct Page {
        uint16_t start;
        uint8_t switches[4];
        uint8_t depth;
        int8_t ref;  // cross-reference whose text runs on at the page's start, -1 none
    };
    struct Ref {
        uint8_t page, row, col, length;
        uint16_t textPos;  // first text byte
        uint16_t target;
    };
    struct Visit {
        uint16_t topic;
        uint16_t position;  // page, or the index entry
        int8_t ref;
    };

    // help_file.cpp
    uint16_t openFile(pc::Machine& m, std::string_view fileName);
    uint16_t tryOpen(pc::Machine& m, std::string_view path);
    uint16_t readHeader(pc::Machine& m);
    uint16_t readBytes(pc::Machine& m, uint32_t offset, void* into, uint32_t count);
    uint16_t loadTopic(pc::Machine& m, uint16_t topic);
    void loadName(pc::Machine& m, uint16_t topic);
    uint16_t loadIndexTables(pc::Machine& m);
    void releaseIndexTables();
    bool indexEntry(int k, uint16_t& topic, CountedString<80>& name) const;
    uint32_t tableOffset() const;  // of the topic table
    // help_pages.cpp
    void paginate();
    void drawPage(pc::Machine& m);
    void updateFrame(pc::Machine& m);
    int refAt(int row, int col) const;
    int nearestRef(int direction) const;
    // help_window.cpp
    uint16_t display(pc::Machine& m, uint16_t topic, bool remember);
    void remember();
    bool goBack(pc::Machine& m);
    void selectRef(pc::Machine& m, int ref);
    void turnTo(pc::Machine& m, int page);
    uint8_t runIndex(pc::Machine& m);
    uint16_t fail(pc::Machine& m, uint16_t code);

    uint16_t helpOptions_ = 0;
    uint16_t handle_ = 0;
    bool fileOpen_ = false;
    uint32_t fileSize_ = 0;
    help::HelpHeader header_{};
    uint8_t* text_ = nullptr;  // header_.bufferSize bytes
    uint16_t textLen_ = 0;
    uint8_t* tables_ = nullptr;  // name offsets, name area and index while the index runs
    HelpIndexList* index_ = nullptr;
    uint16_t topic_ = 0;
    bool indexShown_ = false;
    bool shownOnce_ = false;
    uint16_t chosen_ = 0;
    bool failed_ = false;
    CountedString<kNameShown> name_;
    Page pages_[help::kMaxPages] = {};
    Ref refs_[help::kMaxRefs] = {};
    int pageCount_ = 0;
    int page_ = 1;
    int refCount_ = 0;
    int selected_ = -1;
    Visit history_[kHistory] = {};
    int historyCount_ = 0;
    struct TopicOffset {
        const CommandWindow* window;
        uint16_t offset;
    } offsets_[kTopicOffsets] = {};
    bool running_ = false;
    // Buffers the DOS calls read into and name (this object lives in the image heap).
    dosapi::PathZ path_{};
    help::TopicEntry entry_{};
    uint8_t nameBytes_[130] = {};
};

// The help procedure every command processor carries: runs the program's help window (set
// with setHelpWindow) on the topic the requesting window's help index stands for.
void helpRoutine(pc::Machine& m, CommandWindow* owner, uint16_t helpIndex);
void setHelpWindow(pc::Machine& m, PagedHelpWindow* w);
PagedHelpWindow* helpWindow(pc::Machine& m);

}  // namespace toolkit
