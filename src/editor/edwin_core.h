// The editor engine: one text in image-heap lines, its view, block, markers and search state,
// the primitives every command uses, the command loop and the prompts. The commands live in
// groups, each in the file its header is named after (move.h, edit.h, format.h, block.h,
// block_edit.h, search.h, files.h). The window that shows the engine (Edwin) supplies the
// screen, keys and prompts through the protected virtual operations and the prompt hooks.
#pragma once
#include <cstdint>
#include <string_view>

#include "config/commands.h"
#include "config/records.h"
#include "editor/counted.h"
#include "editor/ed_line.h"
#include "editor/options.h"
#include "editor/text_file.h"
#include "pc/image_heap.h"
#include "pc/types.h"

namespace pc {
class Machine;
}

namespace editor {

using AttrPair = config::AttrPair;

// Error codes of the editor's messages (class = code / 10000).
namespace err {
constexpr uint16_t OutOfMemoryFatal = 8;
// A failed Read new file is an error the user goes on from, not a fatal one: the text and
// the program stay.
constexpr uint16_t LoadNewFile = 10161;
constexpr uint16_t UnableToOpen = 10000;  // + DOS error
constexpr uint16_t NotFound = 10002;
constexpr uint16_t Memory = 10008;
constexpr uint16_t WriteBlock = 10160;
constexpr uint16_t Reading = 10161;
constexpr uint16_t NoMatch = 17100;
constexpr uint16_t Screen = 17101;
constexpr uint16_t LineTooLong = 17102;
constexpr uint16_t NoBlock = 17116;
constexpr uint16_t LowMemory = 20008;  // warning class
constexpr uint16_t LinesCut = 20161;   // warning class
constexpr uint16_t PasteRefused = 20170;
constexpr uint16_t InvalidNumber = 27102;
}  // namespace err

// The command numbers the engine acts on.
namespace cmd = config::cmd;

constexpr int kMarkers = 10;        // markers 0 to 9
constexpr int kMaxCursorCol = 254;  // the last column the keyboard reaches
constexpr uint32_t kFileBuffer = 16384;

#pragma pack(push, 1)
struct EdColours {
    AttrPair text, control, highlight, block, marker;
};

// A position in the text: a line and a column whose meaning depends on the anchor's role.
struct Anchor {
    EdLine* line = nullptr;
    int16_t col = 0;
    bool set() const { return line != nullptr; }
};

// Values shared by the whole program rather than one window.
struct EdShared {
    LineList* clipboard = nullptr;
    uint8_t fixedTabSize = 8;
    uint8_t printerPort = 1;
    uint8_t blockIndent = 2;
    uint8_t searchSwitches = 0;  // SearchSwitch bits
};
#pragma pack(pop)

namespace sw {
constexpr uint8_t Backward = 0x01, Global = 0x02, Local = 0x04, NoAsk = 0x08, IgnoreCase = 0x10;
}

// What a mouse click hit, as the window evaluates it.
struct MouseHit {
    enum Kind : uint8_t { Text, ArrowUp, ArrowDown, ArrowLeft, ArrowRight, VTrack, HTrack, Frame, Outside };
    Kind kind = Outside;
    int row = 0, col = 0;  // Text: 0-based row and 1-based column in the text area
    int32_t value = 0;     // tracks: the clicked position in the bar's range
};

// Where the characters of one line go when the line is rebuilt: columns up to `split` stay on
// `first` shifted by firstDelta, the others go to `rest` shifted by restDelta.
struct ColumnMap {
    EdLine* from = nullptr;
    int split = 1000;
    EdLine* first = nullptr;
    int firstDelta = 0;
    EdLine* rest = nullptr;
    int restDelta = 0;
};

// What a character is for word movement.
enum class CharKind { Space, Delimiter, Word };
CharKind charKind(uint8_t c);
bool isDelimiter(uint8_t c);  // the delimiter set, space and tab included
uint8_t upCase(uint8_t c);
uint8_t lowCase(uint8_t c);

// R = free heap - reserve; true when the low-memory warning is due for R.
constexpr bool lowMemoryWarningDue(int32_t r) { return (r < 4096 && r % 64 == 0) || (r < 1024 && r % 16 == 0); }

class EdwinCore {
public:
    using PostRedrawHook = void (*)(pc::Machine&, EdwinCore&);
    using MessageHook = void (*)(pc::Machine&, EdwinCore&, std::string_view);
    using StringHook = bool (*)(pc::Machine&, EdwinCore&, uint16_t help, std::string_view prompt, uint8_t flags,
                                uint8_t maxLen, Counted<255>& text);
    using NumberHook = bool (*)(pc::Machine&, EdwinCore&, uint16_t help, std::string_view prompt, int32_t& value,
                                int32_t lowest, int32_t highest);
    using FileNameHook = bool (*)(pc::Machine&, EdwinCore&, uint16_t help, std::string_view prompt, bool mustNotExist,
                                  bool mustExist, Counted<79>& name);
    using YesNoHook = uint8_t (*)(pc::Machine&, EdwinCore&, uint16_t help, std::string_view prompt, bool defaultYes,
                                  bool allowAll);
    enum Answer : uint8_t { No = 0, Yes = 1, QuitAnswer = 2, All = 3 };

