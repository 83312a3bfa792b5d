/*
 * Keeps the recent file names and lets the user load one of them from a framed list. FilePickList
 * holds no names of its own: it reads the shell's RecentFiles through a pointer, so that list must
 * outlive it. createFilePickList has to run before runFilePickList, which uses sh.pickList
 * unchecked.
 */
#include "shell/recent_files.h"

#include <string>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/bottom_row.h"
#include "shell/shell.h"
#include "shell/utility_keys.h"
#include "toolkit/console.h"
#include "toolkit/mouse.h"
#include "toolkit/paged_help.h"
#include "toolkit/program_exit.h"
#include "toolkit/settings.h"
#include "toolkit/string_utils.h"

namespace shell {

void RecentFiles::push(std::string_view name) {
    // Runs from the end so that each name is copied before its slot is overwritten. `name` must
    // not be a view into this list, because the shift would change its text before it is stored.
    for (int i = kCount - 1; i > 0; --i) names[i] = names[i - 1];
    names[0] = name;
}

uint16_t FilePickList::create(pc::Machine& m, RecentFiles& list, toolkit::CommandProcessor* keys) {
    list_ = &list;
    // Rows 6 to 10 give one row to each of the kCount entries, and columns 4 to 15 hold kItemWidth
    // characters.
    constexpr toolkit::Rect kText{6, 4, 10, 4 + kItemWidth - 1};
    uint16_t e =
        PickList::create(m, kText, toolkit::colorRecord(m).Editor,
                         uint16_t(toolkit::wopt::Framed | toolkit::wopt::Clear), keys, RecentFiles::kCount, kItemWidth);
    if (e) return e;
    setHeader(toolkit::hpos::TopCentre, " FILES ");
    return 0;
}

bool FilePickList::itemText(pc::Machine&, int index, toolkit::ItemText& text) {
    std::string_view entry = list_->entry(index);
    text = toolkit::str::fileNamePart(entry);
    return index > 1 && entry.empty();
}

void createFilePickList(pc::Machine& m, Shell& sh) {
    const config::BlockInfo& b = toolkit::block(m, config::BlockId::PickKeys);
    uint16_t options = sh.mouse ? config::key_option::MouseCommands : 0;
    sh.pickKeys = toolkit::CommandProcessor::create(m, b.data, b.area, options);
    if (sh.pickKeys) sh.pickKeys->setHelpProc(&toolkit::helpRoutine);
    sh.pickList = sh.pickKeys ? toolkit::make<FilePickList>(m) : nullptr;
    // A failure to create the keys leaves the list null too, so this one test covers each step.
    if (!sh.pickList || sh.pickList->create(m, sh.recent, sh.pickKeys) != 0) {
        toolkit::consoleWriteLine(m, "Failed to Init File Pick List");
        toolkit::exitProgram(m, 1);
    }
}

void runFilePickList(pc::Machine& m, Shell& sh) {
    FilePickList& list = *sh.pickList;
    list.setCurrent(1);
    uint8_t c = list.process(m);
    int chosen = list.chosen();
    list.erase(m);
    if (c != config::cmd::Select || chosen < 1) return;
    // Copied because entry() is only a view of a slot, whose text changes with the next push.
    std::string name(sh.recent.entry(chosen));
    if (name.empty()) return;  // an empty first entry would name the standard input
    if (!mayLeaveText(m, sh)) return;
    if (!sh.edwin->load(m, name, false) && sh.edwin->pendingError())
        fatalError(m, "Error reading " + std::string(toolkit::str::fileNamePart(name)));
}

}  // namespace shell
