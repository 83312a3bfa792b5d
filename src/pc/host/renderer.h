// The diff renderer: turns a Frame into the ANSI bytes that bring the host terminal from
// what it shows now to the frame, writing only cells that changed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/host/frame.h"

namespace pc::host {

// How a PC cell looks on an ANSI terminal: colours 0-15 in PC order, blink, underline.
struct TermStyle {
    uint8_t fg = 7, bg = 0;
    bool blink = false, underline = false;
    constexpr bool operator==(const TermStyle&) const = default;
};

// Resolves an attribute byte under the frame's mode (colour or mono, blink or bright).
TermStyle styleOf(uint8_t attr, bool mono, bool blink);
// PC colour index (bit 0 blue, bit 2 red) to ANSI index (bit 0 red, bit 2 blue); an involution.
constexpr uint8_t pcToAnsiColour(uint8_t c) { return uint8_t((c & 0x0A) | ((c & 1) << 2) | ((c >> 2) & 1)); }

class Renderer {
public:
    // Appends to `out` what brings the terminal (termRows x termCols; 0 = unknown, taken as
    // large enough) to show `f` at its top left, with the PC cursor. A terminal smaller than
    // the frame gets a notice instead.
    void render(const Frame& f, int termRows, int termCols, std::string& out);
    // The terminal's contents and state are unknown: the next render repaints everything.
    void invalidate();
    bool showingNotice() const { return notice_; }
    // The terminal repeats the last character written (REP, CSI n b): runs of one glyph are
    // written once and repeated.
    void setRepeat(bool on) { repeat_ = on; }
    // The line discipline turns a line feed into CR LF: a line feed alone starts the next row.
    void setLineFeedReturns(bool on) { lineFeedReturns_ = on; }

private:
    // Erases the whole terminal and forgets what it showed: in the frame's commonest blank
    // colours when the terminal is the frame's size, else in its default colours.
    void clearScreen(const Frame& f, int termRows, int termCols, std::string& out);
    void paint(const Frame& f, int termCols, std::string& out);
    int changedCells(const Frame& f) const;
    static std::optional<TermStyle> commonBlank(const Frame& f);
    void moveTo(int row, int col, std::string& out);
    void setStyle(const TermStyle& s, std::string& out);
    void putGlyph(uint8_t ch, int termCols, std::string& out);
    void advance(int n, int termCols);
    // Cells from (r, c) on along the row that show the same as `want` (1 at least).
    int sameRun(const Frame& f, int r, int c, uint32_t want) const;
    // A cell worth writing in the current colours now and in its own at the end of the paint.
    bool lone(const Frame& f, int r, int c, const TermStyle& s) const;
    // Blank cells of style `s` from (r, c) on along the row (0 unless (r, c) is one).
    int blankRun(const Frame& f, int r, int c, const TermStyle& s) const;
    // Erases `n` cells at the cursor when that is shorter than writing them; false if not.
    bool eraseRun(int c, int n, int termCols, std::string& out);
    void placeCursor(const Frame& f, std::string& out);
    void writeNotice(const Frame& f, int termRows, int termCols, std::string& out);

    std::vector<uint32_t> shadow_;  // packed glyph and style per cell; kUnknown = not known
    std::vector<Cell> lastCells_;
    std::vector<int> deferred_;  // cells written in borrowed colours during a paint   // the frame's bytes behind the
                                 // shadow, to skip unchanged cells
    bool lastMono_ = false, lastBlink_ = true;
    int rows_ = 0, cols_ = 0;
    bool valid_ = false;
    bool repeat_ = false;
    bool lineFeedReturns_ = false;
    bool notice_ = false;
    int noticeRows_ = 0, noticeCols_ = 0;            // terminal size the notice was written for
    int noticeFrameRows_ = 0, noticeFrameCols_ = 0;  // and the PC screen size it names
    int curRow_ = -1, curCol_ = -1;                  // terminal cursor, -1 = not known
    TermStyle sgr_;
    bool sgrKnown_ = false;
    int cursorShown_ = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorStyle_ = -1;  // DECSCUSR value last sent
};

}  // namespace pc::host
