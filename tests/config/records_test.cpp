// The shipped configuration and colour records, the helpers derived from them, and the
// colour choice with the mono mapping.
#include <gtest/gtest.h>

#include <cstring>

#include "config/blocks.h"
#include "config/records.h"
#include "pc/counted_string.h"

namespace config {
namespace {

// Reads the record through its fields and through raw bytes, so a field that moved fails here even
// if its value is still right: offsets matter because the record is also patched inside the
// executable.
TEST(ConfigRecordTest, ShippedDefaults) {
    const ConfigRecord& c = configRecord();
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(raw[0], 0x0F) << "HotKey stored low byte first";
    EXPECT_EQ(raw[1], 0x08);
    EXPECT_EQ(c.HotKeyPrompt.view(), "Alt+Tab");
    EXPECT_EQ(c.SwapPath.view(), "C:\\");
    EXPECT_EQ(c.SwapName1.view(), "MORSWAP1.$$$");
    EXPECT_EQ(c.SwapName2.view(), "MORSWAP2.$$$");
    // Listed in storage order, since the loop pairs flags[i] with the raw byte at 0x65 + i.
    // TabSize, the twelfth entry, is therefore expected at 0x70.
    const uint8_t flags[] = {c.UseEms,      c.ShowSwapMessage, c.UseMouse,         c.ColorChoice,
                             c.AutoIndent,  c.WordWrap,        c.DeleteJoinsLines, c.IndentStartsPara,
                             c.MakeBackups, c.SmartTabs,       c.WrapAtColumn1,    c.TabSize};
    const uint8_t expected[] = {1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 8};
    for (size_t i = 0; i < sizeof flags; ++i) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << (0x65 + i));
        EXPECT_EQ(flags[i], expected[i]);
        EXPECT_EQ(raw[0x65 + i], expected[i]);
    }
    EXPECT_EQ(c.DefaultExtension.view(), "*");
    EXPECT_EQ(c.DefaultFileSpec.view(), "*");
    EXPECT_EQ(c.PrinterPort, 1);
    // String fields hold zero bytes after their text.
    for (size_t i = 1; i < 64; ++i) EXPECT_EQ(raw[0x77 + i], 0) << "DefaultFileSpec byte " << i;
    // A string field is a length byte followed by its text. The literal is split because a hex
    // escape takes every hex digit after it: joined, "\x03C" would be the single byte 0x3C.
    EXPECT_EQ(std::memcmp(raw + 0x0A,
                          "\x03"
                          "C:\\",
                          4),
              0);
}

TEST(ConfigRecordTest, EditorOptionsFollowTheSevenBooleans) {
    ConfigRecord c = configRecord();
    // Built-in bits outside the seven stay as they are; each boolean sets or clears its bit.
    const uint32_t builtIn = 0x80000001u | editor_option::DeleteJoinsLines;
    // The shipped record has AutoIndent, WordWrap, MakeBackups and SmartTabs on, which gives the
    // four added bits. DeleteJoinsLines is off, so its bit, set in builtIn, must be gone from the
    // result, while 0x80000001 passes through.
    uint32_t o = editorOptions(c, builtIn);
    EXPECT_EQ(o, 0x80000001u | 0x00000002u | 0x00000008u | 0x00000800u | 0x01000000u);
    c.AutoIndent = 0;
    c.WrapAtColumn1 = 1;
    c.IndentStartsPara = 1;
    // Starting from zero, a bit found set can only have come from the record.
    o = editorOptions(c, 0);
    EXPECT_EQ(o & editor_option::AutoIndent, 0u);
    EXPECT_EQ(o & editor_option::WrapAtColumn1, 0x00004000u);
    EXPECT_EQ(o & editor_option::IndentStartsPara, 0x00000040u);
}

TEST(ConfigRecordTest, DefaultFileSpecAndPrinterPort) {
    ConfigRecord c = configRecord();
    EXPECT_EQ(defaultFileSpec(c).view(), "*.*");
    c.DefaultFileSpec.assign("C:\\DOCS\\*");
    c.DefaultExtension.assign("TXT");
    EXPECT_EQ(defaultFileSpec(c).view(), "C:\\DOCS\\*.TXT");
    c.DefaultFileSpec.assign(std::string(64, 'D'));
    c.DefaultExtension.assign("ABCD");
    // 64 characters of the file spec, the dot and 4 of the extension: the result needs more room
    // than the DefaultFileSpec field itself has.
    EXPECT_EQ(defaultFileSpec(c).size(), 69u);
    c.DefaultFileSpec.len = 250;  // damaged length byte: read as the capacity
    EXPECT_EQ(defaultFileSpec(c).view(), std::string(64, 'D') + ".ABCD");

    // Only 1 to 3 are used as stored; a value on either side falls back to port 1.
    const struct { uint8_t stored, used; } ports[] = {{1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 1}, {255, 1}};
    for (auto p : ports) {
        c.PrinterPort = p.stored;
        EXPECT_EQ(printerPort(c), p.used) << "stored " << int(p.stored);
    }
}

