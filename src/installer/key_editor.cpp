// The key-assignment editor: a selector with a row per command of a window's list and three
// cells per row, each cell one key sequence of that command, edited in the key-field window.
#include <string>

#include "config/command_names.h"
#include "config/key_names.h"
#include "installer/editors.h"
#include "installer/key_field.h"
#include "installer/key_set.h"
#include "installer/main_shell.h"
#include "installer/morinst_data.h"
#include "installer/prompt_line.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/selector.h"

namespace installer {

class KeyEditor : public pc::ImageObject {
public:
    KeySet* keys = nullptr;
    KeyFieldWindow* field = nullptr;
    toolkit::Selector* list = nullptr;
    toolkit::CommandProcessor* listKeys = nullptr;
    config::KeyWindow window = config::KeyWindow::Editor;

    // Erases the windows and gives everything back to the heap.
    static void destroy(pc::Machine& m, KeyEditor* e) {
        // The windows go first, before the records and the key processor they work with. A null
        // entry is a window that was not made before setup failed.
        for (toolkit::CommandWindow* w :
             {static_cast<toolkit::CommandWindow*>(e->list), static_cast<toolkit::CommandWindow*>(e->field)}) {
            if (!w) continue;
            w->erase(m);
            delete w;
        }
        delete e->keys;
        delete e->listKeys;
        delete e;
    }
};

namespace {

constexpr int kCellWidth = 14;
constexpr int kCellColumns[kKeyColumns] = {30, 45, 60};
constexpr char kListPrompt[] = "Press <Enter> to select, <^R> to restore, <Esc> to exit";
constexpr char kFieldPrompt[] = "<^C> Clear  <^R> Restore  <ScrollLock> Mode  <Enter> Accept  <Esc> Cancel";
constexpr uint16_t kCtrlR = 0x1312;

// Packs command and column into one number, which recordOf takes apart again. Columns run from 1
// to 3 and so stay below the factor 4: command 10, column 3 gives 43, and 43 / 4 = 10, 43 % 4 = 3.
uint16_t tagOf(int command, int column) { return uint16_t(command * 4 + column); }
KeyRecord& recordOf(KeyEditor& e, uint16_t tag) { return e.keys->keys().at(tag / 4, tag % 4); }

// Returns true just when it has replaced `colours`. The conflict mark is tested first, so a record
// that is both modified and conflicting shows the conflict colours.
bool drawKeyCell(pc::Machine& m, toolkit::Selector& s, int index, toolkit::CellText& text, toolkit::AttrPair& colours) {
    KeyEditor& e = *morinstData(m).keyEditor;
    const KeyRecord& r = recordOf(e, s.cell(index).tag);
    text = config::displayForm(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(r.keys.chars), r.keys.len),
                               kCellWidth)
               .view();
    if (r.conflict) colours = ownColorSet()[5];
    else if (r.modified) colours = toolkit::AttrPair{0x1E, 0x07};
    else return false;
    return true;
}

// Returns false at the first step that fails and frees nothing itself: whatever was made is
// already stored in `e`, where destroy finds it.
bool buildList(pc::Machine& m, KeyEditor& e, std::string_view title) {
    std::span<const config::Command> rows = config::commandList(e.window);
    e.listKeys = makeProcessor(m, config::BlockId::PickKeys);
    e.list = e.listKeys ? toolkit::make<toolkit::Selector>(m) : nullptr;
    if (!e.list) return false;
    int bottom = toolkit::screenHeight(m) - 4;
    // Three cells per row is an upper bound, since separator rows add none. On a 25-line screen
    // `bottom` is 21.
    if (e.list->create(m, toolkit::Rect{4, 4, bottom, 76}, ownColorSet(),
                       toolkit::wopt::Framed | toolkit::wopt::Clear | toolkit::wopt::HideCursor, e.listKeys,
                       int(rows.size()), int(rows.size()) * kKeyColumns) != 0)
        return false;
    useOwnFrame(*e.list);
    e.list->setErrorProc(reportToolkitError);
    e.list->setHeader(toolkit::hpos::TopCentre, " " + std::string(title) + " ");
    e.list->setScrollBars(true, false);
    e.list->setCellProc(drawKeyCell);
    for (size_t i = 0; i < rows.size(); ++i) {
        int row = int(i) + 1;
        config::Command c = rows[i];
        // A zero in the command list stands for a separator line. It still uses up its row number,
        // so rows and list positions stay in step.
        if (c == 0) {
            if (!e.list->addSeparatorLine(m, row, 0xC4)) return false;
            continue;
        }
        if (!e.list->addText(m, row, 2, config::commandName(c, e.window))) return false;
        for (int col = 1; col <= kKeyColumns; ++col)
            if (e.list->addCell(row, kCellColumns[col - 1], kCellWidth, tagOf(c, col)) < 0) return false;
    }
    return true;
}

// The first cell, in row and column order, whose record is marked as conflicting.
int firstConflict(KeyEditor& e) {
    for (int i = 0; i < e.list->cellCount(); ++i)
        if (recordOf(e, e.list->cell(i).tag).conflict) return i;
    return -1;
}

// Esc or Done: true when the keys pass the checks and are packed into the table.
bool tryToLeave(pc::Machine& m, KeyEditor& e) {
    // Conflicts are looked for only when a record is marked modified, so a table that arrived with
    // conflicting keys can be left as it was. Packing runs either way.
    if (anyModified(e.keys->keys())) {
        showPrompt(m, "Checking for conflicts...");
        if (checkConflicts(e.keys->keys())) {
            e.list->setCurrent(m, firstConflict(e));
            e.list->drawContents(m);
            showMessage(m, "Conflicts found");
            showPrompt(m, kListPrompt);
            return false;
        }
    }
    // A table without enough room does not alter the records, so the user can clear some keys and
    // try to leave again.
    if (!e.keys->pack()) {
        e.list->drawContents(m);
        showMessage(m, "Keys won't fit in installation area");
        showPrompt(m, kListPrompt);
        return false;
    }
    return true;
}

// The loop ends when tryToLeave succeeds or the list reports Error. Quit and Done are treated
// alike, so Esc does not discard edits; RestoreAll does.
void run(pc::Machine& m, KeyEditor& e) {
    e.listKeys->addCommand(kCtrlR, config::cmd::morinst::RestoreAll);
    // Taken before the first edit, while all marks are still zero. restoreCopy brings back the
    // marks along with the keys, so leaving straight after it skips the conflict check.
    e.keys->saveCopy();
    showPrompt(m, kListPrompt);
    for (;;) {
        uint8_t c = e.list->process(m);
        if (c == config::cmd::Select) {
            showPrompt(m, kFieldPrompt);
            e.field->edit(m, recordOf(e, e.list->cell(e.list->current()).tag));
            e.field->erase(m);
            // The edit can change just this one record and its marks, so one cell is redrawn;
            // RestoreAll may change them all and redraws the whole list.
            e.list->drawCell(m, e.list->current());
            showPrompt(m, kListPrompt);
        } else if (c == config::cmd::morinst::RestoreAll) {
            e.keys->restoreCopy();
            e.list->drawContents(m);
        } else if (c == config::cmd::Quit || c == config::cmd::Done) {
            if (tryToLeave(m, e)) break;
        } else if (c == config::cmd::Error) {
            break;
        }
    }
    // Counterpart of the addCommand at the top: Ctrl-R gets command 0 in place of RestoreAll once
    // the loop is over.
    e.listKeys->addCommand(kCtrlR, 0);
    if (anyModified(e.keys->keys())) morinstData(m).changed = 1;
}

}  // namespace

void editKeyAssignments(pc::Machine& m, std::string_view title, config::KeyWindow window) {
    MorinstData& d = morinstData(m);
    KeyEditor* e = toolkit::make<KeyEditor>(m);
    if (!e) return showMessage(m, kNoMemory);
    e->window = window;
    const config::BlockInfo& b = config::block(config::keyBlock(window));
    // The chain stops at the first failure, and all failures end in the same message. buildList
    // comes last and relies on e->window being set already.
    bool ok = (e->field = KeyFieldWindow::create(m)) != nullptr &&
              (e->keys = KeySet::create(toolkit::imageHeap(m), workingCopy(d, b.id), b.area)) != nullptr &&
              buildList(m, *e, title);
    if (ok) {
        // Must be set before run, because drawKeyCell dereferences it when the list is drawn.
        d.keyEditor = e;
        run(m, *e);
    } else {
        showMessage(m, kNoMemory);
    }
    // Cleared before the object is destroyed, so the shared pointer does not outlive it.
    d.keyEditor = nullptr;
    KeyEditor::destroy(m, e);
}

}  // namespace installer
