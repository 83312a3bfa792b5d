/*
 * Carries one frame from PC memory through the renderer into the emulator, which text() then
 * reads.
 */
#include "pc/host/headless_terminal.h"

namespace pc::host {

size_t HeadlessTerminal::show(Machine& m) {
    captureFrame(m, frame_);
    // cell() reads attributes under the last shown frame's mode.
    blink_ = frame_.blink;
    out_.clear();
    renderer_.render(frame_, screen_.rows(), screen_.cols(), out_);
    screen_.write(out_);
    return out_.size();
}

std::string HeadlessTerminal::text(int row) const {
    std::string s;
    for (int c = 0; c < screen_.cols(); ++c) s += char(cell(row, c).ch);
    return s;
}

}  // namespace pc::host
