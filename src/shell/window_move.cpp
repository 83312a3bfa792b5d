/*
 * Runs a modal key loop that moves or resizes a window by one row or column per arrow key. Both
 * public calls share one loop and differ only in a flag, which picks the message and the window
 * call. While the loop runs, a temporary command processor built from the key table stands in for
 * the window's own one.
 */
#include "shell/window_move.h"

#include <cstdint>
#include <string>

#include "config/key_pack.h"
#include "shell/bottom_row.h"
#include "toolkit/command_processor.h"

namespace shell {

namespace {

// The arrows move or resize the window; Enter ends the loop.
constexpr auto kLoopKeys = [] {
    using namespace config::key_pack;
    namespace keys = config::keys;
    namespace cmd = config::cmd;
    return pack<20>({{cmd::Up, ext(keys::Up)},
                     {cmd::Down, ext(keys::Down)},
                     {cmd::Left, ext(keys::Left)},
                     {cmd::Right, ext(keys::Right)},
                     {cmd::Quit, chr(keys::Enter)}});
}();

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
        toolkit::CommandProcessor::create(m, kLoopKeys, uint16_t(kLoopKeys.size() - 1), 0);
    if (!loop) return;  // no memory for the loop: the window stays where it is
    w.setProcessor(loop);
    const std::string message = loopMessage(resize);
    for (;;) {
        showOnBottomRow(m, message, true);
        uint8_t c = w.readCommand(m);
        // Error ends the loop just as Enter does, so a failing processor cannot keep it spinning;
        // steps already made stay.
        if (c == config::cmd::Quit || c == config::cmd::Error) break;
        int dRows = c == config::cmd::Up ? -1 : c == config::cmd::Down ? 1 : 0;
        int dCols = c == config::cmd::Left ? -1 : c == config::cmd::Right ? 1 : 0;
        // Any other command changes nothing: the message is shown again and the next command read.
        if (!dRows && !dCols) continue;
        if (resize) w.resize(m, dRows, dCols);
        else w.move(m, dRows, dCols);
    }
    // Put back before the delete, so the window is not left pointing at a freed processor.
    w.setProcessor(own);
    delete loop;
}

}  // namespace

void moveWindow(pc::Machine& m, toolkit::CommandWindow& w) { runLoop(m, w, false); }
void resizeWindow(pc::Machine& m, toolkit::CommandWindow& w) { runLoop(m, w, true); }

}  // namespace shell
