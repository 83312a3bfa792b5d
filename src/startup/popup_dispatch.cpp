#include "startup/popup_dispatch.h"

#include <cstddef>

#include "config/blocks.h"
#include "config/records.h"
#include "pc/bios/bios_data.h"
#include "pc/dos/instance.h"
#include "resident/kernel.h"
#include "resident/residency.h"
#include "shell/popup.h"
#include "toolkit/colors.h"
#include "toolkit/mouse.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace startup {

namespace {

MorvaData& data(pc::Machine& m) { return m.data<MorvaData>(); }

void popupProcedure(pc::Machine& m, pc::Regs&) { popUp(m, data(m)); }

void remoteProcedure(pc::Machine& m, pc::Regs&) {
    resident::remoteUnload(m, resident::kernelData(m, pc::dos::Instance::psp(m)));
}

pc::Far fieldFar(pc::Machine& m, size_t offset) { return pc::Far(uint16_t(offset), m.dataSegment().value); }

pc::Far writeProcedure(pc::Machine& m, size_t offset, uint16_t handler) {
    uint16_t program = m.code().define("MORVA", {popupProcedure, remoteProcedure});
    pc::Far at = fieldFar(m, offset);
    m.writeEntry(at, pc::CodeRef{program, handler});
    return at;
}

uint16_t cursorLines(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(0x03);
    r.b = 0;
    m.interrupt(0x10, r);
    return r.cx();
}

void setCursorLines(pc::Machine& m, uint16_t lines) {
    pc::Regs r = pc::ahRegs(0x01);
    r.c = lines;
    m.interrupt(0x10, r);
}

void setUpMouse(pc::Machine& m, MorvaData& d) {
    toolkit::saveMouseState(m, d.mouseState, d.mouseStateSize);
    toolkit::initMouse(m);
    const config::AttrPair& pair = config::colorRecord().Editor[config::PairMouse];
    toolkit::setMousePointer(m, 0x04, toolkit::attrOf(m, pair));
    toolkit::installMouseHandler(m);
}

void giveMouseBack(pc::Machine& m, MorvaData& d) {
    toolkit::hideMouse(m);
    toolkit::removeMouseHandler(m);
    toolkit::restoreMouseState(m, d.mouseState, d.mouseStateSize);
}

// The screen mode, the mouse and the program's own exit routine as they were before the editor.
void giveBack(pc::Machine& m, MorvaData& d, bool mouse, pc::Far ownExit) {
    toolkit::setExitRoutine(m, ownExit);
    if (d.font8x8WasActive) {
        toolkit::setFont8x8(m, true);
        setCursorLines(m, d.savedCursorLines);
        uint8_t& ega = pc::bda(m).egaControl;
        ega = uint8_t((ega & ~0x01) | d.savedEmulationBit);
    }
    if (mouse) giveMouseBack(m, d);
}

}  // namespace

pc::Far popupProcedureEntry(pc::Machine& m, MorvaData&) {
    return writeProcedure(m, offsetof(MorvaData, popupEntry), 0);
}

pc::Far remoteProcedureEntry(pc::Machine& m, MorvaData&) {
    return writeProcedure(m, offsetof(MorvaData, remoteEntry), 1);
}

void popUp(pc::Machine& m, MorvaData& d) {
    toolkit::refreshScreen(m);
    if (!toolkit::isTextMode(toolkit::videoMode(m)) || toolkit::screenWidth(m) != 80) {
        toolkit::beep(m);
        return;
    }
    d.font8x8WasActive = toolkit::font8x8(m);
    if (d.font8x8WasActive) {
        d.savedCursorLines = cursorLines(m);
        d.savedEmulationBit = pc::bda(m).egaControl & 0x01;
        toolkit::setFont8x8(m, false);
    } else if (toolkit::screenHeight(m) != 25) {
        toolkit::beep(m);
        return;
    }
    bool mouse = d.mouseInUse && d.mouseStateSize;
    if (mouse) setUpMouse(m, d);
    // A fatal end inside the editor goes to the kernel, which completes the pop-up: the
    // interrupted program goes on, with its screen and mouse given back here first.
    pc::Far ownExit = toolkit::exitRoutine(m);
    toolkit::setExitRoutine(m, resident::kernelEntry(pc::dos::Instance::psp(m), resident::popup_entry::kExit));
    try {
        shell::popUpEditor(m, *d.shell);
    } catch (const resident::PopupReturn&) {
        giveBack(m, d, mouse, ownExit);
        throw;
    }
    giveBack(m, d, mouse, ownExit);
}

}  // namespace startup