    EdwinCore() = default;
    EdwinCore(const EdwinCore&) = delete;
    EdwinCore& operator=(const EdwinCore&) = delete;
    virtual ~EdwinCore();

    // Creates the text and scratch lists (false when memory is short). The window's text
    // area is width x height cells.
    bool initCore(pc::ImageHeap& heap, EdShared& shared, int width, int height, uint32_t options,
                  const EdColours& colours, uint8_t tabSize, std::string_view defaultExtension);
    void doneCore();

    // --- hooks -------------------------------------------------------------------------
    void setPostRedrawHook(PostRedrawHook h) { postRedraw_ = h; }
    void setMessageHook(MessageHook h) { message_ = h; }
    void setStringHook(StringHook h) { stringInput_ = h; }
    void setNumberHook(NumberHook h) { numberInput_ = h; }
    void setFileNameHook(FileNameHook h) { fileNameInput_ = h; }
    void setYesNoHook(YesNoHook h) { yesNo_ = h; }

    // --- prompts: answered from the command stream, else by the hooks above --------------
    void ShowMessage(pc::Machine& m, std::string_view text);
    bool ReadString(pc::Machine& m, uint16_t help, std::string_view prompt, uint8_t flags, uint8_t maxLen,
                    Counted<255>& text);
    bool ReadNumber(pc::Machine& m, uint16_t help, std::string_view prompt, int32_t& value, int32_t lowest,
                    int32_t highest);
    uint8_t AskYesNo(pc::Machine& m, uint16_t help, std::string_view prompt, bool defaultYes, bool allowAll);
    bool ReadFileName(pc::Machine& m, uint16_t help, std::string_view prompt, bool mustNotExist, bool mustExist,
                      Counted<79>& name);
    // The Read new file command (files.h), as the menu starts it.
    void ReadNewFile(pc::Machine& m);

    // --- options -----------------------------------------------------------------------
    void enableOption(uint32_t bits) { options_ |= bits & ~opt::InternalMask; }
    void clearOption(uint32_t bits) { options_ &= ~(bits & ~opt::InternalMask); }
    bool testOption(uint32_t bits) const { return options_ & bits; }
    // The window around the engine clears Modified after a save of its own and NameChanged
    // once its status line has taken the new name; no other internal bit is touched.
    void clearWindowState(uint32_t bits) { options_ &= ~(bits & (opt::Modified | opt::NameChanged)); }
    uint32_t editorOptions() const { return options_; }

    // --- text (load, save and print are the file commands', files.h) --------------------
    void clearText();
    bool load(pc::Machine& m, std::string_view name, bool reportMissing);
    bool save(pc::Machine& m, std::string_view name);
    bool print(pc::Machine& m);
    void setPrinterPort(uint8_t port) {
        if (port >= 1 && port <= 3) shared_->printerPort = port;
    }
    std::string_view fileName() const { return fileName_; }
    // The text's name, and where it lives: a name without drive or root is fixed to the
    // current drive and directory of this moment, so the text keeps saving into its own
    // directory after the current one changed (a shell's cd under the pop-up).
    void setFileName(pc::Machine& m, std::string_view name);
    // Where a save under the text's own name writes: the name as fixed when it was set.
    std::string_view filePath() const { return fileHome_.empty() ? fileName_.view() : fileHome_.view(); }
    bool unixLineEnds() const { return unixLineEnds_; }
    // How the text goes back to its file: line ends and encoding as loaded, or as a new
    // text starts.
    TextFormat textFormat() const { return TextFormat{unixLineEnds_, utf8_, byteOrderMark_}; }
    // The encoding a new text starts with (UTF-8 or CP437), also for a file of ASCII alone,
    // whose bytes read alike in both; the text there is now takes it too.
    void setNewTextEncoding(bool utf8) { newTextUtf8_ = utf8_ = utf8; }
    // What the last load found out about its file's encoding, until the next command: Ascii
    // when there is nothing to tell.
    Evidence loadNotice() const { return loadNotice_; }

    // --- the command loop --------------------------------------------------------------
    // Runs commands until one ends the loop; the last command tells which.
    void runLoop(pc::Machine& m);
    // Carries out one command; false when the command ends the loop.
    bool execute(pc::Machine& m, uint8_t command, uint8_t ch = 0);
    void updateView(pc::Machine& m);
    void requestRedraw() { redrawAll_ = true; }
    uint8_t currentCommand() const { return currentCommand_; }

