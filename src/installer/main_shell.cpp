/*
 * Sets up the screen, the shared command processors and the main menu, then loops: the menu
 * returns a chosen key, runItem starts the matching editor, and Quit goes through save. The
 * editors change only the working copies in MorinstData and set its changed flag; save is what
 * carries the copies to the file. The order of setup matters, because the processors depend on the
 * mouse state and the menu on the processors.
 */
#include "installer/main_shell.h"

#include "dosapi/dos_calls.h"
#include "installer/editors.h"
#include "installer/executable.h"
#include "installer/morinst.h"
#include "installer/patch_file.h"
#include "installer/prompt_line.h"
#include "toolkit/colors.h"
#include "toolkit/console.h"
#include "toolkit/keyboard.h"
#include "toolkit/menu.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"

namespace installer {

namespace {

// The key ties an entry together: showItemPrompt finds the prompt by it and runItem picks the
// editor by it. The row is the line inside the menu window, and the gaps at rows 5 and 8 are
// filled by separators.
struct MenuEntry {
    const char* text;
    int row;
    uint16_t key;
    const char* prompt;
};
constexpr MenuEntry kMenu[] = {
    {"Calculator", 1, item::Calculator, "Edit key assignments for calculator"},
    {"Calendar", 2, item::Calendar, "Edit key assignments for calendar"},
    {"Editor", 3, item::Editor, "Edit key assignments for editor"},
    {"Quick reference", 4, item::QuickRef, "Edit key assignments for quick reference chart"},
    {"Colors", 6, item::Colors, "Change colors"},
    {"Options", 7, item::Options, "Edit configuration options"},
    {"Quit", 9, item::Quit, "Save changes and quit"},
};

// Looks the item up by key, not by position, so kMenu may be reordered freely. The menu calls it
// when the current item changes, and runMainShell calls it directly before each run because an
// editor may have left its own text on the prompt line.
void showItemPrompt(pc::Machine& m, toolkit::MenuWindow&, toolkit::MenuItem& it) {
    for (const MenuEntry& e : kMenu)
        if (e.key == it.key) showPrompt(m, e.prompt);
}

// Blanks in light grey on black over the whole screen; from now on the program draws full-screen.
void clearToGrey(pc::Machine& m) {
    toolkit::PointerGuard guard(m);
    toolkit::fillRect(m, pc::Row(1), pc::Col(1), pc::Row(toolkit::screenHeight(m)), pc::Col(toolkit::screenWidth(m)),
                      ' ', 0x07);
}

void setUpScreen(pc::Machine& m, MorinstData& d) {
    toolkit::refreshScreen(m);
    toolkit::ToolkitData& t = toolkit::toolkitData(m);
    // The flag lives in the instance's toolkit data, so the host is told once even if the screen
    // was already taken earlier.
    if (!t.screenTaken) {
        t.screenTaken = 1;
        m.host().screenTaken(m);
    }
    clearToGrey(m);
    // This must come before makeProcessors: makeProcessor reads d.mouse to decide whether its
    // processors accept mouse commands.
    d.mouse = toolkit::initMouse(m);
    toolkit::enableMouse(m, d.mouse);
    if (d.mouse) toolkit::setMousePointer(m, 0x04, toolkit::attrOf(m, ownColorSet()[toolkit::pair::Mouse]));
}

// The processors the windows share: menus, pick lists and entry screens.
bool makeProcessors(pc::Machine& m, MorinstData& d) {
    d.menuKeys = makeProcessor(m, config::BlockId::MenuKeys);
    d.pickKeys = makeProcessor(m, config::BlockId::PickKeys);
    d.entryKeys = makeProcessor(m, config::BlockId::EntryKeys);
    if (!d.menuKeys || !d.pickKeys || !d.entryKeys) return false;
    // In MORINST's entry screens Esc and the right button end the screen as Done.
    d.entryKeys->addCommand(config::keys::EscKey.value, config::cmd::Done);
    d.entryKeys->addCommand(config::KeyWord::extended(config::keys::ClkRight).value, config::cmd::Done);
    return true;
}

toolkit::MenuWindow* buildMenu(pc::Machine& m, MorinstData& d) {
    auto* w = toolkit::make<toolkit::MenuWindow>(m);
    if (!w) return nullptr;
    // Rows 8 to 16 make nine lines, as many as the menu uses: seven items and two separators. A
    // new entry needs a taller rectangle as well as a new row in kMenu.
    if (w->createVertical(m, toolkit::Rect{8, 31, 16, 47}, ownColorSet(),
                          toolkit::wopt::Framed | toolkit::wopt::HideCursor, d.menuKeys) != toolkit::err::None) {
        delete w;
        return nullptr;
    }
    useOwnFrame(*w);
    w->setErrorProc(reportToolkitError);
    for (const MenuEntry& e : kMenu)
        if (!w->addItem(e.text, 0, e.row, e.key)) return nullptr;
    w->addSeparatorRow(5, 0xCD, 0xC6, 0xB5);
    w->addSeparatorRow(8, 0xCD, 0xC6, 0xB5);
    w->setItemChangeProc(showItemPrompt);
    w->setCurrentIndex(0);
    return w;
}

// The key windows all share one editor and differ only in title and table. An unknown key does
// nothing, and the main loop shows the menu again.
void runItem(pc::Machine& m, MorinstData& d, uint16_t key) {
    switch (key) {
    case item::Calculator: editKeyAssignments(m, "Calculator", config::KeyWindow::Calculator); break;
    case item::Calendar: editKeyAssignments(m, "Calendar", config::KeyWindow::Calendar); break;
    case item::Editor: editKeyAssignments(m, "Editor", config::KeyWindow::Editor); break;
    case item::QuickRef: editKeyAssignments(m, "Quick Reference Chart", config::KeyWindow::QuickRef); break;
    case item::Colors:
        // The menu is taken off the screen for the colour editor only; the main loop notices that
        // it is no longer shown and draws it again.
        d.mainMenu->erase(m);
        editColors(m);
        break;
    case item::Options: editOptions(m); break;
    default: break;
    }
}

}  // namespace

// Builds the processor over the table in MORINST's own blocks, not over the working copies, so
// keys edited for MORVA do not change how MORINST itself responds.
toolkit::CommandProcessor* makeProcessor(pc::Machine& m, config::BlockId table) {
    const config::BlockInfo& b = toolkit::block(m, table);
    uint16_t options = config::key_option::FoldControl | (morinstData(m).mouse ? config::key_option::MouseCommands : 0);
    toolkit::CommandProcessor* p = toolkit::CommandProcessor::create(m, b.data, b.area, options);
    if (p) p->setErrorProc(reportToolkitError);
    return p;
}

void useOwnFrame(toolkit::CommandWindow& w) { w.setFrameChars(toolkit::frames::SingleDouble); }

// The result means that the program may end, not that something was written: answering no also
// gives true.
bool save(pc::Machine& m, MorinstData& d) {
    // After a refused save the question is whether to write over the file as it now is.
    if (!askYesNo(m, d.fileReplaced ? kSaveOverQuestion : "Save changes to disk?", !d.fileReplaced)) return true;
    std::string why;
    // d.file is null here when an earlier save closed the file and could not open it again. The
    // block positions are found anew too, since the file may have a different layout now.
    if (!d.file && !reopenExecutable(m, d, why)) {
        showMessage(m, why);
        return false;
    }
    showPrompt(m, "Storing new defaults...");
    bool failed = false;
    for (int i = 0; i < kInstallBlocks; ++i) {
        std::span<uint8_t> copy = workingCopy(d, config::kInstallOrder[i]);
        // Each block is overwritten in place with exactly the size of its working copy, so nothing
        // else in the file moves.
        d.file->writeAt(m, d.position[i], dosapi::farOf(m, copy.data()), uint16_t(copy.size()));
        // A failure is only remembered, so the remaining blocks are still tried and the user sees
        // one message instead of up to six.
        if (d.file->lastError()) failed = true;
    }
    if (failed) showMessage(m, "Error writing to EXE file");
    // Whether another writer got in between is known only from the result of closing, which is why
    // the writes come first. The pointer is cleared at once because the file is finished with
    // either way.
    const uint16_t closed = d.file->close(m);
    d.file = nullptr;
    if (closed == PatchFile::kChangedSinceRead) {
        // Another writer (a second MORINST) saved in between: its file stays, these edits stay
        // on screen, and the file as it now is becomes the one a second save writes over.
        showMessage(m, std::string(kTargetFile) + " changed since it was read: nothing saved");
        // This is set even if the reopening below fails, so the next attempt asks
        // kSaveOverQuestion in both cases.
        d.fileReplaced = 1;
        if (!reopenExecutable(m, d, why)) showMessage(m, why);
        return false;
    }
    // A failed write has already shown this message, so a failing close stays quiet then.
    if (closed && !failed) showMessage(m, "Error writing to EXE file");
    return true;
}

int runMainShell(pc::Machine& m, MorinstData& d) {
    toolkit::CursorShape shape = toolkit::cursorShape(m);
    setUpScreen(m, d);
    // The processors come first because buildMenu hands d.menuKeys to the window.
    if (!makeProcessors(m, d) || !(d.mainMenu = buildMenu(m, d))) {
        toolkit::consoleWriteLine(m, kNoMemory);
        return 1;
    }
    toolkit::MenuWindow& menu = *d.mainMenu;
    for (bool done = false; !done;) {
        drawTitle(m, d.exeName.view());
        if (!menu.shown()) menu.draw(m);
        if (toolkit::MenuItem* it = menu.currentItem()) showItemPrompt(m, menu, *it);
        toolkit::MenuResult r = menu.run(m);
        if (r.command == config::cmd::Done || r.command == config::cmd::Error) break;
        if (r.command != config::cmd::Select || !r.chosen) continue;
        if (r.key == item::Quit) {
            // With no change made, the program ends without a question. Otherwise a false result
            // from save keeps the loop running with the edits still in the working copies.
            done = !d.changed || save(m, d);
        } else {
            runItem(m, d, r.key);
        }
    }
    toolkit::hideMouse(m);
    menu.erase(m);
    clearToGrey(m);
    toolkit::setCursor(m, pc::Row(1), pc::Col(1));
    toolkit::setCursorShape(m, shape);
    return 0;
}

}  // namespace installer
