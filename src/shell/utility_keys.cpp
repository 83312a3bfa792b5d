/*
 * Carries out the commands that leave the text for help, a file list or a utility window, with the
 * mouse pointer hidden meanwhile. The two ways of opening a file both pass mayLeaveText before
 * loadOrDie replaces the text, but one asks before the file is chosen and the other after. They
 * share the Shell's directory mask, current name and recent-files list.
 */
#include "shell/utility_keys.h"

#include <string>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/bottom_row.h"
#include "shell/directory_flow.h"
#include "shell/editor_window.h"
#include "shell/prompts.h"
#include "shell/shell.h"
#include "shell/utility_windows.h"
#include "toolkit/dir_list.h"
#include "toolkit/line_entry.h"
#include "toolkit/mouse.h"
#include "toolkit/paged_help.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/string_utils.h"

namespace shell {

namespace {

// With the 12 characters of the "Directory:  " prompt this makes 79, the length of the status
// line.
constexpr int kMaskField = 67;

// Hides the pointer for a utility and puts it back as it was.
class PointerOff {
public:
    // The initialiser list reads the pointer's state before the body hides it. A pointer that was
    // already hidden therefore stays hidden afterwards.
    explicit PointerOff(pc::Machine& m) : m_(m), wasShown_(toolkit::mouseShown(m)) { toolkit::hideMouse(m); }
    ~PointerOff() {
        if (wasShown_) toolkit::showMouse(m_);
    }
    PointerOff(const PointerOff&) = delete;
    PointerOff& operator=(const PointerOff&) = delete;

private:
    pc::Machine& m_;
    bool wasShown_;
};

// Loads `name` as the current file `current`. A load that fails leaves the current file
// name as it was, so that leaving never saves over a file that could not be read.
void loadOrDie(pc::Machine& m, Shell& sh, std::string_view name, std::string_view current) {
    // A full copy, since the next line overwrites the name it may have to restore.
    toolkit::CountedString<79> before = sh.currentName;
    sh.currentName = current;
    if (sh.edwin->load(m, name, false)) return;
    if (sh.edwin->pendingError()) fatalError(m, "Error reading " + std::string(name));
    sh.currentName = before;
}

}  // namespace

void showHelp(pc::Machine& m, Shell& sh, uint16_t topic) {
    if (sh.help) sh.help->run(m, topic);
}

// These are the same seven commands that runUtilityCommand handles. One added only here would be
// accepted and then dropped by the default case there.
bool isUtilityCommand(uint8_t c) {
    switch (c) {
    case config::cmd::popup::QuickRef:
    case config::cmd::popup::Help:
    case config::cmd::popup::OpenFile:
    case config::cmd::popup::Calculator:
    case config::cmd::popup::Calendar:
    case config::cmd::popup::PickList:
    case config::cmd::popup::HelpKey: return true;
    default: return false;
    }
}

SaveAnswer offerToSave(pc::Machine& m, Shell& sh) {
    editor::Edwin& ed = *sh.edwin;
    // Unmodified text gives the same answer as a "No", so callers need not tell the two apart.
    if (!ed.testOption(editor::opt::Modified)) return SaveAnswer::NotSaved;
    switch (yesNoPrompt(m, sh, "File modified. Save it?", true, false)) {
    case answer::Yes:
        if (!ed.save(m, sh.currentName.view())) return SaveAnswer::Failed;
        // The flag is cleared only after save has succeeded; after a failure the text still counts
        // as modified and the question comes again next time.
        clearModified(ed);
        return SaveAnswer::Saved;
    case answer::No: return SaveAnswer::NotSaved;
    default: return SaveAnswer::Cancelled;
    }
}

bool mayLeaveText(pc::Machine& m, Shell& sh) {
    SaveAnswer a = offerToSave(m, sh);
    return a == SaveAnswer::Saved || a == SaveAnswer::NotSaved;
}

bool directoryPrompt(pc::Machine& m, Shell& sh) {
    clearBottomRow(m);
    if (sh.dirList) {
        sh.dirList->colors()[6] = toolkit::colorRecord(m).StatusLine;
        sh.dirList->colors()[9] = toolkit::colorRecord(m).StatusLine;
    }
    uint8_t c = toolkit::readLine(m, toolkit::screenHeight(m), 1, "Directory:  ", sh.dirMask, kMaskField, kMaskField,
                                  toolkit::colorRecord(m).Editor, sh.entryKeys,
                                  uint16_t(toolkit::eopt::StartAtEnd | toolkit::eopt::Upper | toolkit::eopt::Trim));
    clearBottomRow(m);
    // A read that ends in Error counts as a refusal just like Esc, so the caller goes no further
    // with the mask.
    return c != config::cmd::Quit && c != config::cmd::Error;
}

void openThroughDirectoryPrompt(pc::Machine& m, Shell& sh) {
    if (!mayLeaveText(m, sh) || !directoryPrompt(m, sh)) return;
    // startupName takes the mask here, before a file is chosen, and keeps it if the list is left
    // without a choice. A choice then replaces it with the full path.
    sh.startupName = sh.dirMask.view();
    toolkit::CountedString<79> path;
    if (!chooseFile(m, sh, sh.startupName.view(), path)) return;
    sh.startupName = path.view();
    sh.recent.push(path.view());
    loadOrDie(m, sh, path.view(), path.view());
}

void openFromMenu(pc::Machine& m, Shell& sh) {
    toolkit::CountedString<79> path;
    // The file is chosen first, so leaving the list without a choice never raises the save
    // question. startupName is not touched on this route.
    if (!chooseFile(m, sh, sh.dirMask.view(), path) || !mayLeaveText(m, sh)) return;
    std::string_view bare = toolkit::str::fileNamePart(path.view());
    sh.recent.push(bare);
    loadOrDie(m, sh, path.view(), bare);
}

void runUtilityCommand(pc::Machine& m, Shell& sh, uint8_t command) {
    PointerOff off(m);
    switch (command) {
    case config::cmd::popup::Help: showHelp(m, sh, 0); break;
    case config::cmd::popup::HelpKey:
        showHelp(m, sh, 0);
        // The only difference from the Help command: the editor window's last command is reset to
        // 0. The qualified name selects CommandWindow's own function, whatever Edwin may declare
        // under that name.
        sh.edwin->toolkit::CommandWindow::setLastCommand(0);
        break;
    case config::cmd::popup::OpenFile: openThroughDirectoryPrompt(m, sh); break;
    case config::cmd::popup::PickList: runFilePickList(m, sh); break;
    case config::cmd::popup::Calculator: runCalculator(m, sh); break;
    case config::cmd::popup::Calendar: runCalendar(m, sh); break;
    case config::cmd::popup::QuickRef: runQuickRef(m, sh); break;
    default: break;
    }
}

}  // namespace shell
