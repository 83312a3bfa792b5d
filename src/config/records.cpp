/*
 * Reads meaning out of the raw bytes of a stored configuration record and picks the display
 * attribute of a colour pair. The functions keep no state of their own, and textEncodingByte alone
 * gives a caller a pointer to write through. For a pair, useMono yields the flag that attribute
 * takes, and attribute falls back on monoOf.
 */
#include "config/records.h"

namespace config {

uint32_t editorOptions(const ConfigRecord& c, uint32_t builtIn) {
    const struct {
        uint8_t on;
        uint32_t bit;
    } bits[] = {
        {c.AutoIndent, editor_option::AutoIndent},
        {c.WordWrap, editor_option::WordWrap},
        {c.DeleteJoinsLines, editor_option::DeleteJoinsLines},
        {c.IndentStartsPara, editor_option::IndentStartsPara},
        {c.MakeBackups, editor_option::MakeBackups},
        {c.SmartTabs, editor_option::SmartTabs},
        {c.WrapAtColumn1, editor_option::WrapAtColumn1},
    };
    uint32_t options = builtIn;
    // Any nonzero byte counts as on. A zero byte clears the bit even when builtIn has it set.
    for (const auto& b : bits) options = b.on ? (options | b.bit) : (options & ~b.bit);
    return options;
}

pc::CountedString<79> defaultFileSpec(const ConfigRecord& c) {
    pc::CountedString<79> pattern(c.DefaultFileSpec.view());
    // The dot goes in even when the extension is empty. Full fields give 64 + 1 + 4 = 69
    // characters, which fit.
    pattern.push_back('.');
    pattern.append(c.DefaultExtension.view());
    return pattern;
}

uint8_t* textEncodingByte(ConfigRecord& c) { return reinterpret_cast<uint8_t*>(&c.DefaultExtension.chars[3]); }

TextEncoding textEncoding(const ConfigRecord& c) {
    bool utf8 = c.DefaultExtension.len <= 3 && c.DefaultExtension.chars[3] != 0;
    return utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

uint8_t printerPort(const ConfigRecord& c) { return c.PrinterPort >= 1 && c.PrinterPort <= 3 ? c.PrinterPort : 1; }

bool validHotKey(uint16_t hotKey) {
    const uint8_t shift = uint8_t(hotKey >> 8), scan = uint8_t(hotKey);
    const bool scanOk = (scan >= 0x01 && scan <= 0x54) || scan == 0x57 || scan == 0x58;
    return shift >= 0x01 && shift <= 0x0F && scanOk;
}

uint8_t monoOf(uint8_t colorAttr) {
    const uint8_t blink = colorAttr & 0x80;
    const uint8_t fg = colorAttr & 0x0F;
    const uint8_t bg = (colorAttr >> 4) & 0x07;
    const uint8_t base = fg & 0x07;
    const bool bright = (fg & 0x08) && fg != 0x08;  // dark grey reads as normal text

    // The four-bit foreground is compared, so bright blue on blue (0x19) stays visible and gives
    // 0x09.
    if (fg == bg) return blink;                                           // invisible stays invisible
    const bool lightBg = bg == 2 || bg == 3 || bg == 6 || bg == 7;        // green cyan brown grey
    // Black on red (0x40) gives 0x70, while white on blue (0x1F) passes on and gives 0x0F.
    if (lightBg || (bg != 0 && base == 0)) return uint8_t(blink | 0x70);  // reverse video
    if (base == 1) return uint8_t(blink | (bright ? 0x09 : 0x01));        // blue: underline
    return uint8_t(blink | (bright ? 0x0F : 0x07));
}

bool useMono(uint8_t colorChoice, uint8_t videoMode) {
    switch (ColorChoice(colorChoice)) {
    case ColorChoice::Color: return false;
    case ColorChoice::Mono: return true;
    default: return videoMode == 0 || videoMode == 2 || videoMode == 7;
    }
}

uint8_t attribute(AttrPair p, bool mono) {
    if (!mono) return p.color;
    return p.mono == 0xFF ? monoOf(p.color) : p.mono;
}

}  // namespace config