    // --- state, as the window around the engine and the tests read it ------------------
    const LineList& text() const { return *text_; }
    int32_t lineCount() const { return text_->count; }
    EdLine* cursorLine() const { return cursorLine_; }
    EdLine* topLine() const { return topLine_; }
    int32_t cursorLineNo() const { return topLineNo_ + cursorRow_; }
    // The line the status line shows: the line being searched while a search runs.
    int32_t statusLineNo() const { return testOption(opt::Searching) ? searchLineNo_ : cursorLineNo(); }
    int32_t topLineNo() const { return topLineNo_; }
    int cursorViewRow() const { return cursorRow_; }  // in the text area, 0-based
    int cursorViewCol() const { return cursorCol_; }  // window column, 1-based
    int hOffset() const { return hOffset_; }
    int col() const { return cursorCol_ + hOffset_; }  // absolute column
    int viewWidth() const { return width_; }           // of the text area
    int viewHeight() const { return lastRow_ + 1; }
    int rightMargin() const { return rightMargin_; }
    void setRightMargin(int m) { rightMargin_ = int16_t(m); }
    int tabSize() const { return tabSize_; }
    const Anchor& blockBegin() const { return blockBegin_; }
    const Anchor& blockEnd() const { return blockEnd_; }
    const Anchor& marker(int n) const { return markers_[n]; }
    uint16_t markerMask() const { return markerMask_; }
    EdShared& shared() { return *shared_; }
    pc::ImageHeap& heap() { return *heap_; }
    uint32_t freeHeap() const { return heap_->freeTotal(); }
    std::string_view searchString() const { return searchStr_; }
    std::string_view replaceString() const { return replaceStr_; }
    std::string_view searchOptions() const { return searchOpts_; }
    void setSearch(std::string_view s, std::string_view r, std::string_view o);
    int replacementCount() const { return replaceCount_; }
    const LineList& scratch() const { return *scratch_; }

    // Places the cursor (line number, absolute column) as a jump does.
    void gotoLine(int32_t lineNo, int col = 1);
    // Block and clipboard operations used by the menu (block.h carries them out).
    bool copyBlockToList(pc::Machine& m, LineList& list);
    void pasteList(pc::Machine& m, const LineList& list);
    void clearBlock(bool withMarkers);
    void mouseSelect(pc::Machine& m, const MouseHit& hit);

protected:
    // --- what the window supplies (defaults suit a window that is not on screen) --------
    virtual void putRow(pc::Machine&, int /*row*/, const uint8_t* /*chars*/, const uint8_t* /*attrs*/) {}
    virtual bool keyWaiting(pc::Machine&) { return false; }
    virtual uint8_t readCommand(pc::Machine&, uint8_t& ch) {
        ch = 0;
        return cmd::Quit;
    }
    virtual uint16_t readRawKey(pc::Machine&) { return 0; }
    // The key just read came from a paste on the host (the window asks the keyboard BIOS).
    virtual bool keyPasted(pc::Machine&) { return false; }
    virtual void waitForKey(pc::Machine&) {}
    virtual void reportError(pc::Machine&, uint16_t /*code*/, std::string_view /*msg*/) {}
    virtual void placeCursor(pc::Machine&, int /*row*/, int /*col*/, bool /*insertShape*/) {}
    virtual void setBlockCursor(pc::Machine&) {}
    virtual void setScrollRanges(pc::Machine&, int /*hMax*/, int32_t /*vMax*/) {}
    virtual void setScrollPositions(pc::Machine&, int /*h*/, int32_t /*v*/) {}
    virtual uint8_t attribute(pc::Machine&, AttrPair p) const { return p.color; }
    // Characters waiting in the command stream, taken as a prompt's answer.
    virtual bool takeStreamText(pc::Machine&, Counted<255>&) { return false; }
    virtual void setLastCommand(uint8_t c) { lastCommand_ = c; }
    virtual bool beginLoop(pc::Machine&) { return true; }
    virtual void endLoop(pc::Machine&) {}
    virtual void beep(pc::Machine&) {}
    virtual MouseHit evaluateClick(pc::Machine&) { return MouseHit{MouseHit::Frame}; }

    // The command groups: each is a struct of static functions taking the engine first,
    // declared in the header its file is named after and let into the engine's state here.
    friend struct MoveCommands;    // move.h
    friend struct EditCommands;    // edit.h
    friend struct FormatCommands;  // format.h
    friend struct BlockCommands;   // block.h
    friend struct BlockEdits;      // block_edit.h
    friend struct SearchCommands;  // search.h
    friend struct FileCommands;    // files.h

