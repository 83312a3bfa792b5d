// Swapping MORVA's image: the swapped region (everything of the block after the resident
// part) is held in EMS pages or in two swap files while the program is resident, and
// exchanged with the memory the foreground uses at every pop-up. All calls go through the
// PC's interrupts (INT 21h, 67h, 10h, 33h) as the resident kernel makes them, with the swap
// file names and the state in KernelData.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "resident/kernel_data.h"

namespace resident {

// Bytes of the swapped region of a block of `blockParagraphs` paragraphs (0 when the block
// holds nothing beyond the resident part).
uint32_t imageSizeOf(uint16_t blockParagraphs);

// The EMS driver checks: INT 67h set and not an IRET, the device EMMXXXX0 opens read/write,
// is a character device ready for output and (DOS 3.10 and later) local.
bool emsDriverPresent(pc::Machine& m, KernelData& kd);
// EMS can hold the swapped region of a block of `blockParagraphs`: the switch is on, the
// driver is present, the page frame is obtainable and enough pages are free.
bool emsUsable(pc::Machine& m, KernelData& kd, uint16_t blockParagraphs, bool useEms);

enum class SwapOutResult {
    Done,      // the image is out; swapping is active and the vector table is saved
    NoMedium,  // neither EMS nor the disk can take it: nothing was written
    Failed,    // the medium failed while the image was written (the caller ends the program)
};
// Chooses the medium and swaps the image out for the first time. Needs kd.programPsp,
// kd.blockSize and kd.swapFileAttribute; `file1` and `file2` are the full swap file names.
SwapOutResult firstSwapOut(pc::Machine& m, KernelData& kd, bool useEms, std::string_view file1, std::string_view file2);

// The swap path check of start-up: swap file 1 created (truncated) with the normal
// attribute and closed; it stays on disk. An existing hidden swap file (access denied)
// passes. Swap files are owner files: owner-only, and a link at the name is refused.
enum class SwapPathCheck { Ok, CloseFailed, CannotCreate };
SwapPathCheck checkSwapPath(pc::Machine& m, KernelData& kd, std::string_view file1);

// In disk mode: swap file 1 exists (checked before a pop-up); always true in EMS mode.
bool swapFile1Present(pc::Machine& m, KernelData& kd);

// Start of a pop-up (only while swapping is active and the image is out): the foreground's
// mouse handler disconnected, the arena header made the last block, the vector tables
// exchanged, the pop-up's break and critical-error handlers installed, the region exchanged
// with the medium. The stack switch is the caller's. False: swap file 2 could not be created,
// nothing was moved and all of it is undone (the caller refuses the pop-up). Any other failed
// exchange is the fatal stop, after the text was saved from the copy of the image still whole.
// `mayRefuse` false (the image must come in: a pop-up is on screen) makes that refusal the
// fatal stop too, with the text saved from swap file 1.
bool swapIn(pc::Machine& m, KernelData& kd, bool mayRefuse = true);
// End of a pop-up (only while the image is in): the exact reverse; every failure is the fatal
// stop, after the text was saved from the image still whole (in memory, or in swap file 2).
void swapOut(pc::Machine& m, KernelData& kd);

// After an unload: the EMS handle freed, or both swap files deleted (errors ignored).
void releaseMedium(pc::Machine& m, KernelData& kd);

// The fatal message on the message row (whatever the swap-message switch), then the PC stops
// until it is restarted.
[[noreturn]] void fatalStop(pc::Machine& m, KernelData& kd);

// The swap messages on the message row, only in text modes 0-3 and 7: the row is saved,
// blanked in the message attribute and the text written from column 2; restoring puts the
// saved cells and the cursor back.
void showSwapMessage(pc::Machine& m, KernelData& kd, std::string_view text);
void restoreMessageRow(pc::Machine& m, KernelData& kd);

}  // namespace resident
