// The command window: a rectangular text area inside a frame, with a colour set, option
// bits, a command processor and a help index. Every window of a program derives from it and
// lives in the program's image heap (allocate with toolkit::make<T>(m, ...)).
//
// Coordinates: screen positions are 1-based cells. Window writes use interior coordinates:
// row 1, column 1 is the first cell inside the frame. The text area is the interior minus
// the frame extensions (extendFrame), so without extensions the two are the same.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/image_heap.h"
#include "pc/machine.h"
#include "toolkit/colors.h"
#include "toolkit/command_processor.h"
#include "toolkit/counted_string.h"
#include "toolkit/errors.h"
#include "toolkit/screen.h"

namespace toolkit {

// Window option bits.
namespace wopt {
constexpr uint16_t Framed = 0x0001;            // a frame around the interior
constexpr uint16_t Clear = 0x0002;             // the interior is cleared when drawn
constexpr uint16_t ClickOutsideEnds = 0x0004;  // a click outside the window ends process (command 6)
constexpr uint16_t HideCursor = 0x0008;        // the text cursor is hidden while the window is active
constexpr uint16_t Resizable = 0x0100;         // resize and zoom are allowed
}  // namespace wopt
constexpr uint16_t kDefaultWindowOptions = wopt::Clear | wopt::Resizable;

// Rectangle of screen cells, 1-based, inclusive.
struct Rect {
    int top = 1, left = 1, bottom = 1, right = 1;
    constexpr int height() const { return bottom - top + 1; }
    constexpr int width() const { return right - left + 1; }
    constexpr bool contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
    constexpr bool operator==(const Rect&) const = default;
};

#pragma pack(push, 1)
// Frame characters: corners, horizontal and vertical lines, and the junctions that join a
// separator line to the vertical sides.
struct FrameChars {
    uint8_t topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight;
    uint8_t joinLeft, joinRight;
};
#pragma pack(pop)
namespace frames {
constexpr FrameChars Single{0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9, 0xC3, 0xB4};
constexpr FrameChars Double{0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC, 0xCC, 0xB9};
// Single vertical, double horizontal lines.
constexpr FrameChars SingleDouble{0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE, 0xC6, 0xB5};
}  // namespace frames

// Header position codes: where a header sits on the frame.
namespace hpos {
constexpr uint8_t TopLeft = 1;
constexpr uint8_t TopRight = 2;
constexpr uint8_t TopCentre = 3;  // window titles
constexpr uint8_t BottomLeft = 4;
constexpr uint8_t BottomRight = 5;
constexpr uint8_t BottomCentre = 6;
constexpr uint8_t BottomLeftInset = 7;  // bottom row, starting at the third frame cell
}  // namespace hpos

// A horizontal separator across the frame at an interior row.
struct Separator {
    uint8_t row = 0;  // interior row, 0 = unused slot
    uint8_t line = 0xC4, joinLeft = 0xC3, joinRight = 0xB4;
};

struct ScrollBar {
    bool on = false;
    int16_t low = 0, high = 0, pos = 0;
    uint8_t track = 0xB0, slider = 0xDB;
};

// What a mouse click at a screen cell hits.
enum class ClickArea : uint8_t {
    Outside,   // not on the window (frame and shadow included)
    Text,      // the text area: row/col are text-area coordinates (1-based)
    Interior,  // the interior outside the text area (frame extensions): interior coordinates
    Frame,     // any other frame cell: row/col are interior coordinates (0 or height+1 on the lines)
    VArrowUp,
    VArrowDown,
    VTrack,  // vertical scroll bar; VTrack carries value
    HArrowLeft,
    HArrowRight,
    HTrack  // horizontal scroll bar; HTrack carries value
};
struct Click {
    ClickArea area = ClickArea::Outside;
    int row = 0, col = 0;
    int value = 0;  // track clicks: the bar value at that cell, within [low, high]
};

class CommandWindow : public pc::ImageObject {
public:
    static constexpr int kMaxHeaders = 4;
    static constexpr int kMaxSeparators = 6;
    static constexpr int kHeaderLen = 78;

    CommandWindow() = default;
    virtual ~CommandWindow();
    CommandWindow(const CommandWindow&) = delete;
    CommandWindow& operator=(const CommandWindow&) = delete;

    // Places the window with its text area at `textArea` (screen cells). Fails with 8301
    // when the framed window does not fit on the screen, 8 when the image heap cannot hold
    // the buffer for the screen beneath. The processor is not owned by the window.
    uint16_t create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                    CommandProcessor* processor, uint16_t helpIndex = 0);
    // Erases the window and gives its buffers back to the heap (the object itself stays).
    virtual void release(pc::Machine& m);

