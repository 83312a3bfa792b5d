// An in-memory terminal whose cells read back as PC cells: CP437 glyphs and attribute bytes.
// It mirrors a program running in a pty, and lets tests see what the renderer's output looks
// like on a real terminal emulator. libvterm's state layer parses the output; the cells live
// here, in rows reached through an index, so that scrolling a region rotates indices instead
// of moving the cells.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "pc/host/frame.h"

namespace pc::host {

class VtermScreen {
public:
    VtermScreen(int rows, int cols);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Feeds terminal output; a UTF-8 sequence split across calls is held back until complete.
    void write(std::string_view bytes);
    void resize(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // The cell as the PC would hold it. With `blink`, attribute bit 7 means blink and
    // backgrounds are limited to colours 0-7; without, bit 7 is a bright background.
    Cell cell(int row, int col, bool blink) const;
    int cursorRow() const { return cursor_.row; }
    int cursorCol() const { return cursor_.col; }
    bool cursorVisible() const { return cursorVisible_; }
    CursorShape cursorShape() const { return cursorBlock_ ? CursorShape::Block : CursorShape::Underline; }

    // Set by any change of cells, cursor or cursor mode since the last clearDirty().
    bool dirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }

    // Keys to the program, encoded under the modes it asked for; the bytes (and the
    // terminal's replies to queries) collect in the output.
    void key(VTermKey k, VTermModifier mods);
    void unichar(uint32_t c, VTermModifier mods);
    void raw(std::string_view bytes) { output_.append(bytes); }
    // A paste begins or ends: the markers go out when the program turned bracketed paste on
    // (DECSET 2004), nothing otherwise.
    void startPaste();
    void endPaste();
    std::string takeOutput();
    bool hasOutput() const { return !output_.empty(); }

    // What a cell holds: its glyph, PC colours 0-15 of the pen it was written with, and the
    // pen's flags.
    struct Stored {
        uint8_t glyph = ' ';
        uint8_t fg = 7, bg = 0;
        uint8_t flags = 0;  // kBold, kBlink, kReverse, kConceal
        bool operator==(const Stored&) const = default;
    };
    static constexpr uint8_t kBold = 1, kBlink = 2, kReverse = 4, kConceal = 8;

private:
    // One screen's cells (the main screen and the alternate one).
    struct Buffer {
        std::vector<Stored> cells;  // rows * cols, row r at rowAt[r] * cols
        std::vector<int> rowAt;
        void reset(int rows, int cols, Stored blank);
    };
    Stored* rowCells(int r) { return &buf_->cells[size_t(buf_->rowAt[size_t(r)]) * size_t(cols_)]; }
    const Stored* rowCells(int r) const { return &buf_->cells[size_t(buf_->rowAt[size_t(r)]) * size_t(cols_)]; }
    Stored blank() const;  // an erased cell in the current colours
    void eraseRect(VTermRect r);
    void feed(std::string_view bytes);
    // The part of plain text whose lines scroll off the screen before the text ends: it
    // changes nothing that is still visible afterwards, so it need not be fed.
    size_t scrolledOff(std::string_view bytes) const;
    // Follows escape sequences byte by byte; true when `c` ends an SGR sequence whose
    // concealment (`conceal`) differs from the present one.
    bool scanConceal(char c, bool& conceal);
    uint8_t pcColour(VTermColor c, bool foreground) const;

    static int onPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* self);
    static int onMoveCursor(VTermPos pos, VTermPos, int visible, void* self);
    static int onScrollRect(VTermRect rect, int downward, int rightward, void* self);
    static int onMoveRect(VTermRect dest, VTermRect src, void* self);
    static int onErase(VTermRect rect, int selective, void* self);
    static int onInitPen(void* self);
    static int onSetPenAttr(VTermAttr attr, VTermValue* val, void* self);
    static int onTermProp(VTermProp prop, VTermValue* val, void* self);
    static int onResize(int rows, int cols, VTermPos* delta, void* self);
    static void onOutput(const char* s, size_t len, void* self);

    VTerm* vt_;
    VTermState* state_;
    int rows_, cols_;
    Buffer main_, alt_;
    Buffer* buf_ = &main_;
    Stored pen_;              // colours and flags new glyphs are written with
    bool concealed_ = false;  // SGR 8 in force (libvterm does not track it)
    std::string held_;        // incomplete UTF-8 tail of the last write
    // Where the output stands in escape sequences, to follow SGR 8/28 (concealed text).
    enum class Scan : uint8_t { Ground, Esc, Csi, String } scan_ = Scan::Ground;
    std::string csi_;  // parameter and intermediate bytes of the CSI being read
    // Top/bottom margins set, or left/right margins allowed: line feeds may not scroll the
    // whole screen.
    bool topBottomMargins_ = false, leftRightMode_ = false;
    std::string output_;
    VTermPos cursor_{0, 0};
    bool cursorVisible_ = true;
    bool cursorBlock_ = true;
    bool dirty_ = true;
};

}  // namespace pc::host
