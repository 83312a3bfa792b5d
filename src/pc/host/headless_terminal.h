// A host terminal without a tty: the real renderer's output fed into an in-memory terminal
// emulator, so tests can compare what a user would see with the PC's video memory.
#pragma once
#include <string>

#include "pc/host/renderer.h"
#include "pc/host/vterm_screen.h"

namespace pc::host {

class HeadlessTerminal {
public:
    // Auto-wrap off, as the live host's terminal has it while it shows the PC screen.
    explicit HeadlessTerminal(int rows = 25, int cols = 80) : screen_(rows, cols) { screen_.write("\x1b[?7l"); }

    // Renders the machine's current screen and feeds the bytes in; returns their count.
    size_t show(Machine& m);
    // The last bytes the renderer wrote.
    const std::string& lastOutput() const { return out_; }

    // A cell as seen on the terminal, read back as the PC would hold it.
    Cell cell(int row, int col) const { return screen_.cell(row, col, blink_); }
    // A row's glyphs as CP437 bytes.
    std::string text(int row) const;
    VtermScreen& screen() { return screen_; }
    Renderer& renderer() { return renderer_; }

private:
    VtermScreen screen_;
    Renderer renderer_;
    Frame frame_;
    std::string out_;
    bool blink_ = true;
};

}  // namespace pc::host