    // --- drawing -------------------------------------------------------------------------
    // Shows the window (saving the screen beneath when it was hidden) and paints it all:
    // frame, shadow, interior (cleared with option Clear) and drawContents().
    virtual uint16_t draw(pc::Machine& m);
    // Paints the interior. Overrides paint their part and then call the inherited one, which
    // paints the frame: lines, headers, separators and scroll bars.
    virtual void drawContents(pc::Machine& m);
    void drawFrame(pc::Machine& m);
    void drawScrollBars(pc::Machine& m);
    void drawShadow(pc::Machine& m);
    // Restores the screen beneath; nothing when hidden.
    virtual void erase(pc::Machine& m);
    bool shown() const { return shown_; }
    // Makes this the active window: cursor (shape and place) and the mouse pointer colour.
    virtual void select(pc::Machine& m);
    bool active(pc::Machine& m) const;

    // --- processing ----------------------------------------------------------------------
    // Runs the command loop: draws and selects the window, reads commands and hands each to
    // handleCommand() until one ends it (endsProcess) or handleCommand() returns true.
    // Returns the last command. A pending fatal-class error ends it at once with 5.
    virtual uint8_t process(pc::Machine& m);
    // One command of the loop. The base handles 31 (help procedure) and mouse commands
    // (mouseCommand); returns true to end the loop.
    virtual bool handleCommand(pc::Machine& m, uint8_t command);
    // Mouse commands 6, 134, 135: evaluates the click at the last mouse cell and calls
    // onClick(); true when the click ends the loop (outside the window with option
    // ClickOutsideEnds).
    virtual bool mouseCommand(pc::Machine& m, uint8_t command);
    // A click the window should act on (scroll bars, text area). Returns whether it was
    // consumed. The base consumes frame and scroll-bar clicks and ignores the rest.
    virtual bool onClick(pc::Machine& m, const Click& click, uint8_t command);
    // Reads one command through the processor and records it as the last command and key.
    uint8_t readCommand(pc::Machine& m);
    // 4, 5, exit commands and commands >= 200 end the loop.
    bool endsProcess(uint8_t command) const;

    uint8_t lastCommand() const { return lastCommand_; }
    void setLastCommand(uint8_t c) { lastCommand_ = c; }
    uint16_t lastKey() const { return lastKey_; }
    uint8_t lastChar() const { return lastChar_; }
    void setLastKey(uint16_t key, uint8_t ch) {
        lastKey_ = key;
        lastChar_ = ch;
    }

    void addExitCommand(uint8_t c);
    void removeExitCommand(uint8_t c);
    bool isExitCommand(uint8_t c) const;
    void clearExitCommands();

    CommandProcessor* processor() const { return processor_; }
    void setProcessor(CommandProcessor* p) { processor_ = p; }
    uint16_t helpIndex() const { return helpIndex_; }
    void setHelpIndex(uint16_t h) { helpIndex_ = h; }

    // --- errors --------------------------------------------------------------------------
    // Records the code and reports it through the window's error procedure (else the
    // processor's, else a beep). Fatal-class codes (below 10000) stay pending until read;
    // the others are cleared once reported.
    void reportError(pc::Machine& m, uint16_t code, std::string_view message = {});
    uint16_t pendingError() const { return error_; }
    uint16_t takeError() {
        uint16_t e = error_;
        error_ = 0;
        return e;
    }
    void setErrorProc(ErrorProc p) { errorProc_ = p; }
    ErrorProc errorProc() const { return errorProc_; }

    // --- geometry ------------------------------------------------------------------------
    Rect textArea() const { return text_; }
    Rect interior() const;                       // text area plus frame extensions
    Rect frameRect() const;                      // interior plus the frame lines (= interior without a frame)
    Rect outerRect() const;                      // frame rect plus the shadow
    int width() const { return text_.width(); }  // of the text area
    int height() const { return text_.height(); }
    int interiorWidth() const { return interior().width(); }
    int interiorHeight() const { return interior().height(); }
    // Interior rows/columns before the text area (the frame extensions).
    int textRowOffset() const { return extTop_; }
    int textColOffset() const { return extLeft_; }
    // Adds rows/columns of interior around the text area (drawn inside the frame).
    uint16_t extendFrame(pc::Machine& m, int top, int bottom, int left, int right);

    // Moves the window by rows/cols (one cell per call in keyboard moves). Refuses quietly
    // (returns false) when the frame would leave the position limits or the screen.
    bool move(pc::Machine& m, int dRows, int dCols);
    bool moveTo(pc::Machine& m, int frameTop, int frameLeft);
    // Changes the text area's size; needs option Resizable (else 18107). Returns 0, 18107,
    // 8 (memory) or 8301 (would not fit); the window keeps its size on failure.
    uint16_t resize(pc::Machine& m, int dRows, int dCols);
    // Zooms to the largest size the limits allow, or back when zoomed (needs Resizable).
    uint16_t zoom(pc::Machine& m);
    bool zoomed() const { return zoomed_; }
    // The frame (shadow included) stays inside these screen cells when moved or resized.
    void setLimits(Rect limits);
    Rect limits() const { return limits_; }

    // --- mouse ---------------------------------------------------------------------------
    Click evaluateClick(pc::Machine& m, pc::Row r, pc::Col c) const;

