// The resident kernel: the interrupt handlers that stay in conventional memory, the hotkey and
// its pending request, the pop-up gate and the pop-up run. The handlers are code entries in the
// resident part's code bytes and run with the kernel segment as their data segment, so
// KernelData is at DS:0 for them whether the image is in or out.
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "resident/resident_part.h"

namespace resident {

// Unwinds a pop-up procedure to the pop-up return point: the kernel completes the pop-up
// (swap-out, release) and the interrupted program resumes.
struct PopupReturn {};

// Kernel start, before start-up's main sequence, in every mode: the swap and pop-up locals
// cleared (the block may hold what an unloaded copy left), network check, mouse, the
// program's DTA, PSP and block, the saved vectors, DOS version and busy flags, the check of
// the resident program in front of the timer, the handlers installed into their slots.
// False: a slot could not be installed ("Unable to install TSR manager"); the handlers
// installed so far stay for the exit procedure to remove.
bool startKernel(pc::Machine& m, pc::Segment psp);

// The resident program in front of the timer was found and could not be made compatible:
// start-up refuses to go resident.
bool sideKickInFront(pc::Machine& m, pc::Segment psp);

// Registers `procedure` (a code entry, far-called with no arguments) in the first free pop-up
// slot under `hotkey` (scan code low byte, shift mask high byte) to run on `stack`. Refused
// for a scan code of 0 or above 88, a scan code already taken, or no free slot.
bool registerPopup(KernelData& kd, uint16_t hotkey, pc::Far procedure, StackPointer stack);
// The remote-request procedure: a free slot without a hotkey, which becomes the remote slot.
bool registerRemoteProcedure(KernelData& kd, pc::Far procedure, StackPointer stack);

// The power-off procedure: a free slot without a hotkey, run when the PC raises its power-off
// notice (INT 65h). It is far-called with the image in, the program's PSP, DTA and handlers,
// AL = the notice's reason, BL bit 0 = a terminal is there (pc::kPowerOffTerminal) and CL bit 0
// (kPowerOffEditorUp) when the notice came inside one of the program's own pop-ups, which then
// is still on screen; it sets BH bit 0 (pc::kPowerOffKeepOn) to keep the PC on, and BH bit 1
// (kPowerOffLetGo, also on its way out of a notice whose time ran out) when nothing of the
// program's data is left only in its image (saved, discarded by the user, or in a recovery
// file): then the swap medium is released once the PC has gone off (pc::kPowerOffGone), as
// an unload releases it. False when no slot is free.
bool registerPowerOffProcedure(pc::Machine& m, pc::Segment psp, pc::Far procedure, StackPointer stack);
constexpr uint8_t kPowerOffEditorUp = 0x01;
constexpr uint8_t kPowerOffLetGo = 0x02;

// Hooks INT 65h in the power-off slot when a power-off procedure is registered (going resident
// does it before the first swap-out, so the program's own vector table has it too). The unload
// checks and gives it up like every other slot.
bool hookPowerOff(pc::Machine& m, pc::Segment psp);

// Pop-ups enabled := 1 (the first time the current INT 3Fh vector is kept) / := 0.
void enablePopups(pc::Machine& m, KernelData& kd);
void disablePopups(KernelData& kd);

// Puts back the previous handler of every slot in use, from slot 15 down to slot 1, where
// the vector still leads to the kernel's own handler, and marks the slots free.
void removeOwnHandlers(pc::Machine& m, KernelData& kd);
// Tells the PC the timer handler no longer rests (before it leaves the chain).
void withdrawTimerRest(pc::Machine& m, const KernelData& kd);

// The handlers are active: installed and not yet given up by an unload.
bool handlersActive(pc::Machine& m, pc::Segment psp);

// Runs the pop-up of `slot` (1 to 8): network guard, the program's PSP, the image swapped
// in, its DTA and vectors, the slot's procedure, and everything undone. The kernel segment
// must be the current data segment.
void runPopup(pc::Machine& m, KernelData& kd, uint8_t slot);

// The far address of the kernel's entry `index` (an entry:: index or one of the pop-up's own;
// popup_entry::kExit is the exit routine a program uses while it pops up).
pc::Far kernelEntry(pc::Segment psp, int index);

// Indexes of the kernel's entries beyond the handler table of KernelData.
namespace popup_entry {
constexpr int kInt24 = entry::kCount;  // the pop-up's critical-error handler
constexpr int kInt21Filter = entry::kCount + 1;
constexpr int kReturnPoint = entry::kCount + 2;  // continues the pop-up run after its procedure
constexpr int kExit = entry::kCount + 3;         // the program's exit routine while it pops up
constexpr int kPowerOff = entry::kCount + 4;     // the INT 65h handler
constexpr int kCount = entry::kCount + 5;
}  // namespace popup_entry

}  // namespace resident
