// Swapping MORVA's image: the swapped region (everything of the block after the resident
// part) is held in EMS pages or in two swap files while the program is resident, and
// exchanged with the memory the foreground uses at every pop-up. All calls go through the
// PC's interrupts (INT 21h, 67h, 10h, 33h) as the resident kernel makes them, with the swap
// file names and the state in KernelData.
#pragma once
#include <cstdint>
#include <optional>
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

// The swap path check of start-up: the swap directory held for this PC (only the user may
// write it, and no other PC holds it; the hold lasts until the medium is released or the
// PC ends), then swap file 1 created (truncated) with the normal attribute and closed; it
// stays on disk. An existing hidden swap file (access denied) passes. Swap files are owner
// files: owner-only, the user's own, and a link at the name is refused. A failed check
// gives the hold up again.
enum class SwapPathCheck {
    Ok,
    CloseFailed,
    CannotCreate,
    SharedDirectory,   // others may write the swap directory
    ForeignDirectory,  // the swap directory belongs to another user
    ForeignFile,       // a link or another user's file stands at swap file 1's name
    InUse,             // another PC holds the swap directory
};
SwapPathCheck checkSwapPath(pc::Machine& m, KernelData& kd, std::string_view file1);
// Gives up the hold of checkSwapPath on the directory of `file1` (start-up not going on).
void releaseSwapPath(pc::Machine& m, std::string_view file1);

// In disk mode: swap file 1 exists (checked before a pop-up); always true in EMS mode.
bool swapFile1Present(pc::Machine& m, KernelData& kd);

// Start of a pop-up (only while swapping is active and the image is out): the foreground's
// mouse handler disconnected, the arena header made the last block, the vector tables
// exchanged, the pop-up's break and critical-error handlers installed, the region exchanged
// with the medium. The stack switch is the caller's. False: swap file 2 could not be created,
// nothing was moved and all of it is undone (the caller refuses the pop-up). Any other failed
// exchange is the fatal stop, after the text was saved from the copy of the image still whole.
// `mayRefuse` false (the image must come in: a pop-up is on screen) makes that refusal the
// fatal stop too, with the text saved from the image out of memory.
bool swapIn(pc::Machine& m, KernelData& kd, bool mayRefuse = true);
// End of a pop-up (only while the image is in): the exact reverse; every failure is the fatal
// stop, after the text was saved from the image still whole (in memory, or in swap file 2).
// On disk every image coming in (the program's and the foreground's) must match the seal
// taken when it went out (pc/memory_seal.h), and the image out of memory is read back through
// the handle kept on the file this PC wrote it to, never through swap file 1's name; a copy
// that does not match is never taken for the image, nor saved from.
void swapOut(pc::Machine& m, KernelData& kd);

// The handle the swap routines keep open on the image out of memory (disk mode, swapping
// active; the resident program's), or none. Its clean-up of the program's files leaves it to
// releaseMedium.
std::optional<uint16_t> heldSwapHandle(KernelData& kd);

// After an unload: the EMS handle freed, or both swap files deleted (errors ignored) and the
// swap directory given up.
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
