// MORVA resident on a headless PC: going resident, popping up over a foreground program that
// waits for keys, the screen checks of the pop-up, and the unload road.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/bios/video.h"
#include "pc/dos/arena.h"
#include "pc/dos/exec.h"
#include "pc/dos/owner_files.h"
#include "pc/drivers/mouse.h"
#include "resident/install_record.h"
#include "resident/kernel.h"
#include "resident/resident_part.h"
#include "shell_fixture.h"
#include "startup/morva.h"
#include "toolkit/program_exit.h"

namespace shell::test {
namespace {

// Runs a DOS text editor on an emulated PC and checks what its pop-ups and its unloading leave
// behind. A test first queues keys and checks with press, type and then, and starts a program
// afterwards; the queue is played while that program, or the editor over it, waits for keys. Steps
// must therefore be queued in the order they are to happen and before the exec that uses them up.
// The usual path is goResident, queued steps ending in Esc, then foreground, which fills its
// memory, waits for keys and compares the memory at the end. Later fixtures change the PC's
// hardware in their constructors, which run before SetUp.
constexpr pc::KeyPress kAltTab{0x0F, false, pc::mods::Alt};

// Turns a callable into a DOS program, so that a test can write the program's main as a lambda
// that shares its local variables. The registry is given a factory that makes a new instance, and
// the callable's return value is what main returns.
class FunctionProgram : public pc::dos::Program {
public:
    using Body = std::function<int(pc::Machine&, pc::dos::ProgramContext&)>;
    explicit FunctionProgram(Body b) : body_(std::move(b)) {}
    int main(pc::Machine& m, pc::dos::ProgramContext& ctx) override { return body_(m, ctx); }

private:
    Body body_;
};

class ResidentTest : public ShellTest {
protected:
    // Set in the constructor because GoogleTest runs it before SetUp; derived fixtures overwrite
    // the value in their own constructors, which run after this one.
    ResidentTest() { emsKb = 2048; }
    void SetUp() override {
        ShellTest::SetUp();
        installMorva();
    }
    pc::dos::ExecResult runMorva(std::string_view tail) { return pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", tail); }
    // The ASSERTs return from this helper only, so a test goes on after a failed start. The PSP is
    // stored last, once the program has really stayed resident, and kd() and the arena checks
    // depend on it.
    void goResident() {
        pc::dos::ExecResult r = runMorva("");
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
        resident = r.psp;
    }
    // The i >> 8 term keeps neighbouring 256-byte stretches apart: i = 0 gives 00h and i = 100h
    // gives 01h. With i * 7 alone both would give 00h, and memory put back a multiple of 256 bytes
    // off its place would still compare equal.
    static uint8_t pattern(uint32_t i) { return uint8_t(i * 7 + (i >> 8)); }
    // A foreground program that fills its whole block with a pattern, then reads keys through
    // INT 16h until Esc; `intact` tells whether the pattern survived.
    void foreground(std::function<void(pc::Machine&)> before = {}) {
        // The hook is captured by value into the factory and again into the program. What the hook
        // itself refers to, often locals of the test, has to live until the exec below returns,
        // and it does because exec runs the program to its end.
        m.component<pc::dos::ProgramRegistry>().addBuiltIn("FG.EXE", [this, before] {
            return std::make_unique<FunctionProgram>([this, before](pc::Machine& mm, pc::dos::ProgramContext& ctx) {
                // Starts 10h paragraphs in, past the 256-byte PSP, which DOS itself uses. With the
                // PSP at 1000h and a block of 200h paragraphs the pattern covers 10100h up to, but
                // not including, 12000h.
                uint32_t begin = uint32_t(ctx.psp.value + 0x10) << 4;
                uint32_t end = uint32_t(ctx.psp.value + pc::dos::arenaHeader(mm, ctx.psp).size) << 4;
                for (uint32_t i = begin; i < end; ++i) *mm.mem().ptr(i) = pattern(i);
                // Runs after the fill and before the first wait for a key, so the screen, cursor
                // or mouse it arranges is in place when the queued hotkey comes.
                if (before) before(mm);
                for (;;) {
                    // INT 16h function 00h waits for a key. This wait is where the queued steps
                    // are played and where the pop-up comes up over the program.
                    pc::Regs r = pc::ahRegs(0x00);
                    mm.interrupt(0x16, r);
                    // 011Bh is Esc, scan code 01h with character 1Bh. Other keys are dropped, so a
                    // test must queue an Esc that reaches this program, or the loop does not end.
                    if (r.ax() == 0x011B) break;
                }
                // Compared while the program still owns its block; after it returns DOS may give
                // the memory to others. The loop stops at the first byte that differs.
                intact = true;
                for (uint32_t i = begin; i < end && intact; ++i) intact = *mm.mem().ptr(i) == pattern(i);
                return 0;
            });
        });
        pc::dos::ExecResult r = pc::dos::exec(m, "D:\\FG.EXE", "");
        ASSERT_TRUE(r.ok());
    }
    // Leaves the editor keeping the text.
    void leave() {
        // The closing "n" answers the question about saving a modified text. An "n" that the
        // editor does not take falls to the foreground program, whose loop drops it.
        press(keys::ctrl('K'));
        press(keys::ctrl('Q'));
        type("n");
    }
    // Refers to the kernel's data inside the resident copy, so it has a meaning only after
    // resident has been set.
    resident::KernelData& kd() { return resident::kernelData(m, resident); }

    // PSP segment of the resident copy. Tests that start the editor themselves have to set it
    // before they use kd() or look at the copy's arena header.
    pc::Segment resident;
    bool intact = false;
};

TEST_F(ResidentTest, PopsUpOverAForegroundProgramAndGivesItsMemoryBack) {
    goResident();
    EXPECT_TRUE(screenHas("Using EMS memory for swap")) << dump();
    EXPECT_TRUE(screenHas("MORVA 2.0 Going Resident. Press <Alt+Tab> to Popup")) << dump();
    // The block has shrunk to the part the kernel keeps; the rest of the editor lives in the swap
    // between pop-ups.
    EXPECT_EQ(uint16_t(pc::dos::arenaHeader(m, resident).size), resident::kKeptParagraphs);
    paintScreen();
    // From here to the Esc nothing runs yet. The two pop-ups take place inside the foreground()
    // call below, both during the same program, so the second one shows that the text went through
    // the swap and came back.
    press(kAltTab);
    type("kept text");
    then([&] { EXPECT_TRUE(screenHas("kept text")) << dump(); });
    leave();
    then([&] { EXPECT_EQ(text(1, 1, 3), "ABC") << "the foreground's screen back"; });
    press(kAltTab);
    then([&] { EXPECT_TRUE(screenHas("kept text")) << "the text is there at the next pop-up\n" << dump(); });
    leave();
    press(keys::Esc);
    foreground();
    EXPECT_TRUE(intact) << "the foreground's memory came back whole";
    EXPECT_TRUE(m.script().empty());
}

// Each copy runs with the settings of the file it was loaded from, read when it started: a
// copy patched to Alt+Q goes resident with Alt+Q and its own colours; patching its file
// again while it is resident changes only the next start; MORVA's own file keeps its own.
TEST_F(ResidentTest, EachCopyRunsWithTheSettingsItsFileHeldWhenItStarted) {
    // Builds an editor program file from the built-in settings with three of them replaced. In the
    // hotkey word the high byte 08h is the Alt bit and the low byte the scan code: 0810h is Alt+Q,
    // 0811h is Alt+W.
    auto settings = [](uint16_t hotKey, const char* prompt, uint8_t statusColor) {
        config::BlockImage b = config::builtInBlocks();
        b.config.HotKey = hotKey;
        b.config.HotKeyPrompt = prompt;
        b.colors.StatusLine = {statusColor, 0x70};
        return test_programs::programFile(test_programs::kMorvaId, b);
    };
    const std::string editor = root + "/bin/EDITOR.EXE";
    test_programs::writeFile(editor, settings(0x0810, "Alt+Q", 0x4E));
    pc::dos::ExecResult r = pc::dos::exec(m, "D:\\BIN\\EDITOR.EXE", "");
    ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
    EXPECT_TRUE(screenHas("MORVA 2.0 Going Resident. Press <Alt+Q> to Popup")) << dump();
    test_programs::writeFile(editor, settings(0x0811, "Alt+W", 0x5F));  // patched while resident

    bool tabReachedTheProgram = false;
    // A program of its own instead of foreground(), because this test has to see which keys get
    // past the resident copy.
    m.component<pc::dos::ProgramRegistry>().addBuiltIn("KEYS.EXE", [&] {
        return std::make_unique<FunctionProgram>([&](pc::Machine& mm, pc::dos::ProgramContext&) {
            for (;;) {
                // Function 10h reads the extended keys too. Function 00h drops codes such as A500h
                // for Alt+Tab, so with it the program could not tell that the key had come
                // through.
                pc::Regs k = pc::ahRegs(0x10);
                mm.interrupt(0x16, k);
                if (k.ax() == 0xA500) tabReachedTheProgram = true;
                if (k.ax() == 0x011B) return 0;
            }
        });
    });
    // Alt+Tab is the built-in hotkey and Alt+W the one just written to the file; neither belongs
    // to the copy in memory. Alt+Q, which it read at its start, is the one that has to bring it
    // up.
    press(kAltTab);
    press(keys::alt('W'));
    press(keys::alt('Q'));
    then([&] {
        EXPECT_TRUE(screenHas("Line:")) << dump();
        EXPECT_EQ(attrAt(rows(), 2), 0x4E) << "the colour its file held when it started";
    });
    leave();
    press(keys::Esc);
    ASSERT_TRUE(pc::dos::exec(m, "D:\\KEYS.EXE", "").ok());
    EXPECT_TRUE(tabReachedTheProgram) << "Alt+Tab is not this copy's hotkey";

    // Read by a queued step while the editor is on the screen, because after exec returns the
    // bottom row no longer has to be the editor's status line.
    uint8_t statusAttr = 0;
    then([&] { statusAttr = attrAt(rows(), 2); });
    press(keys::alt('X'));
    ASSERT_TRUE(pc::dos::exec(m, "D:\\BIN\\MORVA.EXE", " /N").ok());
    EXPECT_EQ(statusAttr, 0x30) << "MORVA's own file: the colours it was built with";
    then([&] { statusAttr = attrAt(rows(), 2); });
    press(keys::alt('X'));
    ASSERT_TRUE(pc::dos::exec(m, "D:\\BIN\\EDITOR.EXE", " /N").ok());
    EXPECT_EQ(statusAttr, 0x5F) << "the next start of the patched file";
    EXPECT_TRUE(m.script().empty());
}

// A fatal error inside the editor ends MORVA through its exit routine: the kernel unloads the
// copy and completes the pop-up, and the interrupted program goes on with its memory whole.
TEST_F(ResidentTest, AFatalErrorInsideAPopupUnloadsAndTheInterruptedProgramGoesOn) {
    goResident();
    press(kAltTab);
    type("lost");
    // The step runs inside the editor's own wait for a key, so the exit starts from within the
    // pop-up, as a fatal error would.
    then([&] { toolkit::exitProgram(m, 1); });
    // The pop-up is gone by the time this key is played, so it goes to the interrupted program. If
    // that program did not go on, the Esc would stay in the script.
    press(keys::Esc);
    foreground();
    EXPECT_TRUE(intact) << "the interrupted program's memory";
    EXPECT_TRUE(m.script().empty()) << "the interrupted program read its Esc";
    EXPECT_TRUE(resident::findInstalledCopy(m, startup::kResidentName).isNull());
    // An arena header with owner 0 marks a free block.
    EXPECT_EQ(uint16_t(pc::dos::arenaHeader(m, resident).owner), 0) << "the copy released its memory";
    EXPECT_EQ(m.vector(0x09), pc::bios::rom::int09);
}

// The screen is arranged by the foreground program before it waits, so the hotkey meets it there.
// As no editor comes up, the Esc after the hotkey goes straight to the program and ends it.
TEST_F(ResidentTest, ScreensTheEditorCannotUseGiveOnlyABell) {
    goResident();
    struct Case {
        const char* what;
        std::function<void(pc::Machine&)> arrange;
    };
    const Case cases[] = {
        {"80x24, smaller than the screen the windows were made for",
         [](pc::Machine& mm) {
             pc::Regs r = pc::ahRegs(0xE0, 0x01);
             // CX holds the rows in its high byte and the columns in its low byte: 1850h is 24
             // rows of 80 columns.
             r.c = 0x1850;
             mm.interrupt(0x10, r);
         }},
        {"28 rows of the 14-line font",
         [](pc::Machine& mm) {
             pc::Regs r;
             // Loads the 8x14 font into the current text mode; 400 scan lines divided by 14 leave
             // 28 full rows.
             r.a = 0x1111;
             mm.interrupt(0x10, r);
         }},
        {"40 columns",
         [](pc::Machine& mm) {
             pc::Regs r;
             r.a = 0x0001;
             mm.interrupt(0x10, r);
         }},
        {"graphics",
         [](pc::Machine& mm) {
             pc::Regs r;
             r.a = 0x0012;
             mm.interrupt(0x10, r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count runs on through the cases on the same PC, so the check is for one more beep
        // than before. popupsEnabled must still be 1, or a single refusal would switch off later
        // pop-ups.
        int beeps = m.script().beeps;
        press(kAltTab);
        press(keys::Esc);
        foreground(c.arrange);
        EXPECT_TRUE(intact);
        EXPECT_EQ(m.script().beeps, beeps + 1);
        EXPECT_EQ(kd().popupsEnabled, 1);
    }
}

TEST_F(ResidentTest, FortyThreeAndFiftyRowsComeBackWithTheirCursorShape) {
    goResident();
    for (int rowsWanted : {43, 50}) {
        SCOPED_TRACE(rowsWanted);
        uint16_t shape = 0;
        press(kAltTab);
        then([&] { EXPECT_EQ(rows(), 25) << "the editor runs on 25 rows"; });
        leave();
        press(keys::Esc);
        foreground([&](pc::Machine& mm) {
            pc::Regs mode;
            mode.a = 0x0003;
            mm.interrupt(0x10, mode);
            pc::Regs lines;
            // 350 lines of 8-line characters give 43 full rows, 400 give 50. The choice takes
            // effect at the next mode set, which is why mode 3 is set once more before the font is
            // loaded.
            lines.a = rowsWanted == 43 ? 0x1201 : 0x1202;  // 350 or 400 scan lines
            lines.b = 0x30;
            mm.interrupt(0x10, lines);
            mm.interrupt(0x10, mode);
            pc::Regs font;
            font.a = 0x1112;  // the 8x8 font
            mm.interrupt(0x10, font);
            pc::Regs cursor;
            cursor.a = 0x0100;
            cursor.c = 0x0507;
            mm.interrupt(0x10, cursor);
            // The shape is read back instead of taken as 0507h, since the BIOS may adapt a
            // requested shape to the font. What has to return is the shape it really holds.
            pc::Regs get = pc::ahRegs(0x03);
            mm.interrupt(0x10, get);
            shape = get.cx();
        });
        EXPECT_EQ(rows(), rowsWanted);
        pc::Regs get = pc::ahRegs(0x03);
        m.interrupt(0x10, get);
        EXPECT_EQ(get.cx(), shape);
        EXPECT_TRUE(intact);
    }
}

// What the interrupted program left of the cursor: the BIOS's position on every page, its
// shape and page, and what the adapter shows.
struct CursorSeen {
    // One word for each of the eight pages, with the row in the high byte and the column in the
    // low byte.
    std::array<uint16_t, 8> positions{};
    uint16_t lines = 0;
    uint8_t page = 0;
    pc::bios::CursorView shown;
    // Compares the adapter's view as well as the BIOS's values: a pop-up could put the BIOS data
    // back and still leave the visible cursor somewhere else.
    bool operator==(const CursorSeen& o) const {
        return positions == o.positions && lines == o.lines && page == o.page && shown.visible == o.shown.visible &&
               shown.row == o.shown.row && shown.col == o.shown.col && shown.startLine == o.shown.startLine &&
               shown.endLine == o.shown.endLine;
    }
};

// Takes the position, shape and page straight from the BIOS data area, so that no INT 10h call
// made for looking can change what is looked at.
CursorSeen seeCursor(pc::Machine& m) {
    CursorSeen c;
    const pc::BiosData& d = pc::bda(m);
    std::copy(std::begin(d.cursorPos), std::end(d.cursorPos), c.positions.begin());
    c.lines = d.cursorShape;
    c.page = d.activePage;
    c.shown = pc::bios::cursorView(m);
    return c;
}

std::string describe(const CursorSeen& c) {
    char s[160];
    // page & 7 keeps the index within the eight positions even when the page value is damaged. A
    // position of 0C28h is printed as 12,40.
    std::snprintf(s, sizeof s, "page %d at %d,%d (page 0 %04X, 1 %04X) lines %04X shown %s %d,%d lines %d-%d", c.page,
                  c.positions[c.page & 7] >> 8, c.positions[c.page & 7] & 0xFF, c.positions[0], c.positions[1], c.lines,
                  c.shown.visible ? "yes" : "no", c.shown.row.value, c.shown.col.value, c.shown.startLine,
                  c.shown.endLine);
    return s;
}

// One INT 10h call with the registers a screen setup needs. Arguments left out are passed as zero,
// so BX = 0 means page 0 in the cursor calls.
void video(pc::Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.a = ax;
    r.b = bx;
    r.c = cx;
    r.d = dx;
    m.interrupt(0x10, r);
}

// Leaving the editor gives the interrupted program its cursor back as it left it: place,
// shape and page, as the BIOS keeps them and as the adapter shows them.
TEST_F(ResidentTest, LeavingGivesBackTheCursorOfEveryKindOfScreen) {
    goResident();
    // The scan line choice in AX, 1201h or 1202h, waits for the next mode set, so mode 3 has to be
    // set after it and the font loaded last.
    auto rows8x8 = [](pc::Machine& mm, uint16_t scanLines) {
        video(mm, 0x0003);
        video(mm, scanLines, 0x30);
        video(mm, 0x0003);
        video(mm, 0x1112);  // the 8x8 font
    };
    struct Case {
        const char* what;
        std::function<void(pc::Machine&)> arrange;
    };
    const Case cases[] = {
        {"a prompt", [](pc::Machine& mm) { video(mm, 0x0200, 0, 0, 0x0304); }},
        {"a full-screen program with its cursor hidden",
         [](pc::Machine& mm) {
             video(mm, 0x0200, 0, 0, 0x0000);
             // Bit 5 of the start line, the 20h in CH, hides the cursor, so here the restored
             // state must be a cursor that is not shown.
             video(mm, 0x0100, 0, 0x2000);
         }},
        {"a block cursor in the bottom right corner",
         [](pc::Machine& mm) {
             // Row 18h and column 4Fh are 24 and 79, the last cell of an 80x25 screen.
             video(mm, 0x0200, 0, 0, 0x184F);
             video(mm, 0x0100, 0, 0x0007);
         }},
        {"another editor's insert cursor",
         [](pc::Machine& mm) {
             video(mm, 0x0200, 0, 0, 0x0A14);
             video(mm, 0x0100, 0, 0x0407);
         }},
        {"a program on page 1",
         [](pc::Machine& mm) {
             // Page 0 gets 2,3 before the switch and page 1 gets 12,40 after it. With two
             // different positions, a restore that handles just one page, or mixes them up, is
             // noticed.
             video(mm, 0x0200, 0, 0, 0x0203);
             video(mm, 0x0501);
             video(mm, 0x0200, 0x0100, 0, 0x0C28);
         }},
        {"monochrome",
         [](pc::Machine& mm) {
             video(mm, 0x0007);
             video(mm, 0x0200, 0, 0, 0x1020);
             video(mm, 0x0100, 0, 0x0A0C);
         }},
        {"43 rows",
         [&](pc::Machine& mm) {
             rows8x8(mm, 0x1201);
             video(mm, 0x0200, 0, 0, 0x2A4E);
             video(mm, 0x0100, 0, 0x0507);
         }},
        {"the terminal's 120x40",
         [](pc::Machine& mm) {
             video(mm, 0xE001, 0, 0x2878);
             video(mm, 0x0200, 0, 0, 0x2664);
         }},
        {"240x100, past BFFFFh",
         [](pc::Machine& mm) {
             // 100 rows of 240 columns take 48000 bytes, BB80h, so the screen reaches from B8000h
             // to C3B7Fh. The cursor at 63EFh is on its last cell, row 99 and column 239.
             video(mm, 0xE001, 0, 0x64F0);
             video(mm, 0x0200, 0, 0, 0x63EF);
             video(mm, 0x0100, 0, 0x0007);
         }},
        {"50 rows",
         [&](pc::Machine& mm) {
             rows8x8(mm, 0x1202);
             video(mm, 0x0200, 0, 0, 0x2810);
             // Page 1 gets a position of its own while page 0 stays the active one, the reverse of
             // the case with a program on page 1.
             video(mm, 0x0200, 0x0100, 0, 0x0102);
             video(mm, 0x0100, 0, 0x0007);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CursorSeen before, after;
        press(kAltTab);
        then([&] { EXPECT_EQ(rows(), 25) << "the editor runs on 25 rows"; });
        press(keys::alt('X'));
        // Queued between Alt+X and Esc, so it runs when the editor has gone and the interrupted
        // program waits again. The matching "before" is taken inside that program, right after its
        // screen is arranged.
        then([&] { after = seeCursor(m); });
        press(keys::Esc);
        foreground([&](pc::Machine& mm) {
            c.arrange(mm);
            before = seeCursor(mm);
        });
        EXPECT_TRUE(intact);
        EXPECT_EQ(after, before) << "before: " << describe(before) << "\nafter:  " << describe(after);
        video(m, 0x0003);  // the next case starts from the PC's own screen
    }
}

// A text screen of another size (the terminal's) is the windows' 80x25 while the editor is
// up, and comes back with its size and every cell.
TEST_F(ResidentTest, ATerminalSizedScreenComesBackWhole) {
    goResident();
    for (pc::bios::TextSize s : {pc::bios::TextSize{132, 50}, pc::bios::TextSize{240, 100}}) {
        SCOPED_TRACE(std::to_string(s.columns) + "x" + std::to_string(s.rows));
        // Two bytes for each cell, character and attribute: 13200 bytes for 132x50 and 48000 for
        // 240x100.
        const uint32_t bytes = uint32_t(s.columns * s.rows * 2);
        std::vector<uint8_t> before(bytes), after(bytes);
        press(kAltTab);
        then([&] {
            EXPECT_EQ(rows(), 25);
            EXPECT_EQ(pc::bda(m).columns, 80);
            EXPECT_NE(text(2).find("File  Block"), std::string::npos) << text(2);
        });
        press(keys::alt('X'));
        press(keys::Esc);
        foreground([&](pc::Machine& mm) {
            video(mm, 0xE001, 0, uint16_t(s.rows << 8 | s.columns));
            // As in pattern(), the shifted term keeps the bytes from repeating every 256, so rows
            // put back in the wrong place show up. The reference copy is then read from video
            // memory, not computed a second time.
            for (uint32_t i = 0; i < bytes; ++i) *mm.mem().ptr(0xB8000 + i) = uint8_t(i * 13 + (i >> 9));
            mm.mem().copyOut(0xB8000, before.data(), bytes);
        });
        EXPECT_TRUE(intact);
        EXPECT_EQ(pc::bda(m).columns, s.columns);
        EXPECT_EQ(rows(), s.rows);
        // Has to come before the mode set below, which clears the screen for the next size.
        m.mem().copyOut(0xB8000, after.data(), bytes);
        EXPECT_TRUE(before == after) << "every cell of the screen as it was";
        video(m, 0x0003);
    }
}

TEST_F(ResidentTest, ASecondStartFindsTheResidentCopyAndUnloadRemovesIt) {
    goResident();
    pc::dos::ExecResult again = runMorva("");
    ASSERT_TRUE(again.ok());
    // A first start ends as Resident. Normal with exit code 0 shows that the second start found
    // the copy and added no other.
    EXPECT_EQ(again.how, pc::dos::Termination::Normal);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(screenHas("MORVA Already Installed")) << dump();

    pc::dos::ExecResult u = runMorva(" /U");
    ASSERT_TRUE(u.ok());
    EXPECT_EQ(u.exitCode, 0);
    EXPECT_TRUE(screenHas("Unloading MORVA...")) << dump();
    EXPECT_TRUE(screenHas("MORVA unloaded")) << dump();
    EXPECT_EQ(uint16_t(pc::dos::arenaHeader(m, resident).owner), 0);
    EXPECT_EQ(m.vector(0x09), pc::bios::rom::int09);
    EXPECT_EQ(m.vector(0x16), pc::bios::rom::int16);

    // With nothing installed /U still ends with exit code 0, so the message is what tells this
    // case from an unload that worked.
    pc::dos::ExecResult none = runMorva(" /U");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(screenHas("MORVA not installed.")) << dump();
}

TEST_F(ResidentTest, UnloadIsRefusedWhileAProgramSitsInFrontOfTheKeyboard) {
    goResident();
    pc::Far before = m.vector(0x09);
    // DOS function 48h takes the wanted paragraphs in BX and returns the segment in AX, or sets
    // carry on failure. One paragraph is enough, as the handler only needs an address of its own.
    pc::Regs block = pc::ahRegs(0x48);  // a program loaded later keeps its handler here
    block.b = 1;
    m.interrupt(0x21, block);
    ASSERT_FALSE(block.cf());
    pc::Far hook(0x0000, block.ax());
    // The handler passes every interrupt on to the copy's own, so the hotkey still works. Because
    // INT 09h now points here, putting the old vector back would cut this program off, and the
    // unload has to be refused.
    m.addEntry("test", hook, [before](pc::Machine& mm, pc::Regs& r) { mm.callFar(before, r); });
    m.setVector(0x09, hook);
    pc::dos::ExecResult u = runMorva(" /U");
    EXPECT_EQ(u.exitCode, 0);
    EXPECT_TRUE(screenHas("Unable to unload MORVA")) << dump();
    EXPECT_EQ(uint16_t(pc::dos::arenaHeader(m, resident).owner), resident.value) << "still resident";
    // The /U instance left nothing behind: no vector leads into memory DOS has free.
    for (const pc::dos::ArenaBlock& b : pc::dos::walkArena(m).blocks) {
        if (b.owner) continue;
        // A block begins one paragraph after its header. A header at 2000h with 100h paragraphs
        // covers 20010h up to, but not including, 21010h; linear addresses are compared because
        // many segment and offset pairs name the same byte.
        uint32_t begin = uint32_t(b.header.value + 1) << 4, end = begin + (uint32_t(b.paragraphs) << 4);
        for (int n = 0; n < 256; ++n) {
            uint32_t at = m.vector(uint8_t(n)).linear();
            EXPECT_FALSE(at >= begin && at < end) << "vector " << n << " points into freed memory";
        }
    }
    // And the copy still pops up.
    press(kAltTab);
    then([&] { EXPECT_EQ(kd().inPopup, 1); });
    leave();
    press(keys::Esc);
    foreground();
    EXPECT_TRUE(intact);
}

// DOS function 51h returns the PSP of the running program in BX, so within a foreground hook this
// is the foreground program's.
uint16_t int21psp(pc::Machine& m) {
    pc::Regs r = pc::ahRegs(0x51);
    m.interrupt(0x21, r);
    return r.bx();
}

class DiskResidentTest : public ResidentTest {
protected:
    // Runs after the base constructor and takes away the EMS it asked for, which leaves the disk
    // as the place to swap to.
    DiskResidentTest() { emsKb = 0; }
};

// Swap paths that cannot take a swap file: the message, its exit code, and nothing left
// installed (no vector leads into the memory the ended instance gave back).
TEST_F(DiskResidentTest, SwapPathsThatCannotBeUsedAreRefused) {
    struct Case {
        const char* what;
        std::string tail;
        std::string message;
        uint8_t exitCode;
    };
    const std::string deep = "/PD:\\" + std::string(58, 'A');  // with D:\ and the final backslash: 64
    const Case cases[] = {
        {"a directory that does not exist", " /PD:\\NOPE", "Cannot create swap file. Invalid path or drive not ready",
         1},
        {"a file where the directory should be", " /PD:\\AFILE",
         "Cannot create swap file. Invalid path or drive not ready", 1},
        {"a drive that does not exist", " /PQ:\\", "Cannot create swap file. Invalid path or drive not ready", 1},
        {"a path of 64 characters", " " + deep, "Cannot create swap file. Invalid path or drive not ready", 1},
    };
    // Makes the second case name something that exists but is no directory.
    writeFile("AFILE", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::dos::ExecResult r = runMorva(c.tail);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.how, pc::dos::Termination::Normal);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(bottom().substr(0, c.message.size()), c.message) << dump();
        for (const pc::dos::ArenaBlock& b : pc::dos::walkArena(m).blocks) {
            if (b.owner) continue;
            uint32_t begin = uint32_t(b.header.value + 1) << 4, end = begin + (uint32_t(b.paragraphs) << 4);
            for (int n = 0; n < 256; ++n) {
                uint32_t at = m.vector(uint8_t(n)).linear();
                EXPECT_FALSE(at >= begin && at < end) << "vector " << n << " points into freed memory";
            }
        }
        EXPECT_TRUE(resident::findInstalledCopy(m, startup::kResidentName).isNull());
    }
}

// A swap directory other users may write, or one another PC holds, is refused with the swap
// file message and, on the line after it, why; nothing is written there. Once the other PC
// has gone, its directory is taken over.
TEST_F(DiskResidentTest, ASharedOrHeldSwapDirectoryIsRefusedSayingWhy) {
    const std::string message = "Cannot create swap file. Invalid path or drive not ready";
    // Does one refused start and checks the message, the reason and that nothing was left behind.
    // A failed ASSERT ends this lambda only, and the cases after it still run.
    auto refused = [&](const char* what, const std::string& tail, const std::string& dir, const std::string& why) {
        SCOPED_TRACE(what);
        pc::dos::ExecResult r = runMorva(tail);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.how, pc::dos::Termination::Normal);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(bottom().substr(0, message.size()), message) << dump();
        // The last line with the message that has a line after it: this start's.
        std::vector<std::string> lines;
        std::istringstream in(dump());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // The number of lines stands for "not found". The search keeps the last match because the
        // screen may still show the messages of earlier starts.
        size_t at = lines.size();
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind(message, 0) == 0) at = i;
        ASSERT_LT(at, lines.size()) << dump();
        EXPECT_EQ(lines[at + 1].substr(0, why.size()), why) << dump();
        // Both spellings are looked for, as a host file system that tells upper from lower case
        // would treat them as different files.
        EXPECT_FALSE(fileThere(dir + "/morswap1.$$$") || fileThere(dir + "/MORSWAP1.$$$"));
        EXPECT_TRUE(resident::findInstalledCopy(m, startup::kResidentName).isNull());
    };
    for (auto [name, mode] : {std::pair{"shared", 0777}, std::pair{"sticky", 01777}, std::pair{"group", 0770}}) {
        std::filesystem::create_directory(root + "/" + name);
        // The mode is set in a separate step because the host's umask would take bits away from a
        // directory as it is created.
        chmod((root + "/" + name).c_str(), mode_t(mode));
        refused(name, std::string(" /PD:\\") + name, name, "Other users can write to the swap directory.");
    }
    std::filesystem::create_directory(root + "/held");
    {
        // A second PC in the same process with the same host directory as its D: (drive index 3).
        // It holds the swap directory until the block ends and the machine is destroyed, and the
        // start after the block depends on that.
        pc::Machine other;
        pc::Settings s;
        s.drives[3].hostDir = root;
        pc::boot(other, s);
        ASSERT_EQ(pc::dos::ownerfile::holdDirectory(other, "D:\\HELD\\MORSWAP1.$$$"),
                  pc::dos::ownerfile::Refusal::None);
        refused("held", " /PD:\\HELD", "held", "Another copy of MORVA is using this swap path.");
    }
    pc::dos::ExecResult r = runMorva(" /PD:\\HELD");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.how, pc::dos::Termination::Resident) << dump();
    resident = r.psp;
}

TEST_F(DiskResidentTest, SwapsToDiskWithPAndPopsUp) {
    // The directory has to be there first: a swap path that does not exist is refused.
    std::filesystem::create_directory(root + "/swap");
    pc::dos::ExecResult r = runMorva(" /PD:\\SWAP");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.how, pc::dos::Termination::Resident) << dump();
    resident = r.psp;
    EXPECT_TRUE(screenHas("Swapping to D:\\SWAP\\MORSWAP1.$$$")) << dump();
    press(kAltTab);
    type("on disk");
    leave();
    // The second pop-up comes after the text has been out in the swap file, so seeing it again
    // proves the way there and back.
    press(kAltTab);
    then([&] { EXPECT_TRUE(screenHas("on disk")) << dump(); });
    leave();
    press(keys::Esc);
    foreground();
    EXPECT_TRUE(intact);
    EXPECT_TRUE(fileThere("swap/morswap1.$$$") || fileThere("swap/MORSWAP1.$$$"));
}

class MouseResidentTest : public ResidentTest {
protected:
    MouseResidentTest() { withMouse = true; }
};

TEST_F(MouseResidentTest, TheInterruptedProgramsMouseHandlerAndPointerComeBack) {
    goResident();
    // Between pop-ups the editor's code is not in memory, and a mouse event sent to a handler
    // there would run whatever now lies at that address.
    EXPECT_TRUE(m.component<pc::drivers::Mouse>().state().handler.isNull()) << "none into the swapped-out image";
    int handled = 0;
    pc::drivers::MouseState before{};
    press(kAltTab);
    then([&] { EXPECT_TRUE(m.component<pc::drivers::Mouse>().state().handler.isNull() == false); });
    leave();
    press(keys::Esc);
    foreground([&](pc::Machine& mm) {
        // The foreground program's own handler and a shown pointer at 100,48.
        pc::Far handler(0x00C0, int21psp(mm));  // in the spare end of the program's PSP
        mm.addEntry("test", handler, [&](pc::Machine&, pc::Regs&) { ++handled; });
        pc::Regs set;
        set.a = 0x000C;
        // Event mask bit 1, a press of the left button. INT 33h function 0Ch takes the mask in CX
        // and the handler's address in ES:DX.
        set.c = 0x0002;
        set.d = handler.off;
        set.es = handler.seg;
        mm.interrupt(0x33, set);
        pc::Regs show;
        show.a = 0x0001;
        mm.interrupt(0x33, show);
        pc::Regs move;
        move.a = 0x0004;
        move.c = 100;
        move.d = 48;
        mm.interrupt(0x33, move);
        // Taken after the handler, the pointer and its position are all set and before the program
        // waits for a key, so it is the state the pop-up meets.
        before = mm.component<pc::drivers::Mouse>().state();
    });
    const pc::drivers::MouseState& after = m.component<pc::drivers::Mouse>().state();
    EXPECT_EQ(after.handler, before.handler);
    EXPECT_EQ(after.eventMask, before.eventMask);
    EXPECT_EQ(after.hideCount, before.hideCount);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_TRUE(intact);
}

// The resident program that marks its timer handler with "SKBI": a version with the jump the
// kernel can patch is accepted, any other is refused.
TEST_F(ResidentTest, TheResidentProgramInFrontOfTheTimerIsPatchedOrRefused) {
    for (bool compatible : {false, true}) {
        SCOPED_TRACE(compatible);
        // Each round needs a fresh PC, because the one before leaves a changed timer vector and
        // perhaps a resident copy.
        TearDown();
        SetUp();
        pc::Regs block = pc::ahRegs(0x48);
        block.b = 4;
        m.interrupt(0x21, block);
        ASSERT_FALSE(block.cf());
        // The four letters fill offsets 11h to 14h, so the mark ends exactly where the handler
        // begins at 15h.
        pc::Far mark(0x0011, block.ax()), handler(0x0015, block.ax());
        m.mem().writeString(mark, "SKBI", false);
        pc::Far previous = m.vector(0x08);
        m.addEntry("test", handler, [previous](pc::Machine& mm, pc::Regs& r) { mm.callFar(previous, r); });
        // Points at the fifth byte of the code below, the 74h. It lies past the entry bytes, which
        // addEntry needs at the start of the handler.
        pc::Far jump = handler + uint16_t(sizeof(pc::EntryBytes) + 4);
        if (compatible) {
            const uint8_t code[] = {0x8C, 0xCB, 0x3B, 0xC3, 0x74};
            m.mem().copyIn((handler + uint16_t(sizeof(pc::EntryBytes))).linear(), code, sizeof code);
        }
        // Must be in place before the editor starts, since the check looks at whoever holds the
        // timer at that moment.
        m.setVector(0x08, handler);
        pc::dos::ExecResult r = runMorva("");
        ASSERT_TRUE(r.ok());
        if (compatible) {
            EXPECT_EQ(r.how, pc::dos::Termination::Resident) << dump();
            EXPECT_EQ(m.mem().read8(jump), 0xEB) << "the jump made unconditional";
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(bottom().substr(0, 31), "Can't be loaded after SideKick!") << dump();
            EXPECT_EQ(m.vector(0x08), handler) << "the kernel's timer handler is gone again";
        }
    }
}

class MouseStateTest : public ResidentTest {
protected:
    MouseStateTest() { withMouse = true; }
};

TEST_F(MouseStateTest, ADriverThatCannotSaveItsStateIsNotUsed) {
    for (unsigned size : {0u, 1001u}) {
        SCOPED_TRACE(size);
        TearDown();
        // Set between TearDown and SetUp so that the new PC starts with this driver; a change
        // after SetUp would come too late.
        mouseStateSize = size;
        SetUp();
        goResident();
        EXPECT_TRUE(screenHas("This mouse driver does not support TSR functions")) << dump();
        EXPECT_TRUE(screenHas("Going Resident")) << "and it goes resident without a mouse";
        EXPECT_TRUE(m.component<pc::drivers::Mouse>().state().handler.isNull()) << "none into the swapped-out image";
        pc::dos::ExecResult u = runMorva(" /U");
        EXPECT_EQ(u.exitCode, 0);
    }
}

class RemovableTest : public DiskResidentTest {
protected:
    // Builds on the fixture without EMS, so the swap path given with /P is really needed.
    RemovableTest() { disketteB = true; }
};

TEST_F(RemovableTest, ASwapPathOnADisketteAsksFirst) {
    // Queued before the start because the question comes up while the program is still loading,
    // before it is resident.
    press(keys::Esc);
    pc::dos::ExecResult r = runMorva(" /PB:\\");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.how, pc::dos::Termination::Normal);
    // Giving up at the question ends with 0, unlike a swap path that cannot be used, which ends
    // with 1.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(screenHas("Warning: The selected swap path refers to a removable drive!")) << dump();
    EXPECT_TRUE(screenHas("Press ESC to abort, any other key to continue...") == false) << "the line is cleared";
    EXPECT_TRUE(resident::findInstalledCopy(m, startup::kResidentName).isNull());

    // Any key but Esc goes on. The same command line now ends as Resident, so the key alone made
    // the difference.
    type("y");
    r = runMorva(" /PB:\\");
    EXPECT_EQ(r.how, pc::dos::Termination::Resident) << dump();
}

}  // namespace
}  // namespace shell::test
