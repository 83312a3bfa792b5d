#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "pc/bios/video.h"
#include "pc/boot.h"
#include "pc/dos/directory_ops.h"
#include "pc/dos/environment.h"
#include "pc/host/foreground.h"
#include "pc/host/key_decoder.h"
#include "pc/host/key_encoder.h"
#include "pc/host/working_directory.h"

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace pc::host {
namespace {

struct MirrorTest : ::testing::Test {
    Machine m;
    MirrorTest() {
        std::string error;
        boot(m, *Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; }));
    }
    Cell at(int r, int c) {
        Far f(uint16_t((r * 80 + c) * 2), 0xB800);
        return Cell{m.mem().read8(f), m.mem().read8(f + 1)};
    }
    std::string glyphs(int r, int c, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(at(r, c + i).ch);
        return s;
    }
};

TEST_F(MirrorTest, ChildOutputLandsInVideoMemoryAsCp437) {
    Foreground fg(m, "/bin/sh");
    fg.feed(
        "\x1b[2J\x1b[H\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\r\n"                          // single box top
        "\xE2\x94\x82\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88\xE2\x94\x82\r\n"   // shades
        "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x95\xAD\xE2\x94\x80\xE2\x95\xAE\r\n"  // double, rounded
        "caf\xC3\xA9 \xE4\xB8\xAD|");
    EXPECT_EQ(glyphs(0, 0, 3), "\xDA\xC4\xBF");
    EXPECT_EQ(glyphs(1, 0, 6), "\xB3\xB0\xB1\xB2\xDB\xB3");
    EXPECT_EQ(glyphs(2, 0, 7), "\xC9\xCD\xBB \xDA\xC4\xBF");
    // A wide character with no glyph shows as '?' and its second half blank.
    EXPECT_EQ(glyphs(3, 0, 8), "caf\x82 ? |");
    EXPECT_EQ(at(0, 0).attr, 0x07);
    EXPECT_EQ(bda(m).cursorPos[0], (3 << 8) | 8);
    // Letters followed by combining marks show as the precomposed letter CP437 has; a mark
    // on a letter CP437 has no composition for leaves the letter.
    fg.feed("\r\ne\xCC\x81 n\xCC\x83 A\xCC\x8A u\xCC\x88 x\xCC\x81|");
    EXPECT_EQ(glyphs(4, 0, 10), "\x82 \xA4 \x8F \x81 x|");
}

TEST_F(MirrorTest, ColoursBoldReverseAndCursor) {
    Foreground fg(m, "/bin/sh");
    struct Case {
        const char* sgr;
        uint8_t attr;
    } cases[] = {
        {"\x1b[31;44m", 0x14},     // red on blue, ANSI order swapped to the PC's
        {"\x1b[1;31;44m", 0x1C},   // bold is the bright colour
        {"\x1b[93;42m", 0x2E},     // bright yellow on green
        {"\x1b[7m", 0x70},         // reverse video
        {"\x1b[38;5;203m", 0x0C},  // 256-colour light red to the nearest PC colour
        // Colours 16-255 through the xterm palette (cube steps 00/5F/87/AF/D7/FF).
        {"\x1b[38;5;17m", 0x01},        // 00005F blue
        {"\x1b[38;5;22m", 0x02},        // 005F00 green
        {"\x1b[38;5;52m", 0x04},        // 5F0000 red
        {"\x1b[38;5;53m", 0x05},        // 5F005F magenta
        {"\x1b[48;5;17m", 0x17},        // as background
        {"\x1b[38;5;240m", 0x08},       // grey 585858
        {"\x1b[38;5;231m", 0x0F},       // FFFFFF
        {"\x1b[38;2;170;85;0m", 0x06},  // RGB brown
        {"\x1b[5;37;41m", 0xC7},        // blink with blink enabled
        {"\x1b[39;49m", 0x07},          // defaults
    };
    int col = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sgr + 1);
        fg.feed(std::string("\x1b[H\x1b[") + std::to_string(col + 1) + "G" + c.sgr + "X\x1b[0m");
        EXPECT_EQ(at(0, col).ch, 'X');
        EXPECT_EQ(int(at(0, col).attr), int(c.attr));
        ++col;
    }
    fg.feed("\x1b[10;20H\x1b[?25l");
    EXPECT_EQ(bda(m).cursorPos[0], (9 << 8) | 19);
    EXPECT_TRUE(bda(m).cursorShape & 0x2000) << "hidden";
    fg.feed("\x1b[?25h\x1b[2 q");
    EXPECT_EQ(bda(m).cursorShape, 0x0007) << "steady block";
}

