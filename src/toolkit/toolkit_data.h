// The toolkit's program-wide variables. Every program that uses the toolkit embeds one
// ToolkitData at the start of its instance data segment (offset kToolkitDataOffset); the
// toolkit reaches it through the machine's current data segment, so each instance sharing
// the machine has its own screen, mouse and window state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/blocks.h"
#include "pc/image_heap.h"
#include "pc/machine.h"
#include "toolkit/colors.h"

namespace toolkit {

class CommandWindow;
class PagedHelpWindow;

constexpr uint16_t kToolkitDataOffset = 0;
constexpr int kMouseQueueSize = 8;

#pragma pack(push, 1)
// One mouse event as the toolkit's event handler stores it.
struct MouseEventRecord {
    uint16_t mask;     // INT 33h condition bits
    uint8_t buttons;   // buttons held after the event
    uint8_t row, col;  // 1-based cell
    uint16_t tick;     // low word of the BIOS tick count when it arrived
};

struct ToolkitData {
    uint32_t heapBegin;  // linear address of the program's image heap (0: none)
    // Screen, refreshed from the BIOS by refreshScreen().
    uint8_t videoMode;
    uint8_t screenCols;
    uint8_t screenRows;
    uint8_t activePage;
    uint16_t videoSeg;
    uint16_t pageOffset;
    uint8_t colorChoice;  // 0 Auto, 1 Color, 2 Mono
    uint8_t monoDisplay;  // the BIOS reports a monochrome display
    uint8_t screenKnown;  // refreshScreen() ran
    // Console output.
    uint8_t normalAttr;
    uint8_t highAttr;
    uint8_t consoleHigh;  // console writes in the high-intensity attribute
    uint8_t cursorKind;   // CursorShape of the last setCursorShape()
    // Mouse.
    uint8_t mouseDriver;   // a driver answered the reset
    uint8_t mouseEnabled;  // the program lets the toolkit use it
    uint8_t mouseButtons;  // buttons reported by the driver
    uint8_t mouseVisible;  // the toolkit showed the pointer
    uint8_t hideDepth;     // nesting of screen writes that hide the pointer
    uint8_t handlerInstalled;
    uint8_t buttonsDown;         // buttons held as last seen
    uint8_t mouseRow, mouseCol;  // 1-based cell of the last mouse event
    uint16_t pressTick;          // tick of the last press or repeat (auto-repeat timing)
    uint8_t pointerChar;
    uint8_t pointerAttr;
    uint8_t queueHead, queueCount;
    MouseEventRecord queue[kMouseQueueSize];
    uint8_t handlerStub[sizeof(pc::EntryBytes)];  // the event handler's entry: its code bytes
    // Windows.
    CommandWindow* activeWindow;
    uint16_t defaultWindowOptions;
    uint8_t screenTaken;          // the host was told that this program draws full-screen
    PagedHelpWindow* helpWindow;  // the window the help routine shows (nullptr: none)
    uint16_t exitOff, exitSeg;    // the exit routine a fatal error ends the program through (0:0: none)
    uint8_t reserved[11 - sizeof(void*)];
    // The program's settings blocks, as loaded from its own file (see toolkit/settings.h).
    config::BlockImage blocks;
};
#pragma pack(pop)
static_assert(sizeof(MouseEventRecord) == 7);
static_assert(offsetof(ToolkitData, queue) == 34);
static_assert(sizeof(ToolkitData) ==
              34 + 7 * kMouseQueueSize + 9 + sizeof(void*) + 2 + 16 + sizeof(config::BlockImage));

// The current instance's toolkit data.
ToolkitData& toolkitData(pc::Machine& m);
// Far address of a field of the current instance's toolkit data.
pc::Far toolkitFar(pc::Machine& m, size_t fieldOffset);

// Prepares the current instance's toolkit data: heap, screen and default options. The
// data segment must already hold room for a ToolkitData at kToolkitDataOffset.
void initToolkit(pc::Machine& m, pc::ImageHeap& heap);
// The same with the image heap of the current DOS program instance.
void initToolkit(pc::Machine& m);
// The program's default window options (kDefaultWindowOptions until changed).
uint16_t defaultWindowOptions(pc::Machine& m);
void setDefaultWindowOptions(pc::Machine& m, uint16_t options);
// The program's image heap.
pc::ImageHeap& imageHeap(pc::Machine& m);

// Allocates T in the program's image heap; nullptr when memory is short.
template <class T, class... A>
T* make(pc::Machine& m, A&&... args) {
    return new (imageHeap(m)) T(static_cast<A&&>(args)...);
}

}  // namespace toolkit
