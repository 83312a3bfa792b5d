#include "shell/window_move.h"

#include <cstdint>
#include <string>

#include "shell/bottom_row.h"
#include "toolkit/command_processor.h"

namespace shell {

namespace {

// Up 12, Down 13, Left 10, Right 11, Enter 4, in the packed key-table format.
constexpr uint8_t kLoopKeys[] = {
    3, 0x00, 0x48, 12,
    3, 0x00, 0x50, 13,
    3, 0x00, 0x4B, 10,
    3, 0x00, 0x4D, 11,
    2, 0x0D, 4,
    0,
};

std::string loopMessage(bool resize) {
    std::string s;
    for (char arrow : {'\x18', '\x19', '\x1B', '\x1A'}) {
        s += arrow;
        s += ' ';
    }
    s += resize ? "to Resize, <ENTER> to Accept" : "to Move, <ENTER> to Accept";
    return s;
}

void runLoop(pc::Machine& m, toolkit::CommandWindow& w, bool resize) {
    toolkit::CommandProcessor* own = w.processor();
    toolkit::CommandProcessor* loop =
        toolkit::CommandProcessor::create(m, kLoopKeys, uint16_t(sizeof kLoopKeys - 1), 0);
    if (!loop) return;  // no memory for the loop: the window stays where it is
    w.setProcessor(loop);
    const std::string message = loopMessage(resize);
    for (;;) {
        showOnBottomRow(m, message, true);
        uint8_t c = w.readCommand(m);
        if (c == toolkit::cmd::Close || c == toolkit::cmd::Error) break;
        int dRows = c == 12 ? -1 : c == 13 ? 1 : 0;
        int dCols = c == 10 ? -1 : c == 11 ? 1 : 0;
        if (!dRows && !dCols) continue;
        if (resize) w.resize(m, dRows, dCols);
        else w.move(m, dRows, dCols);
    }
    w.setProcessor(own);
    delete loop;
}

}  // namespace

void moveWindow(pc::Machine& m, toolkit::CommandWindow& w) { runLoop(m, w, false); }
void resizeWindow(pc::Machine& m, toolkit::CommandWindow& w) { runLoop(m, w, true); }

}  // namespace shell