TEST(ConfigRecordTest, TheNewTextEncodingSitsBehindAShortExtension) {
    ConfigRecord c = configRecord();
    EXPECT_EQ(textEncoding(c), TextEncoding::Cp437);  // as shipped
    // This is the slot of the extension's fourth character, which an extension of three or fewer
    // leaves free.
    EXPECT_EQ(textEncodingByte(c) - reinterpret_cast<uint8_t*>(&c), 0x75);
    const struct {
        const char* extension;
        uint8_t stored;
        TextEncoding read;
    } cases[] = {
        {"*", 1, TextEncoding::Utf8},    {"TXT", 1, TextEncoding::Utf8}, {"", 1, TextEncoding::Utf8},
        {"TXT", 0, TextEncoding::Cp437}, {"TXT", 7, TextEncoding::Utf8},  // as MORINST's choice shows it
    };
    // The extension goes in before the encoding byte: setting a counted string clears the bytes
    // behind its text, so the other order would wipe the choice.
    for (const auto& k : cases) {
        c.DefaultExtension.assign(k.extension);
        *textEncodingByte(c) = k.stored;
        EXPECT_EQ(textEncoding(c), k.read) << k.extension << " " << int(k.stored);
        EXPECT_EQ(c.DefaultExtension.view(), k.extension);
        EXPECT_EQ(defaultFileSpec(c).view(), std::string("*.") + k.extension);
    }
    // A four-character extension keeps its fourth character, and new texts stay CP437.
    c.DefaultExtension.assign("ABC\x01");
    // The fourth character has the value 1, which behind a shorter extension would select UTF-8.
    // With length 4 the byte belongs to the text and must not be read as an encoding.
    EXPECT_EQ(c.DefaultExtension.size(), 4u);
    EXPECT_EQ(textEncoding(c), TextEncoding::Cp437);
}

TEST(ConfigRecordTest, HotKeyValidity) {
    const struct {
        uint16_t word;
        bool valid;
    } cases[] = {{0x080F, true},  {0x0F44, true},  {0x0158, true},  {0x0157, true},  {0x0F54, true},  {0x0855, false},
                 {0x0856, false}, {0x0859, false}, {0x0800, false}, {0x000F, false}, {0x100F, false}, {0x0101, true}};
    // The cases sit on the edges. Low bytes 0x54, 0x57 and 0x58 pass, while 0x00, 0x55, 0x56 and
    // 0x59 fail; high bytes 0x01 and 0x0F pass, while 0x00 and 0x10 fail.
    for (auto c : cases) EXPECT_EQ(validHotKey(c.word), c.valid) << std::hex << c.word;
}

TEST(ColorRecordTest, ShippedSets) {
    const ColorRecord& r = colorRecord();
    // Colour and mono byte of each pair, shared by the five sets; just pairs 0 and 2 are replaced
    // per set below.
    const uint8_t set1[31][2] = {
        {0x1E, 0x0F}, {0x1C, 0x07}, {0x13, 0x07}, {0x3F, 0x70}, {0x08, 0x70}, {0x4F, 0x70}, {0x30, 0x07}, {0x30, 0x07},
        {0x30, 0x07}, {0x31, 0x0F}, {0x31, 0x0F}, {0x17, 0x07}, {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x3E, 0x70},
        {0x5F, 0x70}, {0x31, 0x0F}, {0x31, 0x0F}, {0x31, 0x0F}, {0x3E, 0x70}, {0x17, 0x07}, {0x1F, 0x0F}, {0x1F, 0x0F},
        {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x5F, 0x70}, {0x4F, 0x70}};
    const struct {
        const char* name;
        const ColorSet* set;
        AttrPair text, frame;
    } sets[] = {{"editor", &r.Editor, {0x1E, 0x0F}, {0x13, 0x07}},
                {"menu", &r.Menu, {0x1E, 0x70}, {0x1E, 0x70}},
                {"help", &r.Help, {0x70, 0x0F}, {0x70, 0x07}},
                {"directory", &r.Directory, {0x70, 0x0F}, {0x70, 0x07}},
                {"reserved", &r.Reserved, {0x70, 0x0F}, {0x70, 0x07}}};
    for (const auto& s : sets) {
        for (int p = 0; p < 31; ++p) {
            SCOPED_TRACE(testing::Message() << s.name << " pair " << p);
            AttrPair want{set1[p][0], set1[p][1]};
            if (p == 0) want = s.text;
            if (p == 2) want = s.frame;
            EXPECT_EQ((*s.set)[p].color, want.color);
            EXPECT_EQ((*s.set)[p].mono, want.mono);
        }
    }
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&r);
    const uint8_t singles[] = {0x30, 0x07, 0x1E, 0x07, 0x1F, 0x0F, 0x1F, 0x0F, 0x17, 0x07, 0x1F, 0x0F};
    // Four sets of 31 two-byte pairs take 248 bytes, so these 12 single bytes start at 0xF8. One
    // more set after them brings the record to 322 bytes.
    EXPECT_EQ(std::memcmp(raw + 0xF8, singles, sizeof singles), 0);
    // A mono byte of 0xFF makes attribute() derive the value from the colour. The shipped bytes
    // are chosen by hand and can differ from that: 0x4F ships with 0x70, but monoOf gives 0x0F.
    for (int i = 0; i < 322; ++i) EXPECT_NE(raw[i], 0xFF) << "no derived mono byte shipped";
}

