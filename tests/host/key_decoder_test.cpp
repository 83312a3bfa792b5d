#include <gtest/gtest.h>

#include <vector>

#include "pc/host/key_decoder.h"

namespace pc::host {
namespace {

using namespace mods;
constexpr bool E = true;  // grey (E0-prefixed) key

// Drains in two passes: the first takes what is complete as it stands, the second settles what
// could still have become a longer sequence. Each call starts with a new decoder, so neither a
// partial sequence nor a held mouse button carries over to the next case.
std::vector<HostInput> decode(const char* term, std::string_view bytes) {
    KeyDecoder d(term);
    d.push(bytes);
    std::vector<HostInput> out;
    HostInput in;
    while (d.next(in)) out.push_back(in);
    while (d.next(in, true)) out.push_back(in);  // a lone Esc after the wait
    return out;
}

// Makes bytes readable in a failure trace: Shift+Tab's sequence is shown as \e[Z and Backspace as
// \x7F.
std::string show(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == '\x1b') r += "\\e";
        else if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F) {
            char buf[8];
            // Going through uint8_t keeps a byte such as 0xC3 at two digits; where char is signed,
            // converting it straight to unsigned would print FFFFFFC3.
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(uint8_t(c)));
            r += buf;
        } else r += c;
    }
    return r;
}

struct KeyCase {
    // A plain C string, so it carries no length of its own; the NUL case needs special care where
    // the table is read.
    const char* bytes;
    KeyPress key;
};

// Keys are given as make code, E0 flag and modifiers. A shifted character has the make code of its
// unshifted key plus Shift, so a and A are both 0x1E. Control bytes give a key with Ctrl, except
// Tab and Enter, which have keys of their own; 0x08 is Ctrl+H because Backspace arrives as 0x7F.
const KeyCase kKeys[] = {
    {"\x1b[1;5D", {0x4B, E, Ctrl}},         // C-Left
    {"\x1b[1;5C", {0x4D, E, Ctrl}},         // C-Right
    {"\x1b[1;3A", {0x48, E, Alt}},          // M-Up
    {"\x1b[1;2B", {0x50, E, Shift}},        // S-Down
    {"\x1bx", {0x2D, false, Alt}},          // M-x
    {"\x1bX", {0x2D, false, Alt | Shift}},  // M-X
    {"\x1b\t", {0x0F, false, Alt}},         // M-Tab
    {"\x1b[Z", {0x0F, false, Shift}},       // BTab
    {"\t", {0x0F, false, 0}},
    {"\r", {0x1C, false, 0}},
    {"\x7f", {0x0E, false, 0}},  // Backspace
    {"\x1b\x7f", {0x0E, false, Alt}},
    {"\x1bOP", {0x3B, false, 0}},          // F1
    {"\x1b[15~", {0x3F, false, 0}},        // F5
    {"\x1b[15;2~", {0x3F, false, Shift}},  // S-F5
    {"\x1b[15;5~", {0x3F, false, Ctrl}},   // C-F5
    {"\x1b[15;3~", {0x3F, false, Alt}},    // M-F5
    {"\x1b[21~", {0x44, false, 0}},        // F10
    {"\x1b[23~", {0x57, false, 0}},        // F11
    {"\x1b[24;2~", {0x58, false, Shift}},  // S-F12
    {"\x1b[1;2P", {0x3B, false, Shift}},   // S-F1
    {"\x1b[1~", {0x47, E, 0}},             // Home (Find)
    {"\x1b[4~", {0x4F, E, 0}},             // End (Select)
    {"\x1b[H", {0x47, E, 0}},
    {"\x1b[F", {0x4F, E, 0}},
    {"\x1bOH", {0x47, E, 0}},
    {"\x1b[1;5H", {0x47, E, Ctrl}},  // C-Home
    {"\x1b[1;5F", {0x4F, E, Ctrl}},  // C-End
    {"\x1b[2~", {0x52, E, 0}},       // Insert
    {"\x1b[3~", {0x53, E, 0}},       // Delete
    {"\x1b[3;5~", {0x53, E, Ctrl}},
    {"\x1b[5~", {0x49, E, 0}},       // PgUp
    {"\x1b[6;5~", {0x51, E, Ctrl}},  // C-PgDn
    {"\x1b[E", {0x4C, false, 0}},    // keypad 5
    {"a", {0x1E, false, 0}},
    {"A", {0x1E, false, Shift}},
    {"!", {0x02, false, Shift}},
    {"~", {0x29, false, Shift}},
    {" ", {0x39, false, 0}},
    {"\x01", {0x1E, false, Ctrl}},                            // C-a
    {"\x1a", {0x2C, false, Ctrl}},                            // C-z
    {"\x08", {0x23, false, Ctrl}},                            // C-h
    {"\x1c", {0x2B, false, Ctrl}},                            // C-backslash
    {"\x1f", {0x0C, false, Ctrl | Shift}},                    // C-_
    {std::string_view("\0", 1).data(), {0x03, false, Ctrl}},  // NUL is Ctrl+2
    {"\x1b", {0x01, false, 0}},                               // lone Esc, after the wait
};

