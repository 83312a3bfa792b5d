/*
 * Decides whether a colour pair shows its colour or its mono byte, and supplies the built-in
 * colour set. The choice lives in the machine's toolkit data, so attrOf follows a changed choice
 * on its next call.
 */
#include "toolkit/colors.h"

#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

// A value above Mono falls back to Auto, so 3 is stored as 0.
void setColorChoice(pc::Machine& m, uint8_t c) { toolkitData(m).colorChoice = c <= choice::Mono ? c : choice::Auto; }

uint8_t colorChoice(pc::Machine& m) { return toolkitData(m).colorChoice; }

bool usingMono(pc::Machine& m) {
    ToolkitData& d = toolkitData(m);
    // The video mode and display type tested below come from the screen data, which must be read
    // once before they mean anything.
    if (!d.screenKnown) refreshScreen(m);
    // Auto also takes the mono bytes when the BIOS reports a monochrome display.
    return config::useMono(d.colorChoice, d.videoMode) || (d.colorChoice == choice::Auto && d.monoDisplay);
}

uint8_t attrOf(pc::Machine& m, AttrPair p) { return config::attribute(p, usingMono(m)); }

namespace {
// Pairs in the roles of colors.h: blue windows, cyan headers and selections.
constexpr ColorSet makeDefaultSet() {
    ColorSet s{};
    // Position is the role number: entry 20, the selected item, is 0x3E in colour and 0x70 in
    // mono.
    constexpr AttrPair pairs[kPairsPerSet] = {
        {0x1E, 0x0F}, {0x1C, 0x07}, {0x1B, 0x07}, {0x3F, 0x70}, {0x08, 0x70}, {0x4F, 0x70}, {0x30, 0x07}, {0x30, 0x07},
        {0x30, 0x07}, {0x31, 0x0F}, {0x31, 0x0F}, {0x17, 0x07}, {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x3E, 0x70},
        {0x5F, 0x70}, {0x31, 0x0F}, {0x31, 0x0F}, {0x31, 0x0F}, {0x3E, 0x70}, {0x17, 0x07}, {0x1F, 0x0F}, {0x1F, 0x0F},
        {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x5F, 0x70}, {0x4F, 0x70}};
    for (int i = 0; i < kPairsPerSet; ++i) s.pair[i] = pairs[i];
    return s;
}
constexpr ColorSet kDefaultSet = makeDefaultSet();
}  // namespace

const ColorSet& defaultColorSet() { return kDefaultSet; }

}  // namespace toolkit
