/*
 * Puts the kernel's data block into its starting state, zeroing everything before the non-zero
 * constants go in.
 */
#include "resident/kernel_data.h"

#include <cstddef>

namespace resident {

void initKernelData(KernelData& kd) {
    kd = KernelData{};
    kd.criticalCheckValid = 1;
    kd.messageAttribute = 0x70;
    kd.messageRow = 24;
    kd.swapMessageSwitch = 1;
    kd.swapFileAttribute = 6;  // hidden and system
    kd.countdownStart = kCountdownTicks;
    // The stack grows downward, so its top is one past the array: 6 + 256 = 262.
    kd.privateStackTop = uint16_t(offsetof(KernelData, privateStack) + sizeof kd.privateStack);
    kd.swappingInText = kSwappingInText;
    kd.swappingOutText = kSwappingOutText;
    kd.fatalText = kFatalSwapText;
}

}  // namespace resident