TEST(KeyDecoder, TerminalSequencesBecomePcKeystrokes) {
    for (const char* term : {"xterm-256color", "tmux-256color", "xterm"}) {
        for (const auto& c : kKeys) {
            // A view made from the C string would be empty for the NUL case, so that one gets its
            // length of 1 by hand.
            std::string_view bytes = c.bytes[0] ? std::string_view(c.bytes) : std::string_view("\0", 1);
            SCOPED_TRACE(std::string(term) + " " + show(bytes));
            auto got = decode(term, bytes);
            // A sequence taken apart would give several keys, and one not understood might give
            // none; stopping here also keeps got[0] valid below.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].kind, HostInput::Kind::Key);
            EXPECT_EQ(int(got[0].key.make), int(c.key.make));
            EXPECT_EQ(got[0].key.extended, c.key.extended);
            EXPECT_EQ(int(got[0].key.mods), int(c.key.mods));
        }
    }
}

TEST(KeyDecoder, SeveralKeysInOneReadAndASplitSequence) {
    KeyDecoder d("xterm-256color");
    // Two whole keys, then Ctrl+Left without its final letter.
    d.push("ab\x1b[1;5");
    HostInput in;
    ASSERT_TRUE(d.next(in));
    EXPECT_EQ(in.key.make, 0x1E);
    ASSERT_TRUE(d.next(in));
    EXPECT_EQ(in.key.make, 0x30);
    // The held part must not come out as an Esc followed by characters; pending tells that bytes
    // are still waiting. The D of the next push completes them as one key and leaves nothing
    // behind.
    EXPECT_FALSE(d.next(in));
    EXPECT_TRUE(d.pending());
    d.push("D");
    ASSERT_TRUE(d.next(in));
    EXPECT_EQ(in.key, (KeyPress{0x4B, E, Ctrl}));
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, CharactersBeyondAsciiAreTypedAsAltKeypadCodes) {
    // In code page 437 U+00E9 is 0x82 and U+2592 is 0xB1; these are the codes expected from the
    // two and three UTF-8 bytes.
    auto got = decode("xterm-256color", "\xC3\xA9\xE2\x96\x92");  // e acute, medium shade
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, HostInput::Kind::AltNumpad);
    EXPECT_EQ(got[0].code, 0x82);
    EXPECT_EQ(got[1].code, 0xB1);
    // A character with no glyph of its own is refused (the PC beeps), never a look-alike.
    for (const char* c : {"\xE2\x82\xAC", "\xE2\x80\x94", "\xE4\xB8\xAD", "\xC3\x83", "\xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(show(c));
        got = decode("xterm-256color", c);
        // One refusal for each character, not for each byte: the last case is four bytes long.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, HostInput::Kind::Refused);
    }
}

TEST(KeyDecoder, MousePressDragAndReleaseWithCells) {
    // SGR mouse reports hold button, column and row, and end in M for a press or motion and in m
    // for a release. Button 0 is left and 2 is right; adding 32 marks motion. The terminal counts
    // cells from 1 and the PC from 0, so 5;3 becomes column 4, row 2.
    auto got = decode("xterm-256color", "\x1b[<0;5;3M\x1b[<32;6;3M\x1b[<2;6;3M\x1b[<0;6;3m\x1b[<2;7;4m");
    ASSERT_EQ(got.size(), 5u);
    for (auto& g : got) EXPECT_EQ(g.kind, HostInput::Kind::Mouse);
    EXPECT_EQ(got[0].mouse.row, Row(2));
    EXPECT_EQ(got[0].mouse.col, Col(4));
    EXPECT_EQ(got[0].mouse.buttons, button::Left);
    EXPECT_EQ(got[1].mouse.col, Col(5));
    EXPECT_EQ(got[1].mouse.buttons, button::Left);
    // Buttons are the state after each report, not the button reported: right goes down while left
    // is held, so both are set, and each release clears only its own bit.
    EXPECT_EQ(got[2].mouse.buttons, button::Left | button::Right);
    EXPECT_EQ(got[3].mouse.buttons, button::Right);
    EXPECT_EQ(got[4].mouse.buttons, 0);
    EXPECT_EQ(got[4].mouse.row, Row(3));
    EXPECT_TRUE(decode("xterm-256color", "\x1b[<64;5;3M").empty()) << "wheel is not a button";
}

