// The mouse through INT 33h: presence, pointer, events, driver state, and the toolkit's own
// event handler (an entry inside the program's toolkit data, run with its data segment).
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "pc/types.h"

namespace toolkit {

// Resets the driver and records whether one answered; the toolkit uses the mouse only
// after this found a driver and the program enabled it.
bool initMouse(pc::Machine& m);
bool mouseDriverPresent(pc::Machine& m);
void enableMouse(pc::Machine& m, bool on);  // the program's "use the mouse" choice
bool mouseInUse(pc::Machine& m);            // driver present and enabled

void showMouse(pc::Machine& m);
void hideMouse(pc::Machine& m);
bool mouseShown(pc::Machine& m);
// The text pointer: a fixed character in a fixed attribute.
void setMousePointer(pc::Machine& m, uint8_t ch, uint8_t attr);
void moveMouse(pc::Machine& m, pc::Row r, pc::Col c);
// Position (1-based cell) and buttons held, from the driver.
struct MouseState {
    pc::Row row;
    pc::Col col;
    uint8_t buttons = 0;
};
MouseState mouseState(pc::Machine& m);
// Cell of the last button event the toolkit delivered as a key.
pc::Row lastMouseRow(pc::Machine& m);
pc::Col lastMouseCol(pc::Machine& m);

// Driver state (0 bytes when the driver cannot save it).
uint16_t mouseStateSize(pc::Machine& m);
void saveMouseState(pc::Machine& m, pc::Far buffer, uint16_t size);
void restoreMouseState(pc::Machine& m, pc::Far buffer, uint16_t size);

void installMouseHandler(pc::Machine& m);
void removeMouseHandler(pc::Machine& m);
bool mouseHandlerInstalled(pc::Machine& m);

// What waitKeyOrMouse delivered.
enum class InputKind : uint8_t { Key, Click, Drag, Repeat };
struct Input {
    InputKind kind = InputKind::Key;
    uint16_t key = 0;  // key word; for mouse input the pseudo key of the buttons held
};
// Waits for a key or (with the mouse in use) a button press. A press gives Click; while
// the buttons stay down, moving to another cell gives Drag and waiting two ticks Repeat.
Input waitKeyOrMouse(pc::Machine& m, bool mouse);
// The same, but returns false without input as soon as the BIOS shift-state bits in
// `shiftMask` differ from what they were when the wait began (Scroll Lock, for example).
bool waitKeyOrMouseUnlessShift(pc::Machine& m, bool mouse, uint8_t shiftMask, Input& in);
// A key or a mouse button as one key word (drags and repeats are not reported).
uint16_t readKeyOrMouse(pc::Machine& m);
// A key or mouse event is waiting.
bool inputWaiting(pc::Machine& m, bool mouse);

}  // namespace toolkit
