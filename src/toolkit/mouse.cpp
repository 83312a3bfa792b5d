/*
 * Turns the INT 33h mouse driver into click, drag and repeat input and merges it with the
 * keyboard. While the toolkit's handler is installed, the driver calls onMouseEvent, which queues
 * events in ToolkitData, and pollMouse drains that queue; otherwise pollMouse samples the driver
 * itself. Both ways compare against the buttons and cell remembered in ToolkitData, so each poll
 * changes what the next one reports. The driver is called for the pointer only once initMouse has
 * found it and the mouse is enabled.
 */
#include "toolkit/mouse.h"

#include <cstddef>

#include "pc/bios/bios_data.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
// Bits of the driver's event mask: bit 0 is movement, then press and release alternate for the
// left, right and middle button.
constexpr uint16_t kPressBits = 0x02 | 0x08 | 0x20;
constexpr uint16_t kReleaseBits = 0x04 | 0x10 | 0x40;
constexpr uint16_t kRepeatTicks = 2;

// Calling INT 33h through an empty vector would jump to address 0:0, so this is tested before the
// first call.
bool driverVector(pc::Machine& m) { return !m.vector(0x33).isNull(); }

pc::Regs mouseCall(pc::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.a = ax;
    r.b = bx;
    r.c = cx;
    r.d = dx;
    m.interrupt(0x33, r);
    return r;
}

// The driver counts in virtual pixels, 640 across in text modes, so a cell is 16 wide at 40
// columns and 8 at 80. At 80 columns x = 316 gives 316 / 8 + 1 = column 40.
int cellWidth(pc::Machine& m) { return screenWidth(m) <= 40 ? 16 : 8; }
uint16_t ticksNow(pc::Machine& m) { return uint16_t(pc::bda(m).ticks); }

pc::Far handlerAddress(pc::Machine& m) { return toolkitFar(m, offsetof(ToolkitData, handlerStub)); }

// The event handler: runs with the program's data segment and queues the event.
void onMouseEvent(pc::Machine& m, pc::Regs& r) {
    ToolkitData& d = toolkitData(m);
    MouseEventRecord e{};
    e.mask = r.ax();
    e.buttons = uint8_t(r.bx() & 7);
    e.col = uint8_t(r.cx() / cellWidth(m) + 1);
    e.row = uint8_t(r.dx() / 8 + 1);
    e.tick = ticksNow(m);
    if (d.queueCount == kMouseQueueSize) {
        // Keep presses: drop the oldest event when the queue is full.
        d.queueHead = uint8_t((d.queueHead + 1) % kMouseQueueSize);
        // Head and count move together, so the slot just freed becomes the tail written below.
        --d.queueCount;
    }
    d.queue[(d.queueHead + d.queueCount) % kMouseQueueSize] = e;
    ++d.queueCount;
}

bool popEvent(ToolkitData& d, MouseEventRecord& e) {
    if (!d.queueCount) return false;
    e = d.queue[d.queueHead];
    d.queueHead = uint8_t((d.queueHead + 1) % kMouseQueueSize);
    --d.queueCount;
    return true;
}

// Looks for mouse input without waiting.
bool pollMouse(pc::Machine& m, Input& out) {
    ToolkitData& d = toolkitData(m);
    if (d.handlerInstalled) {
        MouseEventRecord e;
        while (popEvent(d, e)) {
            // Taken before the remembered cell is overwritten; the drag test below depends on the
            // old position.
            bool moved = e.row != d.mouseRow || e.col != d.mouseCol;
            uint8_t before = d.buttonsDown;
            d.buttonsDown = e.buttons;
            // Returning here leaves later events queued for the next call, so a press is not
            // merged with what followed it.
            if ((e.mask & kPressBits) && e.buttons) {
                d.mouseRow = e.row, d.mouseCol = e.col, d.pressTick = e.tick;
                out = Input{InputKind::Click, key::forButtons(e.buttons)};
                return true;
            }
            // A drag needs a button held both before and after the event, and a new cell; movement
            // within one cell yields nothing.
            if (!(e.mask & kReleaseBits) && before && e.buttons && moved) {
                d.mouseRow = e.row, d.mouseCol = e.col;
                out = Input{InputKind::Drag, key::forButtons(e.buttons)};
                return true;
            }
            // Releases and plain movement produce no input but still update the cell, and the loop
            // goes on to the next event.
            d.mouseRow = e.row, d.mouseCol = e.col;
        }
    } else {
        MouseState s = mouseState(m);
        uint8_t before = d.buttonsDown;
        bool moved = s.row.value != d.mouseRow || s.col.value != d.mouseCol;
        d.buttonsDown = s.buttons;
        // Only newly pressed buttons count, but the key covers all held ones: with 1 held before
        // and 3 now, 3 & ~1 = 2 gives a click with the key for 3.
        if (s.buttons & ~before) {
            d.mouseRow = uint8_t(s.row.value), d.mouseCol = uint8_t(s.col.value), d.pressTick = ticksNow(m);
            out = Input{InputKind::Click, key::forButtons(s.buttons)};
            return true;
        }
        if (before && s.buttons && moved) {
            d.mouseRow = uint8_t(s.row.value), d.mouseCol = uint8_t(s.col.value);
            out = Input{InputKind::Drag, key::forButtons(s.buttons)};
            return true;
        }
    }
    // The 16-bit difference survives counter wrap: pressed at FFFFh and now 0001h gives 2, which
    // is due. Restarting pressTick spaces the following repeats equally.
    if (d.buttonsDown && uint16_t(ticksNow(m) - d.pressTick) >= kRepeatTicks) {
        d.pressTick = ticksNow(m);
        out = Input{InputKind::Repeat, key::forButtons(d.buttonsDown)};
        return true;
    }
    return false;
}
}  // namespace