TEST(ColorTest, MonoMapping) {
    const struct {
        uint8_t color, mono;
        const char* why;
    } cases[] = {
        {0x07, 0x07, "grey on black is normal"},
        {0x0F, 0x0F, "bright stays high intensity"},
        {0x1E, 0x0F, "yellow on blue is bright text"},
        {0x17, 0x07, "grey on blue is normal text"},
        {0x01, 0x01, "blue text is underlined"},
        {0x09, 0x09, "light blue text is bright underline"},
        {0x19, 0x09, "light blue on blue is bright underline"},
        {0x30, 0x70, "black on cyan is reverse"},
        {0x3F, 0x70, "any text on a light background is reverse"},
        {0x70, 0x70, "reverse stays reverse"},
        {0x40, 0x70, "black on red is reverse"},
        {0x4F, 0x0F, "white on red is bright text"},
        {0x00, 0x00, "invisible stays invisible"},
        {0x77, 0x00, "grey on grey is invisible"},
        {0x08, 0x07, "dark grey reads as normal"},
        {0x8F, 0x8F, "blink is kept"},
        {0xF0, 0xF0, "blinking reverse"},
    };
    // The background alone does not decide: on red, black text turns to reverse (0x40) but white
    // stays bright text (0x4F), whereas on cyan even white becomes reverse (0x3F).
    for (auto c : cases) EXPECT_EQ(monoOf(c.color), c.mono) << c.why;
}

TEST(ColorTest, ChoiceAndDerivedMonoBytes) {
    const struct {
        uint8_t choice, mode;
        bool mono;
    } cases[] = {{0, 3, false}, {0, 1, false}, {0, 0, true}, {0, 2, true},  {0, 7, true}, {1, 7, false},
                 {1, 2, false}, {2, 3, true},  {2, 1, true}, {9, 3, false}, {9, 7, true}};
    // Choice 0 follows the video mode, with modes 1 and 3 in colour and 0, 2 and 7 in mono. Choice
    // 1 forces colour and 2 forces mono; an unknown choice such as 9 behaves like 0.
    for (auto c : cases)
        EXPECT_EQ(useMono(c.choice, c.mode), c.mono) << "choice " << int(c.choice) << " mode " << int(c.mode);

    EXPECT_EQ(attribute(AttrPair{0x1E, 0x70}, false), 0x1E);
    EXPECT_EQ(attribute(AttrPair{0x1E, 0x70}, true), 0x70);
    // With 0xFF stored, the mono result is monoOf of the colour byte; a display in colour ignores
    // the marker.
    EXPECT_EQ(attribute(AttrPair{0x30, 0xFF}, true), 0x70);
    EXPECT_EQ(attribute(AttrPair{0x1E, 0xFF}, true), 0x0F);
    EXPECT_EQ(attribute(AttrPair{0x1E, 0xFF}, false), 0x1E);
}

TEST(CountedStringTest, LengthBeyondCapacityIsCut) {
    pc::CountedString<12> s("MORSWAP1.$$$");
    s.len = 0x40;
    // Reading caps the length without changing the stored byte; normalize() is what writes the cap
    // back.
    EXPECT_EQ(s.size(), 12u);
    EXPECT_EQ(s.view(), "MORSWAP1.$$$");
    s.normalize();
    EXPECT_EQ(s.len, 12);

    pc::CountedString<4> ext("LONGER");
    EXPECT_EQ(ext.view(), "LONG");
    // A full string refuses more text and reports it through the result, whereas the constructor
    // above cuts silently.
    EXPECT_FALSE(ext.append("X"));
    pc::CountedString<4> e2("AB");
    EXPECT_TRUE(e2.append("CD"));
    EXPECT_FALSE(e2.push_back('E'));
    EXPECT_EQ(e2.view(), "ABCD");
    e2 = "Z";
    EXPECT_EQ(e2.view(), "Z");
    // Index 1 held 'B' while the text was "ABCD", so a stale byte would show here.
    EXPECT_EQ(e2[1], '\0') << "bytes after the text are cleared";
}

}  // namespace
}  // namespace config
