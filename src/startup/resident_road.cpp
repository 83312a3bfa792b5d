#include "startup/resident_road.h"

#include <cctype>
#include <string>

#include "config/blocks.h"
#include "config/records.h"
#include "dosapi/dos_calls.h"
#include "pc/dos/instance.h"
#include "resident/install_record.h"
#include "resident/residency.h"
#include "resident/swap.h"
#include "startup/messages.h"
#include "startup/morva.h"
#include "startup/popup_dispatch.h"
#include "startup/power_off_hook.h"
#include "toolkit/console.h"
#include "toolkit/disk_class.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/settings.h"

namespace startup {

namespace {

constexpr uint16_t kMaxMouseState = 1000;

// The mouse check: a driver that can save its state for the interrupted program, or none.
void checkMouse(pc::Machine& m, MorvaData& d) {
    if (!d.mouseInUse) return;
    uint16_t size = toolkit::mouseStateSize(m);
    void* buffer = size && size <= kMaxMouseState ? pc::dos::Instance::heap(m).allocate(size) : nullptr;
    if (buffer) {
        d.mouseState = dosapi::farOf(m, buffer);
        d.mouseStateSize = size;
        return;
    }
    toolkit::highVideo(m);
    say(m, "This mouse driver does not support TSR functions");
    toolkit::normalVideo(m);
    say(m, "\r\n");
    d.mouseInUse = 0;
    toolkit::removeMouseHandler(m);  // it would be called into the swapped-out image
    toolkit::enableMouse(m, false);
}

uint8_t driveOf(pc::Machine& m, const std::string& name) {
    // Drives count from 1 for A, so "D:\TMP" gives 4. Without a drive letter, DOS function 19h
    // supplies the current drive counted from 0, hence the 1 added below.
    if (name.size() >= 2 && name[1] == ':') return uint8_t(std::toupper(uint8_t(name[0])) - 'A' + 1);
    pc::Regs r = pc::ahRegs(0x19);
    m.interrupt(0x21, r);
    return uint8_t(r.al() + 1);
}

enum class PathVerdict { Go, Abort, Fatal };

constexpr char kCannotCreateSwapFile[] = "Cannot create swap file. Invalid path or drive not ready";

// Why a swap path that could be reached is refused, for the line after the message.
const char* refusalReason(resident::SwapPathCheck c) {
    switch (c) {
    case resident::SwapPathCheck::SharedDirectory: return "Other users can write to the swap directory.";
    case resident::SwapPathCheck::ForeignDirectory: return "The swap directory belongs to another user.";
    case resident::SwapPathCheck::ForeignFile: return "The swap file is a link or belongs to another user.";
    case resident::SwapPathCheck::InUse: return "Another copy of MORVA is using this swap path.";
    default: return nullptr;
    }
}

// The swap path check: swap file 1 can be created there; a removable drive needs consent.
PathVerdict checkSwapPath(pc::Machine& m, resident::KernelData& kd, const std::string& file1) {
    resident::SwapPathCheck check = resident::checkSwapPath(m, kd, file1);
    switch (check) {
    case resident::SwapPathCheck::Ok: break;
    case resident::SwapPathCheck::CloseFailed:
        fatalOnBottomRow(m, "Error closing swap file");
        return PathVerdict::Fatal;
    case resident::SwapPathCheck::CannotCreate: fatalOnBottomRow(m, kCannotCreateSwapFile); return PathVerdict::Fatal;
    default:
        fatalOnBottomRow(m, kCannotCreateSwapFile);
        sayLine(m, refusalReason(check));
        return PathVerdict::Fatal;
    }
    if (!toolkit::isDiskette(toolkit::diskClass(m, driveOf(m, file1)))) return PathVerdict::Go;
    sayLine(m, "Warning: The selected swap path refers to a removable drive!");
    say(m, "\r\nPress ESC to abort, any other key to continue...");
    uint16_t key = toolkit::readKey(m);
    say(m, "\r");
    toolkit::clearToEndOfLine(m);
    if ((key & 0xFF) != 0x1B) return PathVerdict::Go;
    resident::releaseSwapPath(m, file1);
    return PathVerdict::Abort;
}

void announceUnload(pc::Machine& m) { sayLine(m, "Unloading MORVA..."); }

}  // namespace

int residentRoad(pc::Machine& m, MorvaData& d, pc::dos::ProgramContext& ctx) {
    resident::KernelData& kd = resident::kernelData(m, ctx.psp);
    if (resident::sideKickInFront(m, ctx.psp)) {
        fatalOnBottomRow(m, "Can't be loaded after SideKick!");
        return 1;
    }
    checkMouse(m, d);
    if (!resident::findInstalledCopy(m, kResidentName).isNull()) {
        sayLine(m, "MORVA Already Installed");
        return 0;
    }
    // The procedures' stack: the one start-up uses now (the C++ handlers use the host's).
    resident::StackPointer stack{0xFFFE, m.dataSegment().value};
    const config::ConfigRecord& c = toolkit::configRecord(m);
    if (!resident::registerPopup(kd, c.HotKey, popupProcedureEntry(m, d), stack)) {
        sayLine(m, "Error defining popup procedure");
        return 0;
    }
    resident::enablePopups(m, kd);
    resident::registerInstallRecord(m, ctx.psp, kResidentName, remoteProcedureEntry(m, d), stack);
    // Going resident hooks the PC's power-off notice for it.
    resident::registerPowerOffProcedure(m, ctx.psp, powerOffProcedureEntry(m, d), stack);

    uint16_t block = m.mem().read16(pc::Far(3, uint16_t(ctx.psp.value - 1)));
    std::string path(d.swapPath.view());
    std::string file1 = path + std::string(c.SwapName1.view()), file2 = path + std::string(c.SwapName2.view());
    kd.swapFileAttribute = d.swapAttribute;
    bool ems = resident::emsUsable(m, kd, block, d.useEms);
    if (!ems) {
        PathVerdict v = checkSwapPath(m, kd, file1);
        if (v != PathVerdict::Go) return v == PathVerdict::Fatal ? 1 : 0;
    }
    sayLine(m, ems ? std::string("Using EMS memory for swap") : "Swapping to " + file1);
    say(m, kResidentName);
    say(m, " Going Resident. Press ");
    say(m, "<");
    say(m, c.HotKeyPrompt.view());
    say(m, ">");
    sayLine(m, " to Popup");
    sayLine(m, kNotice);
    announceRecoveryFiles(m, d);
    if (d.mouseInUse) {
        toolkit::removeMouseHandler(m);
        toolkit::hideMouse(m);
    }
    switch (resident::goResident(m, ctx.psp, block, 0, file1, file2, d.useEms, true)) {
    case resident::GoResidentResult::Failed:
        resident::releaseSwapPath(m, file1);
        sayLine(m, "Error attempting to swap memory - program aborting");
        return 1;
    case resident::GoResidentResult::Refused:
    case resident::GoResidentResult::NoMedium: break;
    }
    // Not resident: the swap directory is free for another PC again.
    resident::releaseSwapPath(m, file1);
    sayLine(m, "Error Going Resident");
    return 0;
}

int unloadRoad(pc::Machine& m, pc::dos::ProgramContext& ctx) {
    // MorvaProgram::main calls exitProcedure once more after this road returns, so it must
    // tolerate a second call.
    resident::exitProcedure(m, ctx.psp);  // so the resident copy finds its own handlers in front
    switch (resident::unloadResidentCopy(m, kResidentName, announceUnload)) {
    case resident::UnloadResult::NotInstalled: sayLine(m, "MORVA not installed."); break;
    case resident::UnloadResult::Unloaded: sayLine(m, "MORVA unloaded"); break;
    case resident::UnloadResult::Refused: sayLine(m, "Unable to unload MORVA"); break;
    }
    return 0;
}

}  // namespace startup