bool initMouse(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    d.mouseDriver = 0;
    d.mouseVisible = 0;
    d.buttonsDown = 0;
    if (driverVector(m)) {
        pc::Regs r = mouseCall(m, 0x0000);
        if (r.ax() == 0xFFFF) {
            d.mouseDriver = 1;
            // Some drivers answer FFFFh for two buttons; cut to a byte, that would be stored as
            // 255.
            d.mouseButtons = uint8_t(r.bx() == 0xFFFF ? 2 : r.bx());
            d.mouseEnabled = 1;
        }
    }
    return d.mouseDriver;
}

bool mouseDriverPresent(pc::Machine& m) { return toolkitData(m).mouseDriver; }

// Switching off also clears the visible flag, so switching on again does not bring the pointer
// back; showMouse has to be called.
void enableMouse(pc::Machine& m, bool on) {
    if (!on) hideMouse(m);
    toolkitData(m).mouseEnabled = on;
}

bool mouseInUse(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    return d.mouseDriver && d.mouseEnabled;
}

// The driver counts hide calls, so the visible flag lets only real changes through and keeps that
// count balanced.
void showMouse(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    if (!mouseInUse(m) || d.mouseVisible) return;
    d.mouseVisible = 1;
    // Under a PointerGuard only the flag changes; the outermost guard shows the pointer when it
    // ends.
    if (!d.hideDepth) mouseCall(m, 0x0001);
}

void hideMouse(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    if (!d.mouseVisible) return;
    d.mouseVisible = 0;
    if (!d.hideDepth) mouseCall(m, 0x0002);
}

bool mouseShown(pc::Machine& m) { return toolkitData(m).mouseVisible; }

void setMousePointer(pc::Machine& m, uint8_t ch, uint8_t attr) {
    ToolkitData& d = toolkitData(m);
    d.pointerChar = ch;
    d.pointerAttr = attr;
    // The screen mask 0 wipes the cell under the pointer and the second mask supplies its content:
    // attribute 70h with character DBh gives 70DBh.
    if (mouseInUse(m)) mouseCall(m, 0x000A, 0, 0x0000, uint16_t((attr << 8) | ch));
}

void moveMouse(pc::Machine& m, pc::Row r, pc::Col c) {
    if (!mouseInUse(m)) return;
    // The reverse of the cell calculation: column 10 at 80 columns goes to x = 72, the left edge
    // of its cell.
    mouseCall(m, 0x0004, 0, uint16_t((c.value - 1) * cellWidth(m)), uint16_t((r.value - 1) * 8));
}

MouseState mouseState(pc::Machine& m) {
    MouseState s;
    if (!mouseInUse(m)) return s;
    pc::Regs r = mouseCall(m, 0x0003);
    s.buttons = uint8_t(r.bx() & 7);
    s.col = pc::Col(r.cx() / cellWidth(m) + 1);
    s.row = pc::Row(r.dx() / 8 + 1);
    return s;
}

pc::Row lastMouseRow(pc::Machine& m) { return pc::Row(toolkitData(m).mouseRow); }
pc::Col lastMouseCol(pc::Machine& m) { return pc::Col(toolkitData(m).mouseCol); }

uint16_t mouseStateSize(pc::Machine& m) {
    if (!mouseDriverPresent(m)) return 0;
    return mouseCall(m, 0x0015).bx();
}