TEST(KeyDecoder, BurstsBeyondTheDecodersBufferComeOutWhole) {
    std::string text;
    // Lines end in a carriage return, the byte of the Enter key, so each byte is one key and
    // text.size() is also the number of inputs expected.
    for (int i = 0; text.size() < 100 * 1024; ++i) text += "line " + std::to_string(i) + " of a long paste\r";
    std::string arrows;
    // Three bytes a key: 258 bytes must give 86 inputs.
    for (int i = 0; i < 86; ++i) arrows += "\x1b[A";
    struct Burst {
        const char* name;
        std::string bytes;
        size_t keys;       // inputs expected
        uint8_t lastMake;  // make code of the last one
    } bursts[] = {
        {"257 letters", std::string(257, 'a'), 257, 0x1E},
        {"300 letters at once", std::string(300, 'b'), 300, 0x30},
        {"86 arrow keys", arrows, 86, 0x48},
        {"100 KB of text", text, text.size(), 0x1C},
    };
    for (const auto& b : bursts) {
        SCOPED_TRACE(b.name);
        for (bool oneWrite : {true, false}) {
            KeyDecoder d("xterm-256color");
            std::vector<HostInput> got;
            HostInput in;
            if (oneWrite) {
                d.push(b.bytes);
            } else {
                // Nothing is taken out between the slices, so the decoder has to hold the whole
                // burst either way. Only the 100 KB text is longer than one slice; substr shortens
                // the last one to what remains.
                for (size_t at = 0; at < b.bytes.size(); at += 4096) d.push(std::string_view(b.bytes).substr(at, 4096));
            }
            while (d.next(in)) got.push_back(in);
            ASSERT_EQ(got.size(), b.keys) << (oneWrite ? "one write" : "4 KiB writes");
            EXPECT_EQ(got.back().key.make, b.lastMake);
            EXPECT_FALSE(d.pending());
        }
    }
    // Text typed exactly as pasted, key by key.
    KeyDecoder d("xterm-256color");
    d.push(text);
    HostInput in;
    for (size_t i = 0; i < text.size(); ++i) {
        ASSERT_TRUE(d.next(in)) << "key " << i;
        // Comparing each key catches swapped keys or wrong modifiers, which the count and the last
        // make code above would miss.
        auto want = text[i] == '\r' ? KeyPress{0x1C, false, 0} : *asciiKey(char32_t(text[i]));
        ASSERT_EQ(in.key, want) << "key " << i << " '" << text[i] << "'";
    }
}

// Bytes a user may paste that no key is made of. Each is followed by "x": it must come out
// as the one key typed after them, and the library must never have read outside its tables.
TEST(KeyDecoder, ControlSequencesNoKeyHasAreDroppedWhole) {
    const char* hostile[] = {
        "\x1b[&Z",
        "\x1b[ A",
        "\x1b[!Z",
        "\x1b[1;2 A",
        "\x1b[?&Z",
        "\x1b[?A",
        "\x1b[>1Z",
        "\x1b[<5A",
        "\x1b[=a",
        "\x1b[1;2&R",
        "\x1b[?1;2R",
        "\x1b\x1b[&Z",
        "\x1b[\x1b&Z",
        "\x1b[\xC3\xA9&A",
        "\x1b[12345678901A",
        "\x1b[1:2A",
        // The library reads a parameter these leave out (whatever its stack holds there).
        "\x1b[u",
        "\x1b[;5u",
        "\x1b[2000000u",
        "\x1b[~",
        "\x1b[27~",
        "\x1b[27;5~",
        "\x1b[27;;97~",
    };
    for (const char* term : {"xterm-256color", "tmux-256color", "rxvt-unicode", "linux"}) {
        for (const char* h : hostile) {
            std::string bytes = std::string(h) + "x";
            SCOPED_TRACE(std::string(term) + " " + show(bytes));
            for (size_t cut = 0; cut <= bytes.size(); ++cut) {
                KeyDecoder d(term);
                d.push(bytes.substr(0, cut));  // also split across reads, at every byte
                d.push(bytes.substr(cut));
                std::vector<HostInput> got;
                HostInput in;
                while (d.next(in)) got.push_back(in);
                while (d.next(in, true)) got.push_back(in);
                ASSERT_EQ(got.size(), 1u) << "cut at " << cut;
                EXPECT_EQ(got[0].key, (KeyPress{0x2D, false, 0})) << "cut at " << cut;
                EXPECT_EQ(d.strayKeys(), 0u);
            }
        }
    }
}

