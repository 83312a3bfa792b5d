// An in-memory terminal (libvterm) whose cells read back as PC cells: CP437 glyphs and
// attribute bytes. It mirrors a program running in a pty, and lets tests see what the
// renderer's output looks like on a real terminal emulator.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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
    std::string takeOutput();
    bool hasOutput() const { return !output_.empty(); }

private:
    static int onDamage(VTermRect, void* self);
    static int onMoveRect(VTermRect, VTermRect, void* self);
    static int onMoveCursor(VTermPos pos, VTermPos, int visible, void* self);
    static int onTermProp(VTermProp prop, VTermValue* val, void* self);
    static void onOutput(const char* s, size_t len, void* self);
    uint8_t pcColour(VTermColor c, bool foreground) const;

    VTerm* vt_;
    VTermScreen* screen_;
    int rows_, cols_;
    std::string held_;  // incomplete UTF-8 tail of the last write
    std::string output_;
    VTermPos cursor_{0, 0};
    bool cursorVisible_ = true;
    bool cursorBlock_ = true;
    bool dirty_ = true;
};

}  // namespace pc::host