    // --- options, colours ----------------------------------------------------------------
    uint16_t options() const { return options_; }
    void setOptions(uint16_t o) { options_ = o; }
    void setOption(uint16_t bits, bool on) { options_ = on ? uint16_t(options_ | bits) : uint16_t(options_ & ~bits); }
    ColorSet& colors() { return colors_; }
    const ColorSet& colors() const { return colors_; }
    void setColors(const ColorSet& c) { colors_ = c; }
    // The attribute byte of pair i under the colour choice.
    uint8_t attr(pc::Machine& m, int pairIndex) const;

    // --- frame ---------------------------------------------------------------------------
    void setFrameChars(const FrameChars& f) { frame_ = f; }
    const FrameChars& frameChars() const { return frame_; }
    // Sets the header at a position code (replacing one already there); empty text removes it.
    bool setHeader(uint8_t position, std::string_view text);
    std::string_view header(uint8_t position) const;
    void clearHeaders();
    void setShadow(bool on);
    bool hasShadow() const { return shadow_; }
    // A separator across the frame at an interior row; the same row replaces.
    bool addSeparator(int interiorRow, uint8_t line = 0xC4, uint8_t joinLeft = 0xC3, uint8_t joinRight = 0xB4);
    void clearSeparators();

    // --- scroll bars (vertical on the right frame line, horizontal on the bottom one) ------
    void setScrollBars(bool vertical, bool horizontal, uint8_t track = 0xB0, uint8_t slider = 0xDB);
    ScrollBar& vbar() { return vbar_; }
    ScrollBar& hbar() { return hbar_; }
    const ScrollBar& vbar() const { return vbar_; }
    const ScrollBar& hbar() const { return hbar_; }
    void setVRange(int low, int high);
    void setHRange(int low, int high);
    // Sets the position (clamped to the range) and repaints the bar when shown.
    void setVPos(pc::Machine& m, int pos);
    void setHPos(pc::Machine& m, int pos);

    // --- writing (interior coordinates, clipped to the interior) --------------------------
    void write(pc::Machine& m, int row, int col, std::string_view s, uint8_t attr);
    void writePair(pc::Machine& m, int row, int col, std::string_view s, int pairIndex);
    void writeAttrs(pc::Machine& m, int row, int col, std::string_view s, std::span<const uint8_t> attrs);
    void writeToggled(pc::Machine& m, int row, int col, std::string_view s, uint8_t attrA, uint8_t attrB);
    void fill(pc::Machine& m, int row, int col, int count, uint8_t ch, uint8_t attr);
    void clearRow(pc::Machine& m, int row, uint8_t attr);
    void clear(pc::Machine& m);  // the whole interior in pair 0
    // Scrolls interior rows [top, bottom] one line up or down (text area when both are 0).
    void scroll(pc::Machine& m, bool up, int top = 0, int bottom = 0);
    // Cursor in interior coordinates; shown (with the window's shape) while active.
    void setCursor(pc::Machine& m, int row, int col);
    int cursorRow() const { return curRow_; }
    int cursorCol() const { return curCol_; }
    void setCursorShape(pc::Machine& m, CursorShape s);
    CursorShape cursorShape() const { return CursorShape(cursorShape_); }

protected:
    // Called after the window's place or size changed (before it is drawn again).
    virtual void geometryChanged(pc::Machine&) {}
    // Screen cell of an interior position.
    int screenRow(int interiorRow) const { return interior().top + interiorRow - 1; }
    int screenCol(int interiorCol) const { return interior().left + interiorCol - 1; }

private:
    struct Header {
        uint8_t position = 0;
        CountedString<kHeaderLen> text;
    };
    uint16_t reserveSaveBuffer(pc::Machine& m, Rect outer);
    bool placeAllowed(pc::Machine& m, Rect outer) const;
    Rect outerFor(Rect text) const;
    uint16_t applyTextArea(pc::Machine& m, Rect text);
    int scrollValueAt(const ScrollBar& b, int cell, int length) const;
    int sliderCell(const ScrollBar& b, int length) const;

    Rect text_{};
    Rect limits_{};
    Rect unzoomed_{};
    uint8_t extTop_ = 0, extBottom_ = 0, extLeft_ = 0, extRight_ = 0;
    uint16_t options_ = 0;
    uint16_t helpIndex_ = 0;
    ColorSet colors_{};
    FrameChars frame_ = frames::Single;
    Header headers_[kMaxHeaders] = {};
    Separator separators_[kMaxSeparators] = {};
    ScrollBar vbar_{}, hbar_{};
    bool shadow_ = false;
    bool shown_ = false;
    bool zoomed_ = false;
    bool created_ = false;
    SavedRect* beneath_ = nullptr;  // screen under the outer rect while shown
    uint32_t beneathCapacity_ = 0;  // cells the buffer holds
    CommandProcessor* processor_ = nullptr;
    ErrorProc errorProc_ = nullptr;
    uint16_t error_ = 0;
    uint8_t lastCommand_ = 0;
    uint16_t lastKey_ = 0;
    uint8_t lastChar_ = 0;
    uint8_t exitSet_[32] = {};
    int curRow_ = 1, curCol_ = 1;
    uint8_t cursorShape_ = uint8_t(CursorShape::Normal);
};

}  // namespace toolkit
