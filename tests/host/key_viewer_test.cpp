/*
 * Boots a PC, scripts seven keystrokes, runs the key viewer through dos::exec and then reads the
 * screen it left through a HeadlessTerminal. The keys are scripted before the program starts,
 * because exec returns only when it has ended.
 */
#include <gtest/gtest.h>

#include "pc/boot.h"
#include "pc/dos/exec.h"
#include "pc/host/headless_terminal.h"
#include "pc/host/programs.h"

namespace pc::host {
namespace {

TEST(KeyViewer, ShowsScanBytesShiftByteAndKeyWordThenEndsOnEscEsc) {
    Machine m;
    std::string error;
    // The lookup finds no variable, so the settings do not depend on the environment the tests run
    // in.
    Settings s = *Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; });
    boot(m, s);
    registerHostPrograms(m, s);
    Far before = m.vector(0x09);
    m.script().key(KeyPress{0x0F, false, mods::Alt});    // Alt+Tab
    m.script().key(KeyPress{0x4B, true, mods::Ctrl});    // Ctrl+grey Left
    m.script().key(KeyPress{0x1E, false, mods::Shift});  // A
    m.script().key(KeyPress{0x01, false, 0});
    m.script().key(KeyPress{0x1E, false, 0});  // an Esc not followed by Esc
    m.script().key(KeyPress{0x01, false, 0});
    m.script().key(KeyPress{0x01, false, 0});
    dos::ExecResult r = dos::exec(m, std::string("C:\\") + kKeyViewerFile, "");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(m.script().empty()) << "every key was read";
    EXPECT_EQ(m.vector(0x09), before) << "INT 09h given back";

    HeadlessTerminal term;
    term.show(m);
    std::string lines[] = {
        "make 0F       shift 08   key word A500",
        "make E0 4B    shift 04   key word 73E0",
        "make 1E       shift 02   key word 1E41",
        "make 01       shift 00   key word 011B",
    };
    // Under the first line: the PC escape key and its letters.
    EXPECT_EQ(term.text(1).substr(0, 37), "Keys a terminal cannot send: Ctrl+] a");
    EXPECT_EQ(term.text(2).substr(0, 16), "  s Scroll Lock,");
    EXPECT_EQ(term.text(3).substr(0, 16), "  p Print Screen");
    EXPECT_EQ(term.text(4).substr(0, 22), "  Ctrl+] twice sends C");
    const int first = 5;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(term.text(first + i).substr(0, lines[i].size()), lines[i]);
    }
    // Each key takes one row from row 5 on, so the seven keys fill rows 5 to 11. Row 11 holds the
    // second Esc of the closing pair, and row 12 must be blank. The Esc in the fourth row did not
    // end the program, because an A came after it.
    EXPECT_EQ(term.text(first + 6).substr(0, 7), "make 01");
    EXPECT_EQ(term.text(first + 7).substr(0, 10), "          ") << "ended after the second Esc in a row";
}

}  // namespace
}  // namespace pc::host
