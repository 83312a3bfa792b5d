/*
 * Sets up the editor window and connects the editor engine to the shell. createEditorKeys must run
 * first, because the window is given the command processor and the shared clipboard state it
 * prepares. The engine then calls back through small hook functions, which find the shell from the
 * machine and pass the question on to the shell's prompts or redraw the status line. Set-up
 * failures end the program, so later code can use sh.edwin and sh.editorKeys without checking
 * them.
 */
#include "shell/editor_window.h"

#include <algorithm>
#include <span>
#include <string>

#include "config/blocks.h"
#include "config/startup_keys.h"
#include "editor/edwin.h"
#include "shell/bottom_row.h"
#include "shell/prompts.h"
#include "shell/shell.h"
#include "shell/status_line.h"
#include "toolkit/colors.h"
#include "toolkit/console.h"
#include "toolkit/mouse.h"
#include "toolkit/paged_help.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"

namespace shell {

namespace {

constexpr uint16_t kEditorWindowOptions = 0x0507;
constexpr uint16_t kKeyArea = 500;
constexpr size_t kCheckedKeys = 12;  // F1 to Alt+X; the menu keys after them are not checked
constexpr uint8_t kScrollTrack = 0xB0, kScrollSlider = 0xB2;
constexpr uint8_t kMousePointerChar = 4;

// --- the engine's hooks, answered by the shell's prompts ----------------------------------
void postRedraw(pc::Machine& m, editor::EdwinCore&) {
    // A redraw with no current shell is simply skipped; the prompt hooks below fetch theirs
    // through theShell without a test.
    if (Shell* sh = currentShell(m)) drawStatusLine(m, *sh);
}

bool stringInput(pc::Machine& m, editor::EdwinCore&, uint16_t help, std::string_view prompt, uint8_t flags,
                 uint8_t maxLen, editor::Counted<255>& text) {
    // The characters and the length are passed separately, so the prompt edits the engine's own
    // string in place.
    return linePrompt(m, theShell(m), prompt, text.chars, text.len, maxLen, flags, help);
}

bool numberInput(pc::Machine& m, editor::EdwinCore&, uint16_t help, std::string_view prompt, int32_t& value,
                 int32_t lowest, int32_t highest) {
    return numberPrompt(m, theShell(m), prompt, value, lowest, highest, help);
}

bool fileNameInput(pc::Machine& m, editor::EdwinCore&, uint16_t help, std::string_view prompt, bool mustNotExist,
                   bool mustExist, editor::Counted<79>& name) {
    // The prompt works on a toolkit string, so the name is copied over and back. It is copied back
    // only on success; a cancelled prompt leaves the engine's name as it was.
    toolkit::CountedString<79> text(name.view());
    if (!fileNamePrompt(m, theShell(m), prompt, mustNotExist, mustExist, text, help)) return false;
    name = text.view();
    return true;
}

uint8_t yesNoInput(pc::Machine& m, editor::EdwinCore&, uint16_t help, std::string_view prompt, bool defaultYes,
                   bool allowAll) {
    return yesNoPrompt(m, theShell(m), prompt, defaultYes, allowAll, help);
}

// Ends with the text on the console and exit code 1, without the screen clearing that fatalError
// does.
[[noreturn]] void stop(pc::Machine& m, std::string_view consoleText) {
    toolkit::consoleWriteLine(m, consoleText);
    toolkit::exitProgram(m, 1);
}

uint32_t startupOptions(pc::Machine& m) {
    // Word wrap is switched on here whatever the configuration says.
    return config::editorOptions(toolkit::configRecord(m), editor::opt::Initial) | editor::opt::WordWrap |
           kStartupOptionBit;
}

// Holds the configured value within 1 to 72: 0 becomes 1 and 100 becomes 72. The window and the
// shared fixed tab size both take it from here.
uint8_t configuredTabSize(pc::Machine& m) { return uint8_t(std::clamp<int>(toolkit::configRecord(m).TabSize, 1, 72)); }

}  // namespace

void createEditorKeys(pc::Machine& m, Shell& sh) {
    const config::BlockInfo& b = toolkit::block(m, config::BlockId::EditorKeys);
    sh.editorKeys = toolkit::CommandProcessor::create(m, b.data, kKeyArea, config::key_option::FoldControl);
    // fatalError does not return, so the processor is known to exist from here on.
    if (!sh.editorKeys) fatalError(m, "Insufficient memory");
    sh.editorKeys->setHelpProc(&toolkit::helpRoutine);
    sh.shared.clipboard = editor::LineStore(toolkit::imageHeap(m)).newList();
    sh.shared.fixedTabSize = configuredTabSize(m);
}

void createEditorWindow(pc::Machine& m, Shell& sh) {
    sh.currentName = "NONAME";
    sh.startupName = "NONAME";
    sh.loaded = 0;
    const config::ConfigRecord& c = toolkit::configRecord(m);
    int w = toolkit::screenWidth(m), h = toolkit::screenHeight(m);
    // On an 80 by 25 screen this is rows 5 to 23 and columns 2 to 79, which leaves the bottom row
    // to messages and prompts.
    editor::Edwin* ed = editor::Edwin::init(m, toolkit::Rect{5, 2, h - 2, w - 1}, toolkit::colorRecord(m).Editor,
                                            kEditorWindowOptions, startupOptions(m), sh.editorKeys, sh.shared,
                                            configuredTabSize(m), c.DefaultExtension.view());
    if (!ed) {
        toolkit::consoleWriteLine(m, "Unable to Init Editor window");
        fatalError(m, "Insufficient memory");
    }
    sh.edwin = ed;
    ed->setStringHook(&stringInput);
    ed->setNumberHook(&numberInput);
    ed->setFileNameHook(&fileNameInput);
    ed->setYesNoHook(&yesNoInput);
    ed->setErrorProc(&showError);
    // The prefix display belongs to the command processor, while the hooks above belong to the
    // window.
    sh.editorKeys->setPrefixProc(&showPrefix);

    toolkit::enableMouse(m, sh.mouse);
    if (sh.mouse) {
        toolkit::initMouse(m);
        toolkit::setMousePointer(m, kMousePointerChar, toolkit::attrOf(m, toolkit::colorRecord(m).Editor[30]));
        // Events rather than looks at the buttons: a click shorter than the time between two
        // looks would be lost. Going resident takes the handler out; each pop-up puts it in.
        toolkit::installMouseHandler(m);
        sh.editorKeys->setOption(config::key_option::MouseCommands, true);
    }

    std::span<const config::StartupKey> keys(config::startup_keys::kEditor);
    for (size_t i = 0; i < keys.size(); ++i) {
        uint16_t e = sh.editorKeys->addCommand(keys[i].key.value, keys[i].command);
        // Indexes 0 to 11 must succeed. From 12 on a failure is ignored and the loop goes on, so a
        // full key area costs only those later keys.
        if (e && i < kCheckedKeys) stop(m, "Failed to add Editor Command  ");
    }

    // Takes the window's status at this point but tests it last, after the remaining settings are
    // made.
    uint16_t error = ed->takeError();
    ed->setScrollBars(true, true, kScrollTrack, kScrollSlider);
    ed->setPostRedrawHook(&postRedraw);
    ed->setPrinterPort(config::printerPort(c));
    ed->setNewTextEncoding(config::textEncoding(c) == config::TextEncoding::Utf8);
    if (error) fatalError(m, "Error adding ZevEv procedures");
}

void clearModified(editor::Edwin& ed) { ed.clearWindowState(editor::opt::Modified); }

bool takeNameChanged(editor::Edwin& ed) {
    // The flag is read before it is cleared, so each change is reported once and a second call
    // returns false until the name changes again.
    bool changed = ed.testOption(editor::opt::NameChanged);
    ed.clearWindowState(editor::opt::NameChanged);
    return changed;
}

}  // namespace shell
