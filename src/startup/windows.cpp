#include "startup/windows.h"

#include "startup/exit_routine.h"

#include <string>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/directory_flow.h"
#include "shell/editor_menu.h"
#include "shell/editor_window.h"
#include "shell/popup.h"
#include "shell/recent_files.h"
#include "shell/shell.h"
#include "shell/utility_windows.h"
#include "startup/exit_routine.h"
#include "startup/messages.h"
#include "startup/power_off_hook.h"
#include "toolkit/colors.h"
#include "toolkit/mouse.h"
#include "toolkit/paged_help.h"
#include "toolkit/screen.h"
#include "toolkit/screen_save_window.h"
#include "toolkit/settings.h"
#include "toolkit/toolkit_data.h"

namespace startup {

namespace {

constexpr char kHelpFile[] = "EDIT.HLP";
constexpr uint16_t kHelpOptions = 0x0012;

// The help window over columns 9-72, rows 8-18 (its frame), with the topic index.
bool createHelpWindow(pc::Machine& m, shell::Shell& sh) {
    const config::BlockInfo& keys = toolkit::block(m, config::BlockId::HelpKeys);
    // A letter after the first key of a two-key command (Ctrl+Q then D) counts as its control
    // key, as in the editor.
    toolkit::CommandProcessor* cp =
        toolkit::CommandProcessor::create(m, keys.data, keys.area, config::key_option::FoldControl);
    toolkit::PagedHelpWindow* w = cp ? toolkit::make<toolkit::PagedHelpWindow>(m) : nullptr;
    uint16_t status = toolkit::err::NoMemory;
    if (w) {
        uint16_t options = uint16_t(toolkit::toolkitData(m).defaultWindowOptions | toolkit::wopt::Framed);
        status = w->create(m, kHelpFile, toolkit::Rect{9, 10, 17, 71}, toolkit::colorRecord(m).Help, options, cp,
                           kHelpOptions);
    }
    if (status) {
        fatalOnBottomRow(m, "Failed to Init PagedHelpWindow,  Status = " + std::to_string(status));
        return false;
    }
    if (sh.mouse) cp->setOption(config::key_option::MouseCommands, true);
    cp->setHelpProc(&toolkit::helpRoutine);
    toolkit::setHelpWindow(m, w);
    sh.help = w;
    return true;
}

// SaveWin: the whole screen, default colours and options; displaying it keeps the screen
// and the cursor.
bool createSaveWin(pc::Machine& m, MorvaData& d, shell::Shell& sh) {
    auto* w = toolkit::make<toolkit::ScreenSaveWindow>(m);
    if (!w) {
        fatalOnBottomRow(m, "Unable to Init Screen Saver Window");
        return false;
    }
    toolkit::refreshScreen(m);
    w->create(m, toolkit::Rect{1, 1, toolkit::screenHeight(m), toolkit::screenWidth(m)}, toolkit::defaultColorSet(),
              toolkit::toolkitData(m).defaultWindowOptions, nullptr);
    if (!toolkit::font8x8(m)) {
        d.layoutColumns = uint8_t(toolkit::screenWidth(m));
        d.layoutRows = uint8_t(toolkit::screenHeight(m));
    }
    d.saveWin = w;
    sh.saveWin = w;
    return true;
}

}  // namespace

bool createWindows(pc::Machine& m, MorvaData& d, const pc::dos::ProgramContext&, const WindowCreated& created) {
    auto done = [&](std::string_view window) {
        if (created) created(window);
    };
    installExitRoutine(m, d);
    shell::Shell* sh = shell::createShell(m);
    if (!sh) {
        fatalOnBottomRow(m, "Insufficient memory");
        return false;
    }
    // Stored before the other windows are made, so that after a later failure releaseWindows can
    // still reach the ones that exist.
    d.shell = sh;
    // Has to be set before createHelpWindow, which reads it to decide whether the help keys also
    // accept mouse commands.
    sh->mouse = d.mouseInUse;
    done("shell state");
    if (!shell::createCalendar(m, *sh)) {
        fatalOnBottomRow(m, "Failed to Init Calendar Window");
        return false;
    }
    done("calendar");
    if (!shell::createCalculator(m, *sh)) {
        fatalOnBottomRow(m, "Failed to Init CalcWin");
        return false;
    }
    done("calculator");
    if (!createHelpWindow(m, *sh)) return false;
    done("help window");
    shell::createFilePickList(m, *sh);
    done("recent-files pick list");
    if (!shell::createQuickRef(m, *sh)) {
        fatalOnBottomRow(m, "Error initialising Quick Ref Window");
        return false;
    }
    shell::registerUtilityHelp(*sh);
    done("quick-reference chart");
    // This step returns a status where zero means success, the reverse of the bool results around
    // it.
    if (uint16_t status = shell::createDirectoryList(m, *sh)) {
        fatalOnBottomRow(m, "Failed to Init DirList,  Status = " + std::to_string(status));
        return false;
    }
    done("directory list");
    shell::createEditorKeys(m, *sh);
    done("editor keys and clipboard");
    shell::createEditorWindow(m, *sh);
    done("editor window");
    shell::createEditorMenu(m, *sh);
    done("editor menu");
    if (!createSaveWin(m, d, *sh)) return false;
    done("screen-saving window");
    return true;
}

void runEditorOnce(pc::Machine& m, MorvaData& d) {
    d.shell->runOnce = 1;
    // The hook lasts as long as this named object, that is until the function returns. An unnamed
    // temporary would be gone before popUpEditor starts.
    pc::ScopedVectorHook powerOff = hookPowerOffWhileRunning(m, d);
    shell::popUpEditor(m, *d.shell);
}

void releaseWindows(pc::Machine& m, MorvaData& d) {
    shell::Shell* sh = d.shell;
    if (!sh) return;
    // Takes the pointer by reference so that it can be nulled after the delete, which makes a
    // second call harmless. release() comes first because it needs the machine to restore the
    // screen, and a destructor gets no machine.
    auto gone = [&](auto*& w) {
        if (!w) return;
        w->release(m);
        delete w;
        w = nullptr;
    };
    gone(sh->edwin);
    shell::releaseDirectoryList(m, *sh);
    shell::releaseUtilityWindows(m, *sh);
    // Withdraws the toolkit's registered pointer before the window is deleted, or it would be left
    // dangling.
    if (sh->help) toolkit::setHelpWindow(m, nullptr);
    gone(sh->help);
    if (sh->menu) {
        // The menu windows are members of one menu object. Each is released by hand while it still
        // exists, and the single delete below then destroys them together.
        for (toolkit::MenuWindow* w :
             {&sh->menu->bar, &sh->menu->file, &sh->menu->block, &sh->menu->search, &sh->menu->options, &sh->menu->mark,
              &sh->menu->utils, &sh->menu->tab, &sh->menu->format, &sh->menu->clip})
            w->release(m);
        delete sh->menu;
        sh->menu = nullptr;
    }
    gone(sh->saveWin);
    // This is a second pointer to the window just deleted, so it is cleared along with the
    // shell's.
    d.saveWin = nullptr;
}

}  // namespace startup