TEST_F(MirrorTest, SplitUtf8AlternateScreenAndLargeWrites) {
    Foreground fg(m, "/bin/sh");
    fg.feed("\x1b[H\xE2\x94");
    fg.feed("\x80!");
    EXPECT_EQ(glyphs(0, 0, 2), "\xC4!");
    fg.feed("\x1b[?1049h\x1b[H\x1b[2Jfull screen");
    EXPECT_EQ(glyphs(0, 0, 4), "full");
    fg.feed("\x1b[?1049l");
    EXPECT_EQ(glyphs(0, 0, 2), "\xC4!") << "the main screen comes back";
    std::string big;
    for (int i = 0; i < 40000; ++i) big += "\xE2\x96\x92";  // far beyond one 4 KiB chunk
    fg.feed("\x1b[H" + big);
    EXPECT_EQ(at(24, 79).ch, 0xB1);
}

// The whole way of a key typed on the host terminal: decoded into a keystroke, its scan bytes
// through INT 09h (a hook in front of the BIOS sees each make code with the shift byte built
// so far), its key word through INT 16h, and its terminal bytes into the shell's pty, where
// `cat -vT` shows what arrived.
TEST_F(MirrorTest, TerminalKeysPassInt09AndInt16OnTheirWayToTheChild) {
    struct Seen {
        uint8_t code, shift;
    };
    std::vector<Seen> int09;
    std::vector<uint16_t> int16;
    Far old09 = m.vector(0x09), old16 = m.vector(0x16);
    m.addEntry(
        "test", Far(0x0100, 0x2000),
        [&, old09](Machine& mm, Regs& r) {
            int09.push_back({mm.in(0x60), bda(mm).kbdFlags1});
            mm.callFar(old09, r);
        },
        Segment(0x2000));
    m.addEntry(
        "test", Far(0x0110, 0x2000),
        [&, old16](Machine& mm, Regs& r) {
            uint8_t ah = r.ah();
            mm.callFar(old16, r);
            if (ah == 0x10) int16.push_back(r.ax());
        },
        Segment(0x2000));
    m.setVector(0x09, Far(0x0100, 0x2000));
    m.setVector(0x16, Far(0x0110, 0x2000));

    char tmpl[] = "/tmp/fg-keys-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, child = dir + "/showkeys";
    std::ofstream(child) << "#!/bin/sh\nstty raw -echo\nprintf 'ready\\r\\n'\nexec cat -vT\n";
    std::filesystem::permissions(child, std::filesystem::perms::owner_all);
    Foreground fg(m, child);
    fg.start();
    auto shown = [&] { return glyphs(1, 0, 80) + glyphs(2, 0, 80); };
    auto runUntil = [&](auto done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            fg.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    ASSERT_TRUE(runUntil([&] { return glyphs(0, 0, 5) == "ready"; })) << glyphs(0, 0, 80);

    struct Case {
        const char* name;
        const char* bytes;  // what the terminal sends
        uint8_t make, shift;
        uint16_t word;
        const char* child;  // what cat -vT shows
    } cases[] = {
        {"C-Left", "\x1b[1;5D", 0x4B, 0x04, 0x73E0, "^[[1;5D"},
        {"M-x", "\x1bx", 0x2D, 0x08, 0x2D00, "^[x"},
        {"M-X", "\x1bX", 0x2D, 0x0A, 0x2D00, "^[X"},  // the shift state gives the case
        {"M-!", "\x1b!", 0x02, 0x0A, 0x7800, "^[!"},
        {"M-Tab", "\x1b\t", 0x0F, 0x08, 0xA500, "^[^I"},
        {"F5", "\x1b[15~", 0x3F, 0x00, 0x3F00, "^[[15~"},
        {"S-F5", "\x1b[15;2~", 0x3F, 0x02, 0x5800, "^[[15;2~"},
        {"C-F5", "\x1b[15;5~", 0x3F, 0x04, 0x6200, "^[[15;5~"},
        {"BTab", "\x1b[Z", 0x0F, 0x02, 0x0F00, "^[[Z"},
        {"Home", "\x1b[H", 0x47, 0x00, 0x47E0, "^[[H"},
        {"End", "\x1b[F", 0x4F, 0x00, 0x4FE0, "^[[F"},
    };
    KeyDecoder decoder("xterm-256color");
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int09.clear();
        int16.clear();
        decoder.push(c.bytes);
        HostInput in;
        ASSERT_TRUE(decoder.next(in));
        ASSERT_EQ(in.kind, HostInput::Kind::Key);
        m.pressKey(in.key);
        while (m.keyboardBusy()) m.poll();
        expected += c.child;
        EXPECT_TRUE(runUntil([&] { return shown().rfind(expected, 0) == 0; })) << shown();

        auto make = std::find_if(int09.begin(), int09.end(), [&](Seen s) { return s.code == c.make; });
        ASSERT_NE(make, int09.end()) << "the make code came through INT 09h";
        EXPECT_EQ(make->shift & 0x0F, c.shift) << "shift byte as the make code arrived";
        EXPECT_EQ(int16, std::vector<uint16_t>{c.word}) << "one key word read through INT 16h";
    }
    std::filesystem::remove_all(dir);
}

