#include "shell/popup.h"

#include <string>

#include "editor/edwin.h"
#include "pc/dos/program.h"
#include "shell/bottom_row.h"
#include "shell/editor_menu.h"
#include "shell/shell.h"
#include "shell/utility_keys.h"
#include "toolkit/console.h"
#include "toolkit/mouse.h"

namespace shell {

namespace {

constexpr int kMenuRow = 2;

// The commands that open a pull-down (and Alt+H): when one ended the editor's loop inside a
// menu command, the menu opens at once, without running the loop first.
bool menuCommand(uint8_t c) { return pullDownItemFor(c) >= 0 || c == hcmd::HelpKey; }

void firstLoad(pc::Machine& m, Shell& sh) {
    editor::Edwin& ed = *sh.edwin;
    std::string name(sh.startupName.view());
    if (!ed.load(m, name, false) && ed.pendingError()) fatalError(m, "Error reading " + name);
    sh.loaded = 1;
    if (uint16_t e = ed.pendingError()) {
        toolkit::consoleWriteLine(m, "Error Code = " + std::to_string(e));
        throw pc::dos::ProgramHalt{1};
    }
}

// Acts on the command that ended the editor's loop; true when the pop-up ends.
bool act(pc::Machine& m, Shell& sh, uint8_t c) {
    if (c == editor::cmd::Quit || c == editor::cmd::Abandon || c == hcmd::Leave) return mayLeaveText(m, sh);
    if (isUtilityCommand(c)) {
        runUtilityCommand(m, sh, c);
    } else if (int at = pullDownItemFor(c); at >= 0) {
        runEditorMenu(m, sh, at);
    } else if (c == editor::cmd::Mouse && toolkit::lastMouseRow(m).value == kMenuRow) {
        // A click on the menu bar opens the menu there.
        sh.menuKeys->pushCommand(toolkit::cmd::MouseSelect);
        runEditorMenu(m, sh, -1);
    }
    return false;
}

}  // namespace

int pullDownItemFor(uint8_t c) {
    switch (c) {
    case hcmd::FileMenu: return 26;
    case hcmd::BlockMenu: return 8;
    case hcmd::SearchMenu: return 15;
    case hcmd::MarkMenu: return 17;
    case hcmd::UtilsMenu: return 19;
    case hcmd::TabMenu: return 39;
    case hcmd::FormatMenu: return 33;
    case hcmd::ClipboardMenu: return 44;
    default: return -1;
    }
}

void popUpEditor(pc::Machine& m, Shell& sh) {
    editor::Edwin& ed = *sh.edwin;
    sh.leaveRequested = 0;
    // A menu command that ended the last pop-up must not reopen the menu at this one.
    ed.toolkit::CommandWindow::setLastCommand(0);
    sh.saveWin->draw(m);
    sh.saveWin->select(m);
    if (!sh.loaded) firstLoad(m, sh);
    ed.draw(m);
    ed.select(m);
    clearBottomRow(m);
    drawMenuBar(m, sh);
    if (sh.mouse) toolkit::showMouse(m);

    for (bool leave = false; !leave && !sh.leaveRequested;) {
        drawMenuBar(m, sh);
        if (!menuCommand(ed.lastCommand())) {
            if (!ed.shown()) ed.draw(m);
            ed.process(m);
        }
        leave = act(m, sh, ed.lastCommand());
    }

    toolkit::hideMouse(m);
    ed.erase(m);
    if (sh.menu) sh.menu->bar.erase(m);
    sh.saveWin->erase(m);
}

}  // namespace shell
