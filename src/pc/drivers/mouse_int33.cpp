// INT 33h: the mouse functions by AX, each unpacking registers and calling Mouse.
#include <map>

#include "pc/drivers/mouse.h"

namespace pc::drivers {

namespace {
using Service = void (*)(Mouse&, Regs&);

// AX = FFFFh tells the program a driver is present; BX gives the button count, 3 here.
void resetDriver(Mouse& mo, Regs& r) {
    mo.reset();
    r.a = 0xFFFF;
    r.b = Mouse::kButtons;
}
void showPointer(Mouse& mo, Regs&) { mo.show(); }
void hidePointer(Mouse& mo, Regs&) { mo.hide(); }
void positionAndButtons(Mouse& mo, Regs& r) {
    r.b = mo.state().buttons;
    r.c = mo.state().x;
    r.d = mo.state().y;
}
// The casts read CX and DX as signed, so FFF8h arrives as -8 and not as 65528.
void setPosition(Mouse& mo, Regs& r) { mo.setPosition(int16_t(r.cx()), int16_t(r.dx())); }

// AX holds the buttons down now, while the count and position in `b` belong to earlier presses or
// releases and were already taken from the driver by the caller.
void report(Mouse& mo, Regs& r, const Mouse::ButtonReport& b) {
    r.a = mo.state().buttons;
    r.b = b.count;
    r.c = b.x;
    r.d = b.y;
}
void pressData(Mouse& mo, Regs& r) { report(mo, r, mo.takePresses(r.bx())); }
void releaseData(Mouse& mo, Regs& r) { report(mo, r, mo.takeReleases(r.bx())); }
void rangeX(Mouse& mo, Regs& r) { mo.setRangeX(int16_t(r.cx()), int16_t(r.dx())); }
void rangeY(Mouse& mo, Regs& r) { mo.setRangeY(int16_t(r.cx()), int16_t(r.dx())); }
// Any non-zero BX selects the hardware cursor, and CX and DX are then its scan lines; with BX = 0
// they are the screen and cursor masks.
void textPointer(Mouse& mo, Regs& r) { mo.setTextPointer(r.bx() != 0, r.cx(), r.dx()); }
void motion(Mouse& mo, Regs& r) {
    int16_t x = 0, y = 0;
    mo.takeMotion(x, y);
    // Negative motion goes back as two's complement: -3 mickeys is FFFDh.
    r.c = uint16_t(x);
    r.d = uint16_t(y);
}
void setHandler(Mouse& mo, Regs& r) { mo.setHandler(r.cx(), Far(r.dx(), r.es)); }
void mickeyRatio(Mouse& mo, Regs& r) { mo.setMickeyRatio(r.cx(), r.dx()); }
void swapHandler(Mouse& mo, Regs& r) {
    // The old mask and routine are copied before setHandler replaces them. CX, DX and ES carry the
    // new handler in and the old one out, so they are overwritten last.
    uint16_t mask = mo.state().eventMask;
    Far old = mo.state().handler;
    mo.setHandler(r.cx(), Far(r.dx(), r.es));
    r.c = mask;
    r.d = old.off;
    r.es = old.seg;
}
void stateSize(Mouse& mo, Regs& r) { r.b = mo.stateSize(); }
void saveState(Mouse& mo, Regs& r) { mo.saveState(Far(r.dx(), r.es), r.bx()); }
void restoreState(Mouse& mo, Regs& r) { mo.restoreState(Far(r.dx(), r.es), r.bx()); }
void setSensitivity(Mouse& mo, Regs& r) { mo.setSensitivity(r.bx(), r.cx(), r.dx()); }
// Uses the registers of 001Ah in the same order, so a program can hand the result straight back.
void getSensitivity(Mouse& mo, Regs& r) {
    r.b = mo.state().speedX;
    r.c = mo.state().speedY;
    r.d = mo.state().threshold;
}
void hideInside(Mouse& mo, Regs& r) { mo.hideInside(int16_t(r.cx()), int16_t(r.dx()), int16_t(r.si), int16_t(r.di)); }
void doubleSpeed(Mouse& mo, Regs& r) { mo.setDoubleSpeed(r.dx()); }
void setPage(Mouse& mo, Regs& r) { mo.setPage(r.bx()); }
void getPage(Mouse& mo, Regs& r) { r.b = mo.page(); }
// AX = 001Fh on success; ES:BX = the INT 33h vector that was there before the driver.
void disableDriver(Mouse& mo, Regs& r) {
    // The vector itself is not changed here; the program gets the earlier one in ES:BX.
    mo.setEnabled(false);
    r.a = 0x001F;
    r.b = mo.previousVector.off;
    r.es = mo.previousVector.seg;
}
void enableDriver(Mouse& mo, Regs& r) {
    mo.setEnabled(true);
    r.a = 0xFFFF;
}
// Driver version 8.05 (BCD minor) for a PS/2 mouse, which has no IRQ number to report.
void version(Mouse&, Regs& r) {
    r.b = 0x0805;
    r.c = 0x0400;
}
void maximumCoordinates(Mouse& mo, Regs& r) {
    // BX = 0 means enabled, FFFFh disabled. The coordinates are inclusive: a 640-wide screen gives
    // CX = 639.
    r.b = mo.enabled() ? 0x0000 : 0xFFFF;
    r.c = uint16_t(mo.maxX());
    r.d = uint16_t(mo.maxY());
}
void softwareReset(Mouse& mo, Regs& r) {
    mo.reset();
    r.a = 0xFFFF;
    // A fixed 2, unlike the count of 3 that 0000h returns.
    r.b = 2;
}

// Keyed by the whole of AX; a new function needs only its routine and an entry here.
const std::map<uint16_t, Service> kServices{
    {0x0000, resetDriver},    {0x0001, showPointer},   {0x0002, hidePointer},  {0x0003, positionAndButtons},
    {0x0004, setPosition},    {0x0005, pressData},     {0x0006, releaseData},  {0x0007, rangeX},
    {0x0008, rangeY},         {0x000A, textPointer},   {0x000B, motion},       {0x000C, setHandler},
    {0x000F, mickeyRatio},    {0x0010, hideInside},    {0x0013, doubleSpeed},  {0x0014, swapHandler},
    {0x0015, stateSize},      {0x0016, saveState},     {0x0017, restoreState}, {0x001A, setSensitivity},
    {0x001B, getSensitivity}, {0x001D, setPage},       {0x001E, getPage},      {0x001F, disableDriver},
    {0x0020, enableDriver},   {0x0021, softwareReset}, {0x0024, version},      {0x0026, maximumCoordinates},
};

// An AX without an entry returns with the registers as they were.
void int33(Machine& m, Regs& r) {
    auto it = kServices.find(r.ax());
    if (it != kServices.end()) it->second(m.component<Mouse>(), r);
}
}  // namespace

void installMouse(Machine& m, const Settings& s) {
    if (!s.mouse) return;
    Mouse& mouse = m.addComponent<Mouse>(m, s.mouseStateSize);
    // Must be read before setVector below, or 001Fh would hand back the driver's own entry.
    mouse.previousVector = m.vector(0x33);
    // The sink holds a reference to the component, so the component must outlive it.
    m.setMouseSink([&mouse](Machine&, const MouseEvent& e) { mouse.hostEvent(e); });
    m.writeEntry(kInt33Entry, CodeRef{m.code().define("mouse driver", {int33}), 0}, Segment());
    m.setVector(0x33, kInt33Entry);
}

}  // namespace pc::drivers
