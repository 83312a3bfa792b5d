// The resident part of MORVA's block: what stays in conventional memory after going
// resident. It fills the paragraphs right after the PSP; the swapped region (the instance
// header, the data segment and the image heap) starts on the paragraph after it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/machine.h"
#include "resident/kernel_data.h"

namespace resident {

#pragma pack(push, 1)

// The screen row under a swap message, kept while the message shows.
struct MessageRowSave {
    uint16_t cells[80];  // character in the low byte, attribute in the high byte
    uint16_t cursor;     // row in the high byte, column in the low byte
    uint8_t page;
    uint8_t mode;
    uint8_t width;
    uint8_t saved;  // 1 while the cells above belong to the screen
};
static_assert(sizeof(MessageRowSave) == 166);

// State the swap routines keep beside themselves.
struct SwapLocals {
    uint8_t arenaType;  // the program's arena header as it was before a pop-up
    uint16_t arenaSize;
    MessageRowSave messageRow;
    char name[80];  // ASCIIZ scratch name for DOS calls: the EMS device, the checked swap file
    // In disk mode, the resident program's handle on the file that holds the image out of
    // memory (swap file 1 as this PC wrote it), kept open while swapping is active: the image
    // is read back through it, whatever has since been put at swap file 1's name.
    uint16_t imageHandle;
};
static_assert(sizeof(SwapLocals) == 251);

// The interrupted program's state while a pop-up runs, kept beside the pop-up run, and the
// kernel's own small state.
struct PopupLocals {
    StackPointer interruptedStack;
    uint16_t interruptedPsp;
    pc::Far interruptedDta;
    uint8_t breakState;
    uint16_t criticalHandlerOffset;  // the pop-up's INT 24h entry in the kernel segment, 0 = none
    uint8_t handlersActive;          // installed and not given up by an unload
    uint8_t sideKick;                // the resident program in front of the timer is incompatible
    uint8_t bell;                    // the byte written to standard output for a refused pop-up
    uint8_t netRequest[3];           // the network check's request: length word, subfunction
    uint8_t netReply[7];             // its reply: length word, access level, object identifier
    uint8_t powerOffSlot;            // the pop-up slot of the power-off procedure, 0 = none
    uint8_t runningSlot;             // the slot whose procedure runs now, 0 = none
    uint8_t inPowerOff;              // the power-off run is answering a notice
    // The last notice was answered with nothing of the text left only in the image, and no
    // pop-up ran since: once the PC is off the swap medium goes.
    uint8_t letGoAtPowerOff;
    uint8_t spare[2];
};
static_assert(sizeof(PopupLocals) == 32);

// Bytes kept for the kernel's handler entries (code bytes live in the kernel's memory).
constexpr uint16_t kHandlerCodeBytes = 512;

struct ResidentPart {
    KernelData kernel;
    SwapLocals swap;
    PopupLocals popup;
    uint8_t code[kHandlerCodeBytes];
};

#pragma pack(pop)

static_assert(offsetof(ResidentPart, kernel) == 0);
static_assert(offsetof(ResidentPart, swap) == sizeof(KernelData));
static_assert(offsetof(ResidentPart, popup) == sizeof(KernelData) + sizeof(SwapLocals));
static_assert(offsetof(ResidentPart, code) == sizeof(KernelData) + sizeof(SwapLocals) + sizeof(PopupLocals));

constexpr uint16_t kPspParagraphs = 0x10;
// Paragraphs of the resident part after the PSP; the instance layout reserves exactly these.
constexpr uint16_t kResidentParagraphs = uint16_t((sizeof(ResidentPart) + 15) / 16);
// Paragraphs that going resident keeps: the PSP and the resident part.
constexpr uint16_t kKeptParagraphs = uint16_t(kPspParagraphs + kResidentParagraphs);
static_assert(kKeptParagraphs * 16 <= 4096, "the resident block stays within 4 KB");

// The kernel segment of the program whose PSP is `psp`: KernelData sits at its offset 0.
constexpr pc::Segment kernelSegment(pc::Segment psp) { return pc::Segment(uint16_t(psp.value + kPspParagraphs)); }
// The first paragraph of the swapped region.
constexpr pc::Segment swappedRegionSegment(pc::Segment psp) {
    return pc::Segment(uint16_t(psp.value + kKeptParagraphs));
}

inline ResidentPart& residentPart(pc::Machine& m, pc::Segment psp) {
    return m.mem().at<ResidentPart>(pc::Far(0, kernelSegment(psp).value));
}
inline KernelData& kernelData(pc::Machine& m, pc::Segment psp) { return residentPart(m, psp).kernel; }

}  // namespace resident
