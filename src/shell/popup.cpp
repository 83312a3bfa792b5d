#include "shell/popup.h"

#include <string>

#include "editor/edwin.h"
#include "shell/bottom_row.h"
#include "shell/editor_menu.h"
#include "shell/shell.h"
#include "shell/utility_keys.h"
#include "toolkit/console.h"
#include "toolkit/mouse.h"
#include "toolkit/program_exit.h"

namespace shell {

namespace {

constexpr int kMenuRow = 2;

// The commands that open a pull-down (and Alt+H): when one ended the editor's loop inside a
// menu command, the menu opens at once, without running the loop first.
bool menuCommand(uint8_t c) { return pullDownItemFor(c) >= 0 || c == config::cmd::popup::HelpKey; }

void firstLoad(pc::Machine& m, Shell& sh) {
    editor::Edwin& ed = *sh.edwin;
    std::string name(sh.startupName.view());
    if (!ed.load(m, name, false) && ed.pendingError()) fatalError(m, "Error reading " + name);
    sh.loaded = 1;
    if (uint16_t e = ed.pendingError()) {
        toolkit::consoleWriteLine(m, "Error Code = " + std::to_string(e));
        toolkit::exitProgram(m, 1);
    }
}

// Acts on the command that ended the editor's loop; true when the pop-up ends.
bool act(pc::Machine& m, Shell& sh, uint8_t c) {
    if (c == config::cmd::Quit || c == config::cmd::Abandon || c == config::cmd::popup::Leave)
        return mayLeaveText(m, sh);
    if (isUtilityCommand(c)) {
        runUtilityCommand(m, sh, c);
    } else if (int at = pullDownItemFor(c); at >= 0) {
        runEditorMenu(m, sh, at);
    } else if (c == config::cmd::MouseSelect && toolkit::lastMouseRow(m).value == kMenuRow) {
        // A click on the menu bar opens the menu there.
        sh.menuKeys->pushCommand(config::cmd::MouseSelect);
        runEditorMenu(m, sh, -1);
    }
    return false;
}

}  // namespace

int pullDownItemFor(uint8_t c) {
    switch (c) {
    case config::cmd::popup::FileMenu: return 26;
    case config::cmd::popup::BlockMenu: return 8;
    case config::cmd::popup::SearchMenu: return 15;
    case config::cmd::popup::MarkMenu: return 17;
    case config::cmd::popup::UtilsMenu: return 19;
    case config::cmd::popup::TabMenu: return 39;
    case config::cmd::popup::FormatMenu: return 33;
    case config::cmd::popup::ClipboardMenu: return 44;
    default: return -1;
    }
}

void showEditor(pc::Machine& m, Shell& sh) {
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
}

void runEditor(pc::Machine& m, Shell& sh) {
    editor::Edwin& ed = *sh.edwin;
    for (bool leave = false; !leave && !sh.leaveRequested;) {
        drawMenuBar(m, sh);
        if (!menuCommand(ed.lastCommand())) {
            if (!ed.shown()) ed.draw(m);
            ed.process(m);
        }
        leave = act(m, sh, ed.lastCommand());
    }
}

void hideEditor(pc::Machine& m, Shell& sh) {
    toolkit::hideMouse(m);
    sh.edwin->erase(m);
    if (sh.menu) sh.menu->bar.erase(m);
    sh.saveWin->erase(m);
}

void popUpEditor(pc::Machine& m, Shell& sh) {
    showEditor(m, sh);
    runEditor(m, sh);
    hideEditor(m, sh);
}

}  // namespace shell