// The PC's directory is the working directory of the pty's foreground process: the shell's
// after a cd, that of a program the shell gave the terminal to while it has it, and again
// the shell's when it takes the terminal back; a directory changed under the loop (by a
// pop-up) is put back.
TEST_F(MirrorTest, ThePcsDirectoryFollowsThePtysForegroundProcess) {
    char tmpl[] = "/tmp/fg-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, child = dir + "/shell";
    std::filesystem::create_directory(dir + "/a");
    std::filesystem::create_directory(dir + "/b");
    auto waitFor = [&](const char* name) { return "while [ ! -e " + dir + "/" + name + " ]; do sleep 0.01; done\n"; };
    std::ofstream(child) << "#!/bin/sh\ncd " << dir << "/a || exit 1\nprintf 'A\\r\\n'\n"
                         << waitFor("go1")
                         << "perl -MPOSIX -e '$|=1; $SIG{TTOU}=\"IGNORE\"; setpgid(0,0); tcsetpgrp(0, getpgrp());"
                            " chdir \""
                         << dir << "/b\"; print \"B\\r\\n\"; sleep 0.01 until -e \"" << dir
                         << "/go2\"; tcsetpgrp(0, getppid())'\nprintf 'C\\r\\n'\n"
                         << waitFor("go3");
    std::filesystem::permissions(child, std::filesystem::perms::owner_all);
    const auto inA = dos::dosDirectoryOf(m, dir + "/a"), inB = dos::dosDirectoryOf(m, dir + "/b");
    ASSERT_TRUE(inA && inB) << "a drive reaches " << dir;
    Foreground fg(m, child);
    fg.start();
    auto runUntil = [&](auto done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            fg.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    auto pcDir = [&] { return dosCurrentDirectory(m); };
    auto shows = [&](char line) { return std::string(1, line) == glyphs(line - 'A', 0, 1); };
    ASSERT_TRUE(runUntil([&] { return shows('A') && pcDir() == *inA; })) << pcDir();
    ASSERT_EQ(dos::changeDirectory(m, "\\"), dos::Error::None);
    EXPECT_TRUE(runUntil([&] { return pcDir() == *inA; })) << pcDir();
    std::ofstream(dir + "/go1").put('\n');
    EXPECT_TRUE(runUntil([&] { return shows('B') && pcDir() == *inB; })) << pcDir();
    std::ofstream(dir + "/go2").put('\n');
    EXPECT_TRUE(runUntil([&] { return shows('C') && pcDir() == *inA; })) << pcDir();
    std::ofstream(dir + "/go3").put('\n');
    EXPECT_TRUE(runUntil([&] { return !fg.step(); }));
    std::filesystem::remove_all(dir);
}

// The shell's pty has the display's size (the terminal's, as the host told the BIOS), and
// follows it when it changes; the PC's screen is that size too.
TEST_F(MirrorTest, TheShellsPtyHasTheDisplaysSizeAndFollowsIt) {
    char tmpl[] = "/tmp/fg-size-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, child = dir + "/shell";
    std::ofstream(child) << "#!/bin/sh\nstty size\nwhile [ ! -e " << dir << "/go ]; do sleep 0.01; done\nstty size\n"
                         << "while [ ! -e " << dir << "/end ]; do sleep 0.01; done\n";
    std::filesystem::permissions(child, std::filesystem::perms::owner_all);
    auto line = [&](int row) {
        const int cols = bda(m).columns;
        std::string s;
        for (int c = 0; c < 8; ++c) s += char(m.mem().read8(Far(uint16_t((row * cols + c) * 2), 0xB800)));
        return s;
    };
    bios::setDisplaySize(m, bios::TextSize{120, 40});
    Foreground fg(m, child);
    fg.start();
    auto runUntil = [&](auto done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            fg.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    EXPECT_TRUE(runUntil([&] { return line(0) == "40 120  "; })) << line(0);
    EXPECT_EQ(bda(m).columns, 120);
    EXPECT_EQ(bda(m).rowsMinus1, 39);
    bios::setDisplaySize(m, bios::TextSize{200, 50});
    fg.step();
    EXPECT_EQ(bda(m).columns, 200);
    EXPECT_EQ(bda(m).rowsMinus1, 49);
    std::ofstream(dir + "/go").put('\n');
    EXPECT_TRUE(runUntil([&] { return line(1) == "50 200  "; })) << line(1);
    std::ofstream(dir + "/end").put('\n');
    EXPECT_TRUE(runUntil([&] { return !fg.step(); }));
    std::filesystem::remove_all(dir);
}

// Keys the BIOS marks as pasted reach a program that turned bracketed paste on between the
// paste markers, as a terminal gives a paste; a program that did not gets them as typed.
TEST_F(MirrorTest, PastedKeysReachTheChildBracketedWhenItAskedForIt) {
    struct Case {
        const char* what;
        const char* mode;
        std::string seen;
    } cases[] = {
        {"bracketed paste on", "\\033[?2004h", "t^[[200~p^M^[[201~t"},
        {"bracketed paste off", "", "tp^Mt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint16_t i = 0; i < 80 * 25; ++i) m.mem().write16(Far(uint16_t(i * 2), 0xB800), 0x0720);
        char tmpl[] = "/tmp/fg-paste-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string dir = tmpl, child = dir + "/shell";
        std::ofstream(child) << "#!/bin/sh\nstty raw -echo\nprintf '" << c.mode << "ready\\r\\n'\nexec cat -v\n";
        std::filesystem::permissions(child, std::filesystem::perms::owner_all);
        Foreground fg(m, child);
        fg.start();
        auto runUntil = [&](auto done) {
            for (int i = 0; i < 400 && !done(); ++i) {
                fg.step();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return done();
        };
        ASSERT_TRUE(runUntil([&] { return glyphs(0, 0, 5) == "ready"; })) << glyphs(0, 0, 80);
        auto key = [&](uint8_t make) {
            m.pressKey(KeyPress{make, false, 0});
            while (m.keyboardBusy()) m.poll();
        };
        key(0x14);  // t
        m.setPasting(true);
        key(0x19);  // p
        key(0x1C);  // Enter
        m.setPasting(false);
        key(0x14);
        const std::string& want = c.seen;
        EXPECT_TRUE(runUntil([&] { return glyphs(1, 0, int(want.size())) == want; })) << glyphs(1, 0, 40);
        std::filesystem::remove_all(dir);
    }
}

TEST(KeyEncoder, BiosKeyWordsReachTheChildAsTerminalBytes) {
    struct Case {
        uint16_t word;
        const char* bytes;
        uint8_t shift = 0;
    } cases[] = {
        {0x2D00, "\x1bX", 0x01},  // Alt+Shift+X (right Shift)
        {0x2D00, "\x1bX", 0x40},  // Alt+X with Caps Lock
        {0x2D00, "\x1bx", 0x42},  // both
        {0x7800, "\x1b!", 0x02},  // Alt+Shift+1
        {0x7800,
         "\x1b"
         "1",
         0x40},                  // Caps Lock leaves digits alone
        {0x73E0, "\x1b[1;5D"},   // Ctrl+Left (grey)
        {0x7300, "\x1b[1;5D"},   // Ctrl+Left (keypad)
        {0x2D00, "\x1bx"},       // Alt+X
        {0xA500, "\x1b\t"},      // Alt+Tab
        {0x3F00, "\x1b[15~"},    // F5
        {0x5800, "\x1b[15;2~"},  // Shift+F5
        {0x6200, "\x1b[15;5~"},  // Ctrl+F5
        {0x6C00, "\x1b[15;3~"},  // Alt+F5
        {0x8600, "\x1b[24~"},    // F12
        {0x0F00, "\x1b[Z"},      // Shift+Tab
        {0x47E0, "\x1b[H"},      // Home
        {0x4FE0, "\x1b[F"},      // End
        {0x53E0, "\x1b[3~"},     // Delete
        {0x49E0, "\x1b[5~"},     // PgUp
        {0x7600, "\x1b[6;5~"},   // Ctrl+PgDn
        {0x9800, "\x1b[1;3A"},   // Alt+Up
        {0x1C0D, "\r"},          // Enter
        {0xE00D, "\r"},          // keypad Enter
        {0x0E08, "\x7f"},        // Backspace
        {0x011B, "\x1b"},        // Esc
        {0x1E01, "\x01"},        // Ctrl+A
        {0x0F09, "\t"},
        {0x1E61, "a"},
        {0x0340, "@"},
        {0x0082, "\xC3\xA9"},  // Alt+130: e acute
        {0x7800,
         "\x1b"
         "1"},  // Alt+1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " shift " << int(c.shift));
        VtermScreen vt(25, 80);
        EXPECT_TRUE(sendKeyWord(c.word, vt, c.shift));
        EXPECT_EQ(vt.takeOutput(), c.bytes);
    }
    VtermScreen vt(25, 80);
    vt.write("\x1b[?1h");  // the child asks for application cursor keys
    sendKeyWord(0x48E0, vt);
    EXPECT_EQ(vt.takeOutput(), "\x1bOA");
    EXPECT_FALSE(sendKeyWord(0x7200, vt)) << "Ctrl+PrtSc has no terminal key";
}

}  // namespace
}  // namespace pc::host
