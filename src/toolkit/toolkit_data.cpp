#include "toolkit/toolkit_data.h"

#include <cstring>
#include <stdexcept>

#include "pc/dos/instance.h"
#include "toolkit/command_window.h"
#include "toolkit/screen.h"

namespace toolkit {

ToolkitData& toolkitData(pc::Machine& m) {
    // Segment 0 holds the interrupt vectors: a program must have its data segment first.
    if (m.dataSegment().value == 0) throw std::logic_error("toolkit used without a program data segment");
    return m.mem().at<ToolkitData>(pc::Far(kToolkitDataOffset, m.dataSegment().value));
}

pc::Far toolkitFar(pc::Machine& m, size_t fieldOffset) {
    return pc::Far(uint16_t(kToolkitDataOffset + fieldOffset), m.dataSegment().value);
}

void initToolkit(pc::Machine& m, pc::ImageHeap& heap) {
    ToolkitData& d = toolkitData(m);
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.heapBegin = uint32_t(reinterpret_cast<uint8_t*>(&heap) - m.mem().ptr(uint32_t(0)));
    d.normalAttr = 0x07;
    d.highAttr = 0x0F;
    d.pointerChar = 0x04;
    d.pointerAttr = 0x4F;
    d.defaultWindowOptions = kDefaultWindowOptions;
    // Until the program puts in the blocks of its own file: those it was built with.
    d.blocks = config::builtInBlocks();
    refreshScreen(m);
}

void initToolkit(pc::Machine& m) { initToolkit(m, pc::dos::Instance::heap(m)); }

uint16_t defaultWindowOptions(pc::Machine& m) { return toolkitData(m).defaultWindowOptions; }
void setDefaultWindowOptions(pc::Machine& m, uint16_t options) { toolkitData(m).defaultWindowOptions = options; }

pc::ImageHeap& imageHeap(pc::Machine& m) { return pc::ImageHeap::at(m.mem(), toolkitData(m).heapBegin); }

}  // namespace toolkit
