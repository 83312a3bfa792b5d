// Running the editor menu and acting on the chosen item.
#include <string>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/editor_menu.h"
#include "shell/prompts.h"
#include "shell/recent_files.h"
#include "shell/shell.h"
#include "shell/utility_keys.h"
#include "toolkit/colors.h"
#include "toolkit/mouse.h"
#include "toolkit/settings.h"

namespace shell {

namespace {

constexpr uint8_t kMousePointerChar = 4;

// Items that hand one command to the editor.
uint8_t commandOf(uint16_t key) {
    switch (key) {
    case item::New: return config::cmd::ReadNewFile;
    case item::Save: return config::cmd::Save;
    case item::SaveAs: return config::cmd::SaveAs;
    case item::BlockBegin: return config::cmd::BlockBegin;
    case item::BlockEnd: return config::cmd::BlockEnd;
    case item::JumpBegin: return config::cmd::JumpBlockBegin;
    case item::JumpEnd: return config::cmd::JumpBlockEnd;
    case item::ToggleDisplay: return config::cmd::ToggleBlock;
    case item::BlockSave: return config::cmd::WriteBlock;
    case item::BlockRead: return config::cmd::ReadBlock;
    case item::BlockPrint: return config::cmd::PrintBlock;
    case item::Indent: return config::cmd::IndentBlock;
    case item::Unindent: return config::cmd::UnindentBlock;
    case item::SearchFor: return config::cmd::Search;
    case item::Replace: return config::cmd::Replace;
    case item::TabSize: return config::cmd::TabSize;
    case item::ToggleTabs: return config::cmd::ToggleTabs;
    case item::SetIndent: return config::cmd::IndentLevel;
    case item::Paragraph: return config::cmd::Reformat;
    case item::GlobalFormat: return config::cmd::GlobalReformat;
    case item::WordWrap: return config::cmd::ToggleWrap;
    case item::Centre: return config::cmd::Center;
    case item::RightMargin: return config::cmd::Margin;
    case item::Cut: return config::cmd::clip::Cut;
    case item::Copy: return config::cmd::clip::Copy;
    case item::Paste: return config::cmd::clip::Paste;
    default: return 0;
    }
}

void toggleSearchLetter(editor::Edwin& ed, char letter) {
    std::string opts = toggledSearchOption(ed.searchOptions(), letter);
    ed.setSearch(ed.searchString(), ed.replaceString(), opts);
}

// "Set marker [0-9]: " or "Jump to marker [0-9]: ": the marker's command, or 0.
uint8_t markerCommand(pc::Machine& m, Shell& sh, bool set) {
    toolkit::CountedString<1> answer;
    if (!linePrompt(m, sh, set ? "Set marker [0-9]: " : "Jump to marker [0-9]: ", answer, 1, pflag::Fresh)) return 0;
    if (answer.empty() || answer[0] < '0' || answer[0] > '9') return 0;
    int n = answer[0] - '0';
    return uint8_t((set ? config::cmd::SetMarker0 : config::cmd::JumpMarker0) + n);
}

void setLastCommand(Shell& sh, uint8_t c) { sh.edwin->toolkit::CommandWindow::setLastCommand(c); }

// A leave from the menu ends the pop-up without the save question: the text stays in
// memory for the next one. Run once there is no next one, so a modified text is offered
// for saving first, as leaving from the editor does; Esc or a failed save there goes back
// to editing.
void requestLeave(pc::Machine& m, Shell& sh) {
    if (sh.runOnce && !mayLeaveText(m, sh)) {
        setLastCommand(sh, 0);
        return;
    }
    sh.leaveRequested = 1;
}

// Acts on a chosen item; true when the user chooses again.
bool actOnItem(pc::Machine& m, Shell& sh, uint16_t key) {
    editor::Edwin& ed = *sh.edwin;
    if (uint8_t c = commandOf(key)) {
        runEditorCommand(m, sh, c);
        return false;
    }
    switch (key) {
    case item::Help: showHelp(m, sh, 0); return true;
    case item::Global: toggleSearchLetter(ed, 'G'); return true;
    case item::IgnoreCase: toggleSearchLetter(ed, 'U'); return true;
    case item::Backward: toggleSearchLetter(ed, 'B'); return true;
    case item::Again:
        if (!ed.searchString().empty()) runEditorCommand(m, sh, config::cmd::SearchAgain);
        return false;
    case item::SetMarker:
    case item::GotoMarker:
        if (uint8_t c = markerCommand(m, sh, key == item::SetMarker)) runEditorCommand(m, sh, c);
        return false;
    case item::Open:
        openFromMenu(m, sh);
        setLastCommand(sh, 0);
        return false;
    case item::PickFile:
        runFilePickList(m, sh);
        runEditorCommand(m, sh, 0);
        return false;
    case item::Print:
        if (!ed.print(m)) setLastCommand(sh, 0);
        return false;
    case item::Exit: requestLeave(m, sh); return false;
    case item::AsciiTable:
    case item::Calculator:
    case item::Calendar:
        runUtilityCommand(m, sh,
                          key == item::AsciiTable   ? config::cmd::popup::QuickRef
                          : key == item::Calculator ? config::cmd::popup::Calculator
                                                    : config::cmd::popup::Calendar);
        setLastCommand(sh, 0);
        return false;
    default: return false;
    }
}

}  // namespace

void runEditorCommand(pc::Machine& m, Shell& sh, uint8_t command) {
    editor::Edwin& ed = *sh.edwin;
    drawMenuBar(m, sh);
    if (!ed.shown()) ed.draw(m);
    if (command) sh.editorKeys->pushCommand(command);
    ed.process(m);
    uint8_t c = ed.lastCommand();
    if (c == config::cmd::Quit || c == config::cmd::popup::Leave) {
        requestLeave(m, sh);
    } else if (isUtilityCommand(c) && c != config::cmd::popup::HelpKey) {
        runUtilityCommand(m, sh, c);
    }
}

void runEditorMenu(pc::Machine& m, Shell& sh, int openAt) {
    if (sh.mouse) {
        toolkit::setMousePointer(m, kMousePointerChar, toolkit::attrOf(m, toolkit::colorRecord(m).Menu[30]));
        toolkit::showMouse(m);
    }
    for (int at = openAt; !sh.leaveRequested;) {
        toolkit::MenuResult r = sh.menu->bar.run(m, at);
        if (!r.chosen) {
            // Esc (or a click outside the menu) goes back to editing; a click is handed on.
            runEditorCommand(m, sh, r.command == config::cmd::MouseSelect ? config::cmd::MouseSelect : 0);
            break;
        }
        if (!actOnItem(m, sh, r.key)) break;
        at = r.key;
    }
    if (sh.mouse) toolkit::hideMouse(m);
}

}  // namespace shell