TEST(KeyDecoder, StrayBytesAboveAsciiAreRefusedNotSequences) {
    // 9Bh is a one-byte control sequence introducer to the library, 8Fh a one-byte SS3;
    // outside a UTF-8 character they are no character at all.
    for (const char* bytes : {"\x9b&Zx", "\x1bO\x9b&Zx", "\x1b\x9b&Zx", "\x8f\x41x", "\xc3\x1b[&Zx"}) {
        SCOPED_TRACE(show(bytes));
        KeyDecoder d("xterm-256color");
        d.push(bytes);
        std::vector<HostInput> got;
        HostInput in;
        while (d.next(in)) got.push_back(in);
        while (d.next(in, true)) got.push_back(in);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().key, (KeyPress{0x2D, false, 0}));
        EXPECT_EQ(d.strayKeys(), 0u);
    }
    auto got = decode("xterm-256color", "\x9b&Z");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, HostInput::Kind::Refused);
    EXPECT_EQ(got[1].key, (KeyPress{0x08, false, Shift}));  // &
    EXPECT_EQ(got[2].key, (KeyPress{0x2C, false, Shift}));  // Z
}

TEST(KeyDecoder, WhatTheGuardHoldsGoesOnAsItStandsAfterTheWait) {
    // ESC [ & and then nothing: Alt+[ and & once the wait is over, as a cut-off sequence
    // always came out; a Z typed later is a Z.
    KeyDecoder d("xterm-256color");
    d.push("\x1b[&");
    HostInput in;
    EXPECT_FALSE(d.next(in));
    EXPECT_TRUE(d.pending());
    std::vector<HostInput> got;
    while (d.next(in, true)) got.push_back(in);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, (KeyPress{0x1A, false, Alt}));
    EXPECT_EQ(got[1].key, (KeyPress{0x08, false, Shift}));
    EXPECT_FALSE(d.pending());
    d.push("Z");
    ASSERT_TRUE(d.next(in));
    EXPECT_EQ(in.key, (KeyPress{0x2C, false, Shift}));
    EXPECT_EQ(d.strayKeys(), 0u);
}

TEST(KeyDecoder, KeysOfTheTerminfoEntryAndMouseReportsStillPass) {
    // rxvt names Shift+Home ESC [ 7 $: a '$' where a control sequence has its intermediates.
    auto got = decode("rxvt-unicode", "\x1b[7$a");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, (KeyPress{0x47, E, Shift}));
    EXPECT_EQ(got[1].key.make, 0x1E);
    // An X10 mouse report's three bytes are taken as they are, whatever they hold.
    got = decode("xterm-256color", std::string("\x1b[M \x25\x23") + "\x1b[M\x23\x1b[" + "a");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, HostInput::Kind::Mouse);
    EXPECT_EQ(got[0].mouse.buttons, button::Left);
    EXPECT_EQ(got[0].mouse.col, Col(4));
    EXPECT_EQ(got[0].mouse.row, Row(2));
    EXPECT_EQ(got[1].kind, HostInput::Kind::Mouse);
    EXPECT_EQ(got[1].mouse.buttons, 0);
    EXPECT_EQ(got[2].key.make, 0x1E);
}

TEST(KeyDecoder, AnEndlessSequenceCannotStallTheInput) {
    // A control sequence longer than the decoder's buffer can never complete; it is taken as
    // it stands and what follows still comes out.
    KeyDecoder d("xterm-256color");
    d.push("\x1b[" + std::string(600, '1') + "xyz");
    std::vector<HostInput> got;
    HostInput in;
    while (d.next(in)) got.push_back(in);
    // How many inputs the overlong part itself gives is left open; only the three keys at the end
    // are fixed.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[got.size() - 3].key.make, 0x2D);  // x
    EXPECT_EQ(got[got.size() - 2].key.make, 0x15);  // y
    EXPECT_EQ(got.back().key.make, 0x2C);           // z
}

}  // namespace
}  // namespace pc::host
