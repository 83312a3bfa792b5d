// The PC escape key: the escape key and a letter give the scan codes of a key no terminal
// sends; the escape key twice gives the escape key; VPC_ESCAPE chooses it.
#include "pc/host/pc_escape.h"

#include <gtest/gtest.h>

#include "pc/host/key_decoder.h"
#include "pc/settings.h"

namespace pc::host {
namespace {

using Bytes = std::vector<uint8_t>;

// The character must be one that asciiKey knows, since its result is used without a check.
KeyPress letter(char c) { return *asciiKey(char32_t(c)); }
// Takes only the make code from the character's key, so a Shift that belongs to the character is
// dropped and Ctrl stands alone.
KeyPress ctrlOf(char c) { return KeyPress{letter(c).make, false, mods::Ctrl}; }

TEST(PcEscapeTest, TheEscapeKeyAndALetterGiveTheKeysScanCodes) {
    struct Case {
        char letter;
        Bytes scan;
    };
    // Scan code set 1: a release is the make code with bit 7 set, so 0x46 is followed by 0xC6.
    // Held keys enclose the main one and are released in reverse order: d presses 1D and 38, sends
    // E0 53 and E0 D3, then ends with B8 and 9D.
    const Case cases[] = {
        {'s', {0x46, 0xC6}},
        {'n', {0x45, 0xC5}},
        {'c', {0x3A, 0xBA}},
        {'b', {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
        {'p', {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
        {'h', {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {'r', {0x38, 0x54, 0xD4, 0xB8}},
        {'d', {0x1D, 0x38, 0xE0, 0x53, 0xE0, 0xD3, 0xB8, 0x9D}},
    };
    // One object serves all cases, so each also shows that the one before left nothing armed.
    PcEscape e;
    const KeyPress escape = ctrlOf(']');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter));
        Bytes scan;
        EXPECT_EQ(e.take(escape, scan), PcEscape::Action::Swallow);
        EXPECT_EQ(e.take(letter(c.letter), scan), PcEscape::Action::Scan);
        EXPECT_EQ(scan, c.scan);
        EXPECT_EQ(e.take(letter(c.letter), scan), PcEscape::Action::Pass) << "only the key right after it";
    }
}

TEST(PcEscapeTest, TwiceSendsTheEscapeKeyAndAnUnknownLetterIsDropped) {
    PcEscape e;
    Bytes scan;
    const KeyPress escape = ctrlOf(']');
    EXPECT_EQ(e.take(letter('x'), scan), PcEscape::Action::Pass);
    EXPECT_EQ(e.take(escape, scan), PcEscape::Action::Swallow);
    EXPECT_EQ(e.take(escape, scan), PcEscape::Action::Escape);
    EXPECT_EQ(e.escapePress(), escape);
    // The pair above has used up the escape state, so this press starts anew. The unknown x is
    // swallowed and ends the state as well, which is why the s after it passes as an ordinary key.
    EXPECT_EQ(e.take(escape, scan), PcEscape::Action::Swallow);
    EXPECT_EQ(e.take(letter('x'), scan), PcEscape::Action::Swallow);
    EXPECT_EQ(e.take(letter('s'), scan), PcEscape::Action::Pass);
    EXPECT_EQ(e.take(KeyPress{letter(']').make, false, 0}, scan), PcEscape::Action::Pass) << "] without Ctrl";
}

TEST(PcEscapeTest, VpcEscapeChoosesTheKeyOrTurnsItOff) {
    struct Case {
        const char* value;
        // Holds the control character, so ] (0x5D) gives 0x1D. Zero means the escape key is off,
        // and nullopt that the text is not accepted; Ctrl+@ would come to 0 as well and is
        // refused.
        std::optional<uint8_t> key;
    };
    const Case cases[] = {
        {"ctrl-]", 0x1D},
        {"CTRL+\\", 0x1C},
        {"^g", 0x07},
        {"ctrl-_", 0x1F},
        {"off", 0},
        {"ctrl-@", std::nullopt},
        {"ctrl-1", std::nullopt},
        {"ctrl-", std::nullopt},
        {"]", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseEscapeKey(c.value), c.key);
        std::string error;
        auto s = Settings::fromEnvironment(
            error, [&](const char* n) { return std::string(n) == "VPC_ESCAPE" ? c.value : nullptr; });
        // A value that cannot be read makes the settings fail as a whole rather than fall back to
        // a default.
        EXPECT_EQ(s.has_value(), c.key.has_value()) << error;
        if (s) { EXPECT_EQ(s->escapeKey, *c.key); }
    }
    PcEscape g(0x07);
    Bytes scan;
    EXPECT_EQ(g.take(ctrlOf(']'), scan), PcEscape::Action::Pass);
    EXPECT_EQ(g.take(ctrlOf('g'), scan), PcEscape::Action::Swallow);
    EXPECT_EQ(g.take(letter('n'), scan), PcEscape::Action::Scan);
    PcEscape off(0);
    EXPECT_EQ(off.take(ctrlOf(']'), scan), PcEscape::Action::Pass);
    EXPECT_NE(pcEscapeHelp(0x1D).find("Ctrl+] and then"), std::string::npos);
}

}  // namespace
}  // namespace pc::host
