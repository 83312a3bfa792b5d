// Residency: the installation record, going resident, the unload procedure that a remote
// request runs, the release of the program, and the exit procedure.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "resident/kernel.h"

namespace resident {

// Links this copy's installation record in front of the chain under `name` (cut to 20
// characters) and registers `remoteProcedure` in a free pop-up slot as the remote slot.
// Done once; false when no slot is free.
bool registerInstallRecord(pc::Machine& m, pc::Segment psp, std::string_view name, pc::Far remoteProcedure,
                           StackPointer stack);

enum class GoResidentResult {
    Refused,   // the timer's resident program is incompatible, or the size does not fit the block
    NoMedium,  // neither EMS nor the disk can take the image ("Error Going Resident")
    Failed,    // the medium failed during the first swap-out (the program must abort)
};
// Hooks INT 65h (when a power-off procedure is registered), swaps the image of `paragraphs`
// out for the first time (with `swap`) and terminates keeping
// the PSP and the kernel (function 31h, `exitCode`): does not return on success.
GoResidentResult goResident(pc::Machine& m, pc::Segment psp, uint16_t paragraphs, uint8_t exitCode,
                            std::string_view file1, std::string_view file2, bool useEms, bool swap);

// The unload procedure, run inside the resident copy's pop-up: refused (false) when a vector
// of a slot in use (other than 05h) no longer leads to the kernel; else the kernel gives its
// vectors up in the foreground's table, unlinks its record, closes its handles and asks for
// the release when the pop-up ends.
bool unloadProcedure(pc::Machine& m, KernelData& kd);
// The remote procedure's work: the unload procedure with its result stored in the record.
void remoteUnload(pc::Machine& m, KernelData& kd);

// After an unloading pop-up: the environment, the swap medium and the program's block freed.
void releaseProgram(pc::Machine& m, KernelData& kd);

// The program ends inside one of its pop-ups: its record unlinked, pop-ups disabled, the
// unload procedure run, and the pop-up continued at its return point (this does not return).
// A refused unload leaves the copy in memory with its handlers passing everything on.
void exitInPopup(pc::Machine& m, KernelData& kd);
// The program ends outside a pop-up (run once, unloading, refused, or any fatal end before it
// went resident): record unlinked, pop-ups disabled, handlers removed. Nothing after an unload.
void exitProcedure(pc::Machine& m, pc::Segment psp);

enum class UnloadResult { NotInstalled, Unloaded, Refused };
// What `morva /U` does once it has removed its own handlers: finds the copy named `name`,
// silences its swap messages, sends it the remote request and reads the result. `announce`
// is called just before the request is sent.
UnloadResult unloadResidentCopy(pc::Machine& m, std::string_view name, void (*announce)(pc::Machine&));

}  // namespace resident
