/*
 * Keeps one directory list in the shell and runs it as a dialogue whenever a file is to be chosen.
 * The list is built once and stored in sh.dirList only when it is complete, so the other functions
 * treat null as "no list". Each choice sets the mask, loops on the commands the list hands back
 * and erases the list again.
 */
#include "shell/directory_flow.h"

#include <string>

#include "config/blocks.h"
#include "shell/prompts.h"
#include "shell/shell.h"
#include "toolkit/colors.h"
#include "toolkit/dir_list.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/toolkit_data.h"

namespace shell {

namespace {
constexpr uint16_t kDirOptions =
    toolkit::dlopt::CursorOnFile | toolkit::dlopt::Drives | toolkit::dlopt::AllDirs | toolkit::dlopt::FullMask;
constexpr uint8_t kMousePointerChar = 4;
}  // namespace

uint16_t createDirectoryList(pc::Machine& m, Shell& sh) {
    auto* w = toolkit::make<toolkit::DirList>(m);
    if (!w) return toolkit::err::NoMemory;
    // The frame over columns 10-70 and rows 5-22; all free memory (at most 65521) for entries.
    uint16_t options = uint16_t(toolkit::toolkitData(m).defaultWindowOptions | toolkit::wopt::Framed);
    uint16_t e = w->create(m, toolkit::Rect{6, 11, 21, 69}, toolkit::colorRecord(m).Directory, options, sh.pickKeys, 0,
                           0, kDirOptions);
    // A failed list is released and deleted here because sh.dirList does not own it yet.
    if (e) {
        w->release(m);
        delete w;
        return e;
    }
    // On a 25-row screen the limit is row 22, which is also the frame's bottom row.
    w->setLimits(toolkit::Rect{1, 1, toolkit::screenHeight(m) - 3, toolkit::screenWidth(m)});
    w->setHeader(toolkit::hpos::BottomCentre, " <ENTER> to Retrieve, <Esc> to Quit ");
    w->setShadow(true);
    w->setErrorProc(&showError);
    sh.dirList = w;
    return 0;
}

void releaseDirectoryList(pc::Machine& m, Shell& sh) {
    if (!sh.dirList) return;
    sh.dirList->release(m);
    delete sh.dirList;
    // Null makes a second release do nothing and lets chooseFile return false.
    sh.dirList = nullptr;
}

bool chooseFile(pc::Machine& m, Shell& sh, std::string_view mask, toolkit::CountedString<79>& path) {
    toolkit::DirList* list = sh.dirList;
    if (!list) return false;
    if (sh.mouse) {
        toolkit::setMousePointer(m, kMousePointerChar, toolkit::attrOf(m, toolkit::colorRecord(m).Directory[30]));
        if (list->processor()) list->processor()->setOption(config::key_option::MouseCommands, true);
    }
    list->setMask(m, mask, dosapi::attr::All);
    bool chosen = false;
    // Commands other than Select, Error and Quit go round again. Only Select writes path, so the
    // caller's value survives a false result.
    for (;;) {
        uint8_t c = list->process(m);
        if (c == config::cmd::Select) {
            path = list->path();
            chosen = true;
            break;
        }
        // An error ends the dialogue with false, as Esc does; only the number on the bottom row
        // tells them apart.
        if (c == config::cmd::Error) {
            std::string text = "Error " + std::to_string(list->lastError());
            toolkit::writeString(m, pc::Row(toolkit::screenHeight(m)), pc::Col(1), text,
                                 toolkit::attrOf(m, toolkit::colorRecord(m).Editor[6]));
            break;
        }
        if (c == config::cmd::Quit) break;
    }
    list->erase(m);
    return chosen;
}

}  // namespace shell
