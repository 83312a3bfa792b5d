// The quick-reference chart's lines, column by column, and their attributes.
#include "utilities/chart_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace utilities::chart {
namespace {

// The three attributes differ, so a test can tell from a cell which of them was used.
constexpr Attrs kAttrs{0x07, 0x17, 0x1F};

TEST(ChartLines, KnownValuesMatchTheChartColumnByColumn) {
    struct Case {
        uint8_t value;
        const char* text;  // column 6 (the byte itself) shown as '@'
    } cases[] = {
        {0, "  0  @  00000000  00  NUL      ^Break           * * * Black    Black   Invis  "},
        {7, "  7  @  00000111  07  BEL  ^G           6       * * * Lt Gray  Black   Dim    "},
        {13, " 13  @  00001101  0D  CR   ^M           =       * * * Pink     Black   Intense"},
        {27, " 27  @  00011011  1B  ESC  ^[  Alt]     ]       * * * Lt Cyan  Blue    Intense"},
        {65, " 65  @  01000001  41  A    A   F7       F7      * * * Blue     Red     Dim Und"},
        {127, "127  @  01111111  7F  DEL  ^BS Alt8             * * * White    Lt Gray Intense"},
        {128, "128  @  10000000  80           Alt9             * * * Black    Black   Invis  "},
        {255, "255  @  11111111  FF                            * * * White    Lt Gray Intense"},
        {32, " 32  @  00100000  20  SP   SP  AltD     D       * * * Black    Green   Dim    "},
    };
    for (const Case& c : cases) {
        Line l = line(c.value, true, kAttrs);
        // The string is built from a view that carries its length, so the zero byte of value 0
        // does not cut it short.
        std::string got(l.view());
        EXPECT_EQ(uint8_t(got[5]), c.value) << int(c.value);
        // The table holds '@' because a zero byte would end its C string early; the real byte has
        // been checked just above.
        got[5] = '@';
        EXPECT_EQ(got, c.text) << int(c.value);
    }
}

TEST(ChartLines, FieldsUseTheirAttributes) {
    // Column indexes count from 0. The value 65 is 0x41, foreground 1 on background 4, which the
    // chart names Blue on Red.
    Line l = line(65, true, kAttrs);
    EXPECT_EQ(l.attrs[0], kAttrs.text);    // Dec
    EXPECT_EQ(l.attrs[5], kAttrs.chart);   // Chr
    EXPECT_EQ(l.attrs[18], kAttrs.text);   // Hex
    EXPECT_EQ(l.attrs[31], kAttrs.chart);  // Extended: F7 is on every keyboard
    EXPECT_EQ(l.attrs[48], 65);            // the sample in the value itself
    EXPECT_EQ(l.attrs[54], kAttrs.chart);
    EXPECT_EQ(line(133, true, kAttrs).attrs[31], kAttrs.alt);   // F11: enhanced keyboard
    EXPECT_EQ(line(236, true, kAttrs).attrs[31], kAttrs.text);  // mouse codes
    EXPECT_EQ(std::string(line(236, true, kAttrs).view().substr(31, 9)), "ClkCenter");

    // 0x8F: blinking keeps three background bits and marks the names; bright shows all four.
    Line on = line(0x8F, true, kAttrs), off = line(0x8F, false, kAttrs);
    EXPECT_EQ(std::string(on.view().substr(48)), "* * * White    Black   Intense");
    EXPECT_EQ(std::string(off.view().substr(48)), "* * * White    Dk Gray Intense");
    // With blinking on, bit 7 is left out of the sample: 0x8F & 0x7F is 0x0F, whose background 0
    // is Black. With it off, all four background bits give 8, Dk Gray, and the sample keeps the
    // whole value.
    EXPECT_EQ(on.attrs[48], 0x0F);
    EXPECT_EQ(off.attrs[48], 0x8F);
    EXPECT_EQ(on.attrs[54], kAttrs.alt);
    EXPECT_EQ(on.attrs[71], kAttrs.alt);
    EXPECT_EQ(off.attrs[54], kAttrs.chart);
}

TEST(ChartLines, MonochromeMeanings) {
    // A foreground whose low three bits are 1 means underlined, so 0x71 is Dim Und despite its
    // background 7, and bit 3 turns Dim into Int. With those three bits at 0, background 7 gives
    // Reverse and background 0 gives Invis. Blanks fill the shorter names to seven characters.
    struct Case {
        uint8_t attr;
        const char* meaning;
    } cases[] = {{0x70, "Reverse"}, {0xF8, "Reverse"}, {0x01, "Dim Und"}, {0x09, "Int Und"}, {0x08, "Invis  "},
                 {0x0F, "Intense"}, {0x07, "Dim    "}, {0x81, "Dim Und"}, {0x71, "Dim Und"}};
    for (const Case& c : cases) EXPECT_EQ(monoMeaning(c.attr), c.meaning) << int(c.attr);
}

TEST(ChartLines, KeyNamesOfBothTables) {
    // One code is looked up in both tables, where it can mean different keys: 84 is ShF1 as an
    // extended code and SysReq as a scan code. An empty string means the code has no name. 166 and
    // 240 come right after a named extended code, so a table shifted by one entry shows up there.
    struct Case {
        uint8_t code;
        const char *extended, *scan;
    } cases[] = {{1, "AltEsc", "Esc"},   {28, "AltEnter", "Enter"},
                 {43, "Alt\\", "\\"},    {59, "F1", "F1"},
                 {84, "ShF1", "SysReq"}, {85, "ShF2", ""},
                 {87, "ShF4", "F11"},    {88, "ShF5", "F12"},
                 {89, "ShF6", ""},       {113, "AltF10", ""},
                 {148, "^Tab", ""},      {149, "", ""},
                 {165, "AltTab", ""},    {166, "", ""},
                 {239, "ClkLeft", ""},   {240, "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(extendedName(c.code), c.extended) << int(c.code);
        EXPECT_EQ(scanName(c.code), c.scan) << int(c.code);
    }
}

}  // namespace
}  // namespace utilities::chart
