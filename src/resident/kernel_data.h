// The resident kernel's data block and the layout of the resident part of MORVA's block:
//   PSP | kernel segment: KernelData, SwapLocals, PopupLocals, handler code | swapped region
// The kernel segment starts on the paragraph right after the PSP; its handlers run with it
// as their data segment, so KernelData is at DS:0 for them. Everything here keeps its bytes
// while the image is out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/counted_string.h"
#include "pc/types.h"
#include "resident/install_record.h"

namespace resident {

#pragma pack(push, 1)

// One hooked interrupt of the kernel.
struct VectorSlot {
    uint8_t number;
    pc::Far previous;  // the vector found when installing: where the handler chains
    pc::Far own;       // the kernel's handler entry
    uint8_t inUse;
};
static_assert(sizeof(VectorSlot) == 10);
static_assert(offsetof(VectorSlot, previous) == 1);
static_assert(offsetof(VectorSlot, own) == 5);
static_assert(offsetof(VectorSlot, inUse) == 9);

struct StackPointer {
    uint16_t offset;
    uint16_t segment;
};
static_assert(sizeof(StackPointer) == 4);

struct SavedMouseHandler {
    uint16_t mask;
    uint16_t offset;
    uint16_t segment;
};
static_assert(sizeof(SavedMouseHandler) == 6);

// Indexes into KernelData::savedVectors, in the order the vectors are saved at start.
namespace saved {
constexpr int kInt05 = 0, kInt08 = 1, kInt09 = 2, kInt10 = 3, kInt13 = 4, kInt14 = 5, kInt16 = 6, kInt17 = 7,
              kInt25 = 8, kInt26 = 9, kInt28 = 10;
constexpr int kInt34 = 11;  // 34h to 3Eh follow in order: kInt34 + (n - 0x34)
constexpr int kInt02 = 22, kInt75 = 23;
constexpr int kCount = 24;
// The interrupt number saved at index i.
constexpr uint8_t number(int i) {
    constexpr uint8_t kFirst[11] = {0x05, 0x08, 0x09, 0x10, 0x13, 0x14, 0x16, 0x17, 0x25, 0x26, 0x28};
    if (i < kInt34) return kFirst[i];
    if (i < kInt02) return uint8_t(0x34 + (i - kInt34));
    return i == kInt02 ? 0x02 : 0x75;
}
}  // namespace saved

// Indexes into KernelData::handlerOffsets.
namespace entry {
constexpr int kInt05 = 0, kInt08 = 1, kInt09 = 2, kInt13 = 3, kInt16 = 4, kInt25 = 5, kInt26 = 6, kInt28 = 7,
              kInt10 = 8, kInt14 = 9, kInt17 = 10, kDoNothing = 11, kRemote = 12;
constexpr int kCount = 13;
}  // namespace entry

// Bits of KernelData::busyWord: one per guarded service in progress.
namespace busy {
constexpr uint16_t kInt05 = 0x0001, kInt08 = 0x0002, kInt09 = 0x0004, kInt10 = 0x0008, kInt13 = 0x0010, kInt14 = 0x0020,
                   kInt16 = 0x0040, kInt17 = 0x0080, kInt25 = 0x0100, kInt26 = 0x0200, kInt28 = 0x0400, kPopup = 0x0800;
}  // namespace busy

// Bits of KernelData::kernelFlags.
constexpr uint16_t kFlagMousePresent = 0x0001;
constexpr uint16_t kFlagEmsMode = 0x0008;

// Values of KernelData::swapErrorCode.
constexpr uint16_t kSwapOk = 0, kSwapEmsMapFailed = 4, kSwapFileFailed = 5;

constexpr int kPopupSlots = 8;
constexpr int kVectorSlots = 15;
constexpr int kHotkeyScanCodes = 89;  // scan codes 0 to 88
constexpr int kSwapNameBytes = 68;    // a full swap file name with its terminating 0
constexpr uint16_t kCountdownTicks = 36;

constexpr char kSwappingInText[] = "Swapping in...";
constexpr char kSwappingOutText[] = "Swapping out...";
constexpr char kFatalSwapText[] = "Fatal error swapping between file and memory. Restart with <Ctrl>,<Alt><Del>.";

struct KernelData {
    uint16_t swapErrorCode;
    uint32_t bytesLeft;
    uint8_t privateStack[256];
    uint16_t privateStackTop;
    uint8_t imageInMemory;
    uint8_t imageSaved;
    uint8_t networkLoginAtStart;
    uint8_t criticalCheckValid;
    pc::Far savedVectors[saved::kCount];
    pc::Far savedInt21;
    uint8_t criticalErrorCode;
    uint16_t programDataSegment;
    pc::Far programDta;
    uint16_t programPsp;
    uint16_t arenaHeaderSegment;
    uint8_t enhancedKeyboard;
    uint8_t dos3Flag;
    uint16_t busyWord;
    pc::Far popupProcedures[kPopupSlots];
    StackPointer popupStacks[kPopupSlots];
    uint8_t pendingFlags[kPopupSlots];
    uint8_t hotkeySlots[kHotkeyScanCodes];
    uint8_t hotkeyMasks[kHotkeyScanCodes];
    VectorSlot vectorSlots[kVectorSlots];  // slot n (1 to 15) is vectorSlots[n - 1]
    uint16_t pendingCountdown;
    uint8_t pendingSlot;
    uint8_t popupsEnabled;
    uint16_t dosVersion;  // major in the high byte
    uint16_t emsPages;
    uint32_t imageSize;
    uint16_t emsHandle;
    uint16_t emsPageFrame;
    uint16_t fileHandle;
    uint8_t emsMode;
    uint8_t diskMode;
    uint8_t swapMessageSwitch;
    uint8_t messageAttribute;
    uint8_t messageRow;
    InstallRecord installRecord;
    pc::CountedString<20> residentName;
    uint8_t recordRegistered;
    uint8_t releaseRequest;
    uint8_t swappingActive;
    char swapFile1[kSwapNameBytes];
    char swapFile2[kSwapNameBytes];
    uint16_t handlerOffsets[entry::kCount];
    pc::Far savedVectorTable[256];
    uint8_t remoteSlot;
    uint16_t returnStackSegment;
    uint16_t returnStackOffset;
    pc::Far returnAddress;
    pc::Far saved3F;
    uint16_t kernelFlags;
    SavedMouseHandler savedMouseHandler;
    uint16_t swapFileAttribute;
    pc::Far inDosPointer;
    uint16_t blockSize;  // paragraphs
    pc::Far criticalErrorPointer;
    uint16_t countdownStart;
    uint8_t inPopup;
    pc::CountedString<sizeof(kSwappingInText) - 1> swappingInText;
    pc::CountedString<sizeof(kSwappingOutText) - 1> swappingOutText;
    pc::CountedString<sizeof(kFatalSwapText) - 1> fatalText;
};

#pragma pack(pop)

static_assert(offsetof(KernelData, swapErrorCode) == 0);
static_assert(offsetof(KernelData, bytesLeft) == 2);
static_assert(offsetof(KernelData, privateStack) == 6);
static_assert(offsetof(KernelData, privateStackTop) == 262);
static_assert(offsetof(KernelData, imageInMemory) == 264);
static_assert(offsetof(KernelData, imageSaved) == 265);
static_assert(offsetof(KernelData, networkLoginAtStart) == 266);
static_assert(offsetof(KernelData, criticalCheckValid) == 267);
static_assert(offsetof(KernelData, savedVectors) == 268);
static_assert(offsetof(KernelData, savedInt21) == 364);
static_assert(offsetof(KernelData, criticalErrorCode) == 368);
static_assert(offsetof(KernelData, programDataSegment) == 369);
static_assert(offsetof(KernelData, programDta) == 371);
static_assert(offsetof(KernelData, programPsp) == 375);
static_assert(offsetof(KernelData, arenaHeaderSegment) == 377);
static_assert(offsetof(KernelData, enhancedKeyboard) == 379);
static_assert(offsetof(KernelData, dos3Flag) == 380);
static_assert(offsetof(KernelData, busyWord) == 381);
static_assert(offsetof(KernelData, popupProcedures) == 383);
static_assert(offsetof(KernelData, popupStacks) == 415);
static_assert(offsetof(KernelData, pendingFlags) == 447);
static_assert(offsetof(KernelData, hotkeySlots) == 455);
static_assert(offsetof(KernelData, hotkeyMasks) == 544);
static_assert(offsetof(KernelData, vectorSlots) == 633);
static_assert(offsetof(KernelData, pendingCountdown) == 783);
static_assert(offsetof(KernelData, pendingSlot) == 785);
static_assert(offsetof(KernelData, popupsEnabled) == 786);
static_assert(offsetof(KernelData, dosVersion) == 787);
static_assert(offsetof(KernelData, emsPages) == 789);
static_assert(offsetof(KernelData, imageSize) == 791);
static_assert(offsetof(KernelData, emsHandle) == 795);
static_assert(offsetof(KernelData, emsPageFrame) == 797);
static_assert(offsetof(KernelData, fileHandle) == 799);
static_assert(offsetof(KernelData, emsMode) == 801);
static_assert(offsetof(KernelData, diskMode) == 802);
static_assert(offsetof(KernelData, swapMessageSwitch) == 803);
static_assert(offsetof(KernelData, messageAttribute) == 804);
static_assert(offsetof(KernelData, messageRow) == 805);
static_assert(offsetof(KernelData, installRecord) == 806);
static_assert(offsetof(KernelData, residentName) == 832);
static_assert(offsetof(KernelData, recordRegistered) == 853);
static_assert(offsetof(KernelData, releaseRequest) == 854);
static_assert(offsetof(KernelData, swappingActive) == 855);
static_assert(offsetof(KernelData, swapFile1) == 856);
static_assert(offsetof(KernelData, swapFile2) == 924);
static_assert(offsetof(KernelData, handlerOffsets) == 992);
static_assert(offsetof(KernelData, savedVectorTable) == 1018);
static_assert(offsetof(KernelData, remoteSlot) == 2042);
static_assert(offsetof(KernelData, returnStackSegment) == 2043);
static_assert(offsetof(KernelData, returnStackOffset) == 2045);
static_assert(offsetof(KernelData, returnAddress) == 2047);
static_assert(offsetof(KernelData, saved3F) == 2051);
static_assert(offsetof(KernelData, kernelFlags) == 2055);
static_assert(offsetof(KernelData, savedMouseHandler) == 2057);
static_assert(offsetof(KernelData, swapFileAttribute) == 2063);
static_assert(offsetof(KernelData, inDosPointer) == 2065);
static_assert(offsetof(KernelData, blockSize) == 2069);
static_assert(offsetof(KernelData, criticalErrorPointer) == 2071);
static_assert(offsetof(KernelData, countdownStart) == 2075);
static_assert(offsetof(KernelData, inPopup) == 2077);
static_assert(offsetof(KernelData, swappingInText) == 2078);
static_assert(offsetof(KernelData, swappingOutText) == 2093);
static_assert(offsetof(KernelData, fatalText) == 2109);
static_assert(sizeof(KernelData) == 2187);

// Clears the block and sets the constants a kernel starts with: message attribute 70h on
// row 24, swap messages on, hidden-and-system swap files, the 36-tick countdown, the private
// stack's top and the message texts.
void initKernelData(KernelData& kd);

}  // namespace resident
