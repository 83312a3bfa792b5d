/*
 * Gives access to one instance's data and maps each installable block to its storage there. The
 * spans from workingCopy are views, so whatever is read or copied through them lands directly in
 * MorinstData, and saving uses the same mapping.
 */
#include "installer/morinst_data.h"

#include <cstring>

#include "toolkit/settings.h"

namespace installer {

MorinstData& morinstData(pc::Machine& m) { return m.data<MorinstData>(); }

// A block outside the install order gives an empty span, so a block added to that order needs a
// case here too.
std::span<uint8_t> workingCopy(MorinstData& d, config::BlockId id) {
    switch (id) {
    case config::BlockId::Config: return {reinterpret_cast<uint8_t*>(&d.config), sizeof d.config};
    case config::BlockId::CalendarKeys: return d.calendarKeys;
    case config::BlockId::CalculatorKeys: return d.calculatorKeys;
    case config::BlockId::EditorKeys: return d.editorKeys;
    case config::BlockId::QuickRefKeys: return d.quickRefKeys;
    case config::BlockId::Colors: return {reinterpret_cast<uint8_t*>(&d.colors), sizeof d.colors};
    default: return {};
    }
}

void initWorkingCopies(pc::Machine& m, MorinstData& d) {
    for (config::BlockId id : config::kInstallOrder) {
        std::span<uint8_t> copy = workingCopy(d, id);
        std::span<const uint8_t> shipped = toolkit::block(m, id).data;
        // The shorter length wins, so a shipped block of another size can neither overrun the copy
        // nor be read past its end.
        std::memcpy(copy.data(), shipped.data(), std::min(copy.size(), shipped.size()));
    }
}

const toolkit::ColorSet& ownColorSet() {
    static constexpr toolkit::ColorSet kOwn{{
        {0x1F, 0x0F}, {0x1E, 0x0F}, {0x1A, 0x07}, {0x2F, 0x70}, {0x08, 0x0F}, {0x4F, 0x09}, {0x1A, 0x07}, {0x1A, 0x07},
        {0x17, 0x07}, {0x1F, 0x0F}, {0x2F, 0x70}, {0x17, 0x07}, {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x1F, 0x70},
        {0x3F, 0x70}, {0x31, 0x0F}, {0x31, 0x0F}, {0x31, 0x0F}, {0x2F, 0x70}, {0x17, 0x07}, {0x1F, 0x0F}, {0x1F, 0x0F},
        {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x3F, 0x70}, {0x4F, 0x70},
    }};
    return kOwn;
}

}  // namespace installer
