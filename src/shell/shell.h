// The editor shell's program-wide state: the shell's own variables and the windows it runs.
// One Shell lives in the program's image heap; the data segment holds a pointer to it right
// after the toolkit's data, so every hook and procedure of the shell finds it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dosapi/dos_calls.h"
#include "editor/edwin_core.h"
#include "pc/image_heap.h"
#include "pc/machine.h"
#include "pc/vector_hook.h"
#include "shell/recent_files.h"
#include "toolkit/command_processor.h"
#include "toolkit/command_window.h"
#include "toolkit/counted_string.h"
#include "toolkit/toolkit_data.h"

namespace editor {
class Edwin;
}
namespace utilities {
class CalcWin;
class CalendarWin;
class QuickRefWin;
}  // namespace utilities
namespace toolkit {
class DirList;
class PagedHelpWindow;
}  // namespace toolkit

namespace shell {

class EditorMenu;

// Where the data segment keeps the Shell pointer.
constexpr size_t kShellSlotOffset = sizeof(toolkit::ToolkitData);

class Shell : public pc::ImageObject {
public:
    // --- the shell's variables ----------------------------------------------------------
    toolkit::CountedString<79> currentName{"NONAME"};  // saved to when leaving
    toolkit::CountedString<69> startupName{"NONAME"};  // loaded at the first pop-up
    toolkit::CountedString<12> shownName{"NONAME"};    // on the status line
    toolkit::CountedString<79> dirMask;                // offered by F5 and File, Open
    uint8_t loaded = 0;
    uint8_t leaveRequested = 0;
    uint8_t mouse = 0;  // the program uses the mouse
    // Run once (/N): the program ends with the pop-up, so the text is not kept for a
    // later one and no way of leaving may drop unsaved changes without the save question.
    uint8_t runOnce = 0;
    // The last power-off answer found nowhere to write the modified text: memory holds its
    // only copy.
    uint8_t unkeptAtPowerOff = 0;
    RecentFiles recent;
    editor::EdShared shared;  // clipboard and the engine-wide values

    // --- windows and their key tables -----------------------------------------------------
    editor::Edwin* edwin = nullptr;
    toolkit::CommandProcessor* editorKeys = nullptr;
    toolkit::CommandProcessor* entryKeys = nullptr;
    toolkit::CommandProcessor* pickKeys = nullptr;
    toolkit::CommandProcessor* menuKeys = nullptr;
    FilePickList* pickList = nullptr;
    EditorMenu* menu = nullptr;
    toolkit::DirList* dirList = nullptr;
    toolkit::PagedHelpWindow* help = nullptr;
    toolkit::CommandWindow* saveWin = nullptr;
    utilities::CalcWin* calc = nullptr;
    utilities::CalendarWin* calendar = nullptr;
    utilities::QuickRefWin* quickRef = nullptr;
    toolkit::CommandProcessor* calcKeys = nullptr;
    toolkit::CommandProcessor* calendarKeys = nullptr;
    toolkit::CommandProcessor* quickRefKeys = nullptr;

    // --- buffers handed to DOS --------------------------------------------------------------
    dosapi::PathZ dosName{};
    dosapi::FindData dosFind{};
    // The recovery file's own: it is written from inside any wait, so it shares no buffer
    // with the code it interrupts; the small buffer serves when the heap has no room.
    dosapi::PathZ recoveryName{};
    dosapi::FindData recoveryFind{};
    uint8_t recoveryBuffer[256] = {};
    // INT 24h while the recovery file is written: nobody is there to answer a disk's question.
    pc::VectorHook recoveryCriticalHook;
    uint8_t recoveryCriticalEntry[sizeof(pc::EntryBytes)] = {};
};

// The current instance's shell (nullptr before one was installed).
Shell* currentShell(pc::Machine& m);
Shell& theShell(pc::Machine& m);  // throws std::logic_error when none is installed
void setCurrentShell(pc::Machine& m, Shell* sh);
// Creates the shell state in the image heap and installs it; nullptr when memory is short.
Shell* createShell(pc::Machine& m);

}  // namespace shell