    // --- primitives the command groups share, by the file that defines them --------------
    // edwin_core.cpp: lines, the line buffer, anchors, markers and the block's bounds.
    LineStore store() { return LineStore(*heap_); }
    void loadLineBuffer();
    // Line buffer -> cursor line; "Out of memory" when the line cannot take the new text.
    bool storeLine(pc::Machine& m) { return storeText(m, cursorLine_, lineBuf_); }
    bool storeText(pc::Machine& m, EdLine* l, std::string_view s);
    void modified() { options_ |= opt::Modified; }
    void warnIfLow(pc::Machine& m);
    void outOfMemory(pc::Machine& m) { reportError(m, err::Memory, "Out of memory"); }
    void tooLong(pc::Machine& m) { reportError(m, err::LineTooLong, "Line too long"); }
    void removeLine(EdLine* l);  // unlink and free, anchors follow; never the only line
    EdLine* newLineAfter(EdLine* at, std::string_view s);
    void shiftAnchors(EdLine* l, int c, int s);
    void splitAnchors(EdLine* l, int c, EdLine* to, int delta);
    void joinAnchors(EdLine* from, EdLine* to, int add);
    void mapAnchors(const ColumnMap& map);
    void shiftMarkers(EdLine* l, int c, int s);
    void lineGoing(EdLine* l);
    bool workOutBlock();  // sets or clears BlockValid; hides an invalid block
    void reflagBlock();
    void clearLineFlags();
    bool blockReady() const { return testOption(opt::BlockValid) && testOption(opt::BlockShown); }
    void clearMarkers();

    // edwin_core_view.cpp: the view and the cursor.
    void setCol(int abs);
    void moveRight(int n);
    void cursorLeft();
    void placeForJump(EdLine* l, int32_t lineNo);
    void realign(int32_t cursorNo, int row);  // cursor line by number, wanted row
    void keepCursorVisible();                 // cursor line set, its row maybe outside the window
    void drawRow(pc::Machine& m, int row, EdLine* l);

    // edwin_core_loop.cpp: dispatching a command to its group.
    bool dispatch(pc::Machine& m, uint8_t command, uint8_t ch);

    // --- state, in the order the window keeps it ------------------------------------------
    LineList* text_ = nullptr;
    LineList* scratch_ = nullptr;
    EdLine* topLine_ = nullptr;
    EdLine* cursorLine_ = nullptr;
    int32_t topLineNo_ = 1;
    int16_t cursorRow_ = 0;
    int16_t hOffset_ = 0;
    int16_t cursorCol_ = 1;
    Counted<255> lineBuf_;
    Counted<255> work_;
    int16_t rightMargin_ = 76;
    int16_t width_ = 78;
    int16_t lastRow_ = 18;
    Counted<79> fileName_;
    Counted<79> fileHome_;  // fileName_ with drive and directory; empty when it does not fit
    Counted<4> defaultExt_;
    EdLine* lastFound_ = nullptr;
    Counted<30> searchStr_;
    Counted<30> replaceStr_;
    Counted<5> searchOpts_;
    int16_t replaceCount_ = 0;
    EdColours colours_;
    PostRedrawHook postRedraw_ = nullptr;
    MessageHook message_ = nullptr;
    StringHook stringInput_ = nullptr;
    NumberHook numberInput_ = nullptr;
    FileNameHook fileNameInput_ = nullptr;
    YesNoHook yesNo_ = nullptr;
    uint32_t options_ = opt::Initial;
    uint8_t redrawAll_ = 1;
    int16_t tabSize_ = 8;
    int32_t scrollBarCount_ = 32767;
    Anchor blockBegin_;
    Anchor blockEnd_;
    Anchor markers_[kMarkers];
    uint16_t markerMask_ = 0;

    // engine bookkeeping
    pc::ImageHeap* heap_ = nullptr;
    EdShared* shared_ = nullptr;
    int16_t matchCol_ = 0;  // first column of the shown search match
    int32_t searchLineNo_ = 0;
    uint8_t lastCommand_ = 0;
    uint8_t currentCommand_ = 0;
    bool unixLineEnds_ = false;   // the text was loaded with bare LF line ends
    bool utf8_ = false;           // the text's file keeps it as UTF-8
    bool byteOrderMark_ = false;  // ... behind a byte-order mark
    bool newTextUtf8_ = false;    // a new text is kept as UTF-8
    Evidence loadNotice_ = Evidence::Ascii;
    // The file this text was loaded from when the load lost something (a partial load, cut
    // lines): saving over it asks first, and its existing backup is never replaced.
    Counted<79> notWhole_;
    bool notWholeAsked_ = false;  // the user agreed once to overwrite it with this text
    bool stopLoop_ = false;       // the command just carried out ends the loop
    bool linesFlagged_ = false;   // some line may carry the in-block flag
    uint8_t smallBuffer_[128];    // file buffer when the heap has no room for one
    char dosName_[2][80];         // ASCIIZ names handed to DOS
};

}  // namespace editor
