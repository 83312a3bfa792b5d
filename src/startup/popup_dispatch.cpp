#include "startup/popup_dispatch.h"

#include <cstddef>

#include "config/blocks.h"
#include "config/records.h"
#include "editor/edwin.h"
#include "pc/bios/bios_data.h"
#include "pc/dos/instance.h"
#include "pc/power_off.h"
#include "resident/kernel.h"
#include "resident/residency.h"
#include "shell/popup.h"
#include "shell/power_off_answer.h"
#include "toolkit/colors.h"
#include "toolkit/mouse.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"

namespace startup {

namespace {

MorvaData& data(pc::Machine& m) { return m.data<MorvaData>(); }

void popupProcedure(pc::Machine& m, pc::Regs&) { popUp(m, data(m)); }

// Nothing of the text is left only in the image: unmodified (saved or never changed),
// discarded by the user's No, or in its recovery file.
bool textLetGo(const MorvaData& d) {
    const shell::Shell* sh = d.shell;
    return !sh || !sh->edwin || !sh->edwin->testOption(editor::opt::Modified) || !sh->unkeptAtPowerOff;
}

void powerOffProcedure(pc::Machine& m, pc::Regs& r) {
    bool terminal = r.bl() & pc::kPowerOffTerminal, editorUp = r.cl() & resident::kPowerOffEditorUp;
    MorvaData& d = data(m);
    auto answered = [&](uint8_t bit) { r.b.setH(uint8_t(r.bh() | bit)); };
    try {
        if (answerPowerOff(m, d, terminal, editorUp)) answered(pc::kPowerOffKeepOn);
    } catch (const pc::PowerOffTimeUp&) {
        if (textLetGo(d)) answered(resident::kPowerOffLetGo);  // the recovery file on the way out
        throw;
    }
    if (textLetGo(d)) answered(resident::kPowerOffLetGo);
}

void remoteProcedure(pc::Machine& m, pc::Regs&) {
    resident::remoteUnload(m, resident::kernelData(m, pc::dos::Instance::psp(m)));
}

pc::Far fieldFar(pc::Machine& m, size_t offset) { return pc::Far(uint16_t(offset), m.dataSegment().value); }

pc::Far writeProcedure(pc::Machine& m, size_t offset, uint16_t handler) {
    uint16_t program = m.code().define("MORVA", {popupProcedure, remoteProcedure, powerOffProcedure});
    pc::Far at = fieldFar(m, offset);
    m.writeEntry(at, pc::CodeRef{program, handler});
    return at;
}

void setUpMouse(pc::Machine& m, MorvaData& d) {
    toolkit::saveMouseState(m, d.mouseState, d.mouseStateSize);
    toolkit::initMouse(m);
    const config::AttrPair& pair = toolkit::colorRecord(m).Editor[config::PairMouse];
    toolkit::setMousePointer(m, 0x04, toolkit::attrOf(m, pair));
    toolkit::installMouseHandler(m);
}

void giveMouseBack(pc::Machine& m, MorvaData& d) {
    toolkit::hideMouse(m);
    toolkit::removeMouseHandler(m);
    toolkit::restoreMouseState(m, d.mouseState, d.mouseStateSize);
}

// What taking the screen for the editor changed.
struct ScreenTaken {
    bool mouse = false;
    pc::Far ownExit;  // the program's own exit routine
};

// The editor's screen: an 80-column text screen of 25 rows (43/50 rows through the 8x8 font
// are switched to 25), the interrupted program's mouse state kept and the toolkit's mouse set
// up, and the exit routine pointing at the kernel, so that a fatal end inside the editor goes
// to the kernel, which completes the run and the interrupted program goes on. False: the
// screen cannot show the editor, and nothing was changed.
bool takeScreen(pc::Machine& m, MorvaData& d, ScreenTaken& t) {
    toolkit::refreshScreen(m);
    if (!toolkit::isTextMode(toolkit::videoMode(m))) return false;
    const int width = toolkit::screenWidth(m), height = toolkit::screenHeight(m);
    d.font8x8WasActive = toolkit::font8x8(m) && width == 80;
    d.resizedColumns = d.resizedRows = 0;
    if (d.font8x8WasActive) {
        // Switching the font off is a mode set, which loses the cursor of every page.
        d.savedCursor = toolkit::saveCursor(m);
        d.savedEmulationBit = pc::bda(m).egaControl & 0x01;
        toolkit::setFont8x8(m, false);
    } else if (width != d.layoutColumns || height != d.layoutRows) {
        // A text screen of another of the PC's sizes (the terminal's) becomes, for the pop-up,
        // the size the windows were made for, keeping its cells; leaving gives its size back.
        // A smaller one cannot hold them, nor can a screen the BIOS cannot size: a bell.
        if (width < d.layoutColumns || height < d.layoutRows) return false;
        toolkit::SavedCursor cursor = toolkit::saveCursor(m);
        if (!toolkit::setTextSize(m, d.layoutColumns, d.layoutRows)) return false;
        d.savedCursor = cursor;
        d.resizedColumns = uint8_t(width);
        d.resizedRows = uint8_t(height);
    }
    t.mouse = d.mouseInUse && d.mouseStateSize;
    if (t.mouse) setUpMouse(m, d);
    t.ownExit = toolkit::exitRoutine(m);
    toolkit::setExitRoutine(m, resident::kernelEntry(pc::dos::Instance::psp(m), resident::popup_entry::kExit));
    return true;
}

// The screen mode, the mouse and the program's own exit routine as they were before the editor.
void giveBack(pc::Machine& m, MorvaData& d, const ScreenTaken& t) {
    toolkit::setExitRoutine(m, t.ownExit);
    if (d.font8x8WasActive) {
        toolkit::setFont8x8(m, true);
        uint8_t& ega = pc::bda(m).egaControl;
        ega = uint8_t((ega & ~0x01) | d.savedEmulationBit);
        toolkit::restoreCursor(m, d.savedCursor);  // after the bit: it decides the shape shown
    } else if (d.resizedColumns) {
        toolkit::setTextSize(m, d.resizedColumns, d.resizedRows);
        toolkit::restoreCursor(m, d.savedCursor);
        d.resizedColumns = d.resizedRows = 0;
    }
    if (t.mouse) giveMouseBack(m, d);
}

// Runs `body` on the taken screen and gives it back, also when the kernel's return point
// ends the run or the power-off notice's time runs out.
template <class Body>
void onScreen(pc::Machine& m, MorvaData& d, const ScreenTaken& t, Body body) {
    try {
        body();
    } catch (const resident::PopupReturn&) {
        giveBack(m, d, t);
        throw;
    } catch (const pc::PowerOffTimeUp&) {
        giveBack(m, d, t);
        throw;
    }
    giveBack(m, d, t);
}

// The answer with nothing drawn: only the exit routine points at the kernel meanwhile.
bool answerUnseen(pc::Machine& m, shell::Shell& sh) {
    pc::Far ownExit = toolkit::exitRoutine(m);
    toolkit::setExitRoutine(m, resident::kernelEntry(pc::dos::Instance::psp(m), resident::popup_entry::kExit));
    struct Restore {
        pc::Machine& m;
        pc::Far exit;
        ~Restore() { toolkit::setExitRoutine(m, exit); }  // a far address written, nothing called
    } restore{m, ownExit};
    return shell::answerPowerOff(m, sh, false);
}

}  // namespace

pc::Far popupProcedureEntry(pc::Machine& m, MorvaData&) {
    return writeProcedure(m, offsetof(MorvaData, popupEntry), 0);
}

pc::Far remoteProcedureEntry(pc::Machine& m, MorvaData&) {
    return writeProcedure(m, offsetof(MorvaData, remoteEntry), 1);
}

pc::Far powerOffProcedureEntry(pc::Machine& m, MorvaData&) {
    return writeProcedure(m, offsetof(MorvaData, powerOffProcedure), 2);
}

void popUp(pc::Machine& m, MorvaData& d) {
    ScreenTaken t;
    if (!takeScreen(m, d, t)) {
        toolkit::beep(m);
        return;
    }
    onScreen(m, d, t, [&] { shell::popUpEditor(m, *d.shell); });
}

bool answerPowerOff(pc::Machine& m, MorvaData& d, bool terminal, bool editorUp) {
    shell::Shell& sh = *d.shell;
    if (editorUp) return shell::answerPowerOff(m, sh, terminal);
    // An unmodified text has nothing to answer: the editor does not even come up.
    if (!sh.loaded || !sh.edwin->testOption(editor::opt::Modified)) return false;
    ScreenTaken t;
    // A screen the editor cannot use gets the recovery file rather than a bell: the question
    // cannot be shown, and the text must not be lost.
    if (!terminal || !takeScreen(m, d, t)) return answerUnseen(m, sh);
    bool keepOn = false;
    onScreen(m, d, t, [&] {
        shell::showEditor(m, sh);
        try {
            keepOn = shell::answerPowerOff(m, sh, true);
            if (keepOn) shell::runEditor(m, sh);  // Esc: back to the editor until the user leaves
        } catch (const pc::PowerOffTimeUp&) {
            shell::hideEditor(m, sh);  // a kill came meanwhile and the time is up
            throw;
        }
        shell::hideEditor(m, sh);
    });
    return keepOn;
}

}  // namespace startup