namespace {
// Functions 0016h (save) and 0017h (restore): the state buffer at ES:DX, its size in BX.
void mouseStateTransfer(pc::Machine& m, uint16_t function, pc::Far buffer, uint16_t size) {
    // A size of 0, as mouseStateSize returns without a driver, makes save and restore do nothing.
    if (!mouseDriverPresent(m) || !size) return;
    pc::Regs r;
    r.a = function;
    r.b = size;
    r.d = buffer.off;
    r.es = buffer.seg;
    m.interrupt(0x33, r);
}
}  // namespace

void saveMouseState(pc::Machine& m, pc::Far buffer, uint16_t size) { mouseStateTransfer(m, 0x0016, buffer, size); }

void restoreMouseState(pc::Machine& m, pc::Far buffer, uint16_t size) { mouseStateTransfer(m, 0x0017, buffer, size); }

void installMouseHandler(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    if (!mouseDriverPresent(m) || d.handlerInstalled) return;
    pc::Far at = handlerAddress(m);
    // The entry must exist and the queue be empty before function 0Ch hands over the address,
    // since events may arrive from then on.
    m.writeEntry(at, pc::CodeRef{m.code().define("toolkit mouse handler", {onMouseEvent}), 0}, m.dataSegment());
    d.queueHead = d.queueCount = 0;
    pc::Regs r;
    r.a = 0x000C;
    r.c = 0x007F;  // movement and every press and release
    r.d = at.off;
    r.es = at.seg;
    m.interrupt(0x33, r);
    d.handlerInstalled = 1;
}

void removeMouseHandler(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    if (!d.handlerInstalled) return;
    // An empty event mask stops the calls before the flag and queue are cleared, after which
    // pollMouse samples the driver again.
    pc::Regs r;
    r.a = 0x000C;
    r.c = 0;
    r.d = 0;
    r.es = 0;
    m.interrupt(0x33, r);
    d.handlerInstalled = 0;
    d.queueHead = d.queueCount = 0;
}

bool mouseHandlerInstalled(pc::Machine& m) { return toolkitData(m).handlerInstalled; }

// Looks without consuming anything. Queued movement and releases do not count, so a later wait may
// still have to discard them.
bool inputWaiting(pc::Machine& m, bool mouse) {
    if (keyWaiting(m)) return true;
    if (!mouse || !mouseInUse(m)) return false;
    ToolkitData& d = toolkitData(m);
    if (d.handlerInstalled) {
        for (int i = 0; i < d.queueCount; ++i)
            if (d.queue[(d.queueHead + i) % kMouseQueueSize].mask & kPressBits) return true;
        return false;
    }
    return mouseState(m).buttons & ~d.buttonsDown;
}

// A waiting key goes before mouse input, and the machine is given idle time on each empty pass.
Input waitKeyOrMouse(pc::Machine& m, bool mouse) {
    for (;;) {
        if (keyWaiting(m)) return Input{InputKind::Key, readKey(m)};
        Input in;
        if (mouse && mouseInUse(m) && pollMouse(m, in)) return in;
        m.idleForInput();
    }
}

bool waitKeyOrMouseUnlessShift(pc::Machine& m, bool mouse, uint8_t shiftMask, Input& in) {
    const uint8_t start = uint8_t(shiftState(m) & shiftMask);
    for (;;) {
        if (keyWaiting(m)) {
            in = Input{InputKind::Key, readKey(m)};
            return true;
        }
        if (mouse && mouseInUse(m) && pollMouse(m, in)) return true;
        // Tested after keys and mouse, so input already there wins over a shift change. On false,
        // `in` is left as it was.
        if ((shiftState(m) & shiftMask) != start) return false;
        m.idleForInput();
    }
}

uint16_t readKeyOrMouse(pc::Machine& m) {
    for (;;) {
        Input in = waitKeyOrMouse(m, true);
        if (in.kind == InputKind::Key || in.kind == InputKind::Click) return in.key;
    }
}

// --- PointerGuard (declared in screen.h) -------------------------------------------------
PointerGuard::PointerGuard(pc::Machine& m) : m_(m) {
    // Guards nest through hideDepth: going 0 to 1 hides the pointer and 1 to 2 does nothing, so
    // inner guards cost no driver call.
    ToolkitData& d = toolkitData(m);
    if (d.hideDepth++ == 0 && d.mouseVisible) mouseCall(m, 0x0002);
}

PointerGuard::~PointerGuard() {
    ToolkitData& d = toolkitData(m_);
    // The flag is read again here, so a showMouse or hideMouse made under the guard takes effect
    // now.
    if (--d.hideDepth == 0 && d.mouseVisible) mouseCall(m_, 0x0001);
}

}  // namespace toolkit
