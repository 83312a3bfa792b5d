/*
 * Drives the INT 33h mouse driver on a booted machine the way a program would and checks what
 * comes back. Function calls go in through registers, host mouse events go in as text cells, and
 * results are read from returned registers, from video memory at B800h and from the driver's
 * state. A recording handler placed in machine memory captures the event calls. The driver keeps
 * position, hide counter, masks and handler between calls, so the order of calls within a test
 * matters; function 0 puts a known state back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/drivers/mouse.h"

namespace pc::drivers {
namespace {

// Registers as the event handler finds them: event bits in AX, buttons in BX, position in CX and
// DX.
struct Call {
    uint16_t ax, bx, cx, dx;
};

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override { bootWith(Settings{}); }
    // Replaces the whole machine, so a test can boot again with other settings. The handler entry
    // lives in the machine's memory and has to be placed again each time; recorded calls are kept.
    void bootWith(const Settings& s) {
        m = std::make_unique<Machine>();
        boot(*m, s);
        m->addEntry(
            "test", kHandler,
            [this](Machine&, Regs& r) {
                calls.push_back({r.ax(), r.bx(), r.cx(), r.dx()});
            },
            Segment(0x7000));
    }
    // Issues INT 33h and returns the registers as the driver left them. SI and DI cannot be passed
    // here, so the update region tests fill in Regs themselves.
    Regs mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
        Regs r;
        r.a = ax;
        r.b = bx;
        r.c = cx;
        r.d = dx;
        r.es = es;
        m->interrupt(0x33, r);
        return r;
    }
    // Buttons are the complete state after the event, not a change: passing 0 after button::Left
    // is what makes a release. The poll lets the driver act before the caller looks.
    void host(int row, int col, uint8_t buttons = 0) {
        m->postMouse(MouseEvent{Row(row), Col(col), buttons});
        m->poll();
    }
    // Two bytes per cell, character low and attribute high, in an 80-column page 0. Row 12, column
    // 40 gives (960 + 40) * 2 = offset 2000.
    Far cell(int row, int col) { return Far(uint16_t((row * 80 + col) * 2), 0xB800); }
    uint16_t cellWord(int row, int col) { return m->mem().read16(cell(row, col)); }

    static constexpr Far kHandler{0x0100, 0x7000};
    std::unique_ptr<Machine> m;
    std::vector<Call> calls;
};

TEST_F(MouseTest, ResetReportsTheDriverAndCentresTheHiddenPointer) {
    Far v = m->vector(0x33);
    EXPECT_FALSE(v.isNull());
    // CFh is the IRET opcode. A program may take a vector that leads to a bare IRET as "no
    // driver", so the first byte must be something else.
    EXPECT_NE(m->mem().read8(v), 0xCF);
    Regs r = mouse(0x0000);
    EXPECT_EQ(r.ax(), 0xFFFF);
    EXPECT_EQ(r.bx(), 3);
    Regs p = mouse(0x0003);
    // The middle of a 640 by 200 screen is 320, 100. Rows are 8 pixels high, so 100 is cut down to
    // 96, which is cell row 12, column 40.
    EXPECT_EQ(p.cx(), 320);
    EXPECT_EQ(p.dx(), 96) << "text-mode positions are multiples of the cell size";
    EXPECT_EQ(m->component<Mouse>().state().hideCount, -1);
    Regs s = mouse(0x0021);
    EXPECT_EQ(s.ax(), 0xFFFF);
    EXPECT_EQ(s.bx(), 2);
}

TEST(MouseAbsent, NoDriverWhenTheMouseIsOff) {
    std::string error;
    // The lookup function stands in for the environment and defines VPC_MOUSE alone, so the result
    // does not depend on the shell running the test.
    auto s = Settings::fromEnvironment(
        error, [](const char* n) -> const char* { return std::strcmp(n, "VPC_MOUSE") == 0 ? "off" : nullptr; });
    ASSERT_TRUE(s) << error;
    Machine m;
    boot(m, *s);
    EXPECT_EQ(m.find<Mouse>(), nullptr);
    EXPECT_FALSE(m.hasEntry(m.vector(0x33)));
    Regs r;
    m.interrupt(0x33, r);
    // The reset call must return with AX still 0, which is how a program learns that there is no
    // driver.
    EXPECT_EQ(r.ax(), 0x0000);
    m.postMouse(MouseEvent{Row(1), Col(1), button::Left});
    m.poll();  // nobody listens; nothing breaks
}

TEST_F(MouseTest, ShowHideCounterDrawsAndRestoresTheCell) {
    mouse(0x0000);
    // The reset has put the pointer at row 12, column 40, so this is the cell it will cover.
    // Inverting flips the attribute bits: 1Eh xor 77h is 69h, and the character 41h stays.
    m->mem().write16(cell(12, 40), 0x1E41);  // 'A', yellow on blue
    mouse(0x0001);
    EXPECT_EQ(cellWord(12, 40), 0x6941) << "default masks invert the colours";
    mouse(0x0002);
    EXPECT_EQ(cellWord(12, 40), 0x1E41);
    // The counter goes from -1 to -2 here, so the next show only reaches -1 and draws nothing; the
    // one after it reaches 0.
    mouse(0x0002);
    mouse(0x0001);
    EXPECT_EQ(cellWord(12, 40), 0x1E41) << "two hides need two shows";
    mouse(0x0001);
    EXPECT_EQ(cellWord(12, 40), 0x6941);
    mouse(0x0001);  // the counter stops at 0: one hide hides again
    mouse(0x0002);
    EXPECT_EQ(cellWord(12, 40), 0x1E41);
    mouse(0x0001);

    m->mem().write16(cell(3, 7), 0x0758);
    host(3, 7);
    EXPECT_EQ(cellWord(12, 40), 0x1E41) << "moving restores the old cell";
    EXPECT_EQ(cellWord(3, 7), 0x7058);
    // CX is the and mask and DX the xor mask. An and mask of 0 drops the cell's own contents, so
    // whatever is underneath, 4F04h is drawn.
    mouse(0x000A, 0, 0x0000, 0x4F04);  // a fixed glyph in a fixed attribute
    EXPECT_EQ(cellWord(3, 7), 0x4F04);
    // The driver had saved 0758h from this cell. Putting that back would destroy the program's new
    // text, so the old contents return only if the cell still holds the drawn pointer.
    m->mem().write16(cell(3, 7), 0x0759);  // the program writes under the pointer
    host(4, 7);
    EXPECT_EQ(cellWord(3, 7), 0x0759) << "the program's bytes are not overwritten";
    EXPECT_EQ(cellWord(4, 7), 0x4F04);
    mouse(0x0000);
    EXPECT_EQ(cellWord(4, 7), 0x0720) << "reset hides the pointer (blank cell of the boot mode set)";
}

TEST_F(MouseTest, HandlerGetsTheEventsOfItsMask) {
    mouse(0x0000);
    // CX holds the event mask and ES:DX the handler's address.
    mouse(0x000C, 0, mouseEvent::LeftPressed | mouseEvent::LeftReleased, kHandler.off, kHandler.seg);
    host(10, 5);
    EXPECT_TRUE(calls.empty()) << "movement is not in the mask";
    host(10, 5, button::Left);
    host(10, 5, button::Left | button::Right);
    // Moves and releases both buttons in one event. The mask lets only the left release through,
    // and the position is the new one: column 6 * 8 = 48, row 11 * 8 = 88.
    host(11, 6, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].ax, mouseEvent::LeftPressed);
    EXPECT_EQ(calls[0].bx, 1);
    EXPECT_EQ(calls[0].cx, 40);
    EXPECT_EQ(calls[0].dx, 80);
    EXPECT_EQ(calls[1].ax, mouseEvent::LeftReleased) << "only the events of the mask";
    EXPECT_EQ(calls[1].bx, 0);
    EXPECT_EQ(calls[1].cx, 48);
    EXPECT_EQ(calls[1].dx, 88);

    // The second handler stores a marker first and the event bits second, so its calls cannot be
    // confused with those of the first.
    Far other(0x0200, 0x7000);
    m->addEntry(
        "test", other,
        [this](Machine&, Regs& r) {
            calls.push_back({0xAAAA, r.ax(), 0, 0});
        },
        Segment());
    // Function 14h exchanges handlers: the new mask and address go in, and the previous ones come
    // back in the same registers.
    Regs x = mouse(0x0014, 0, mouseEvent::Moved | mouseEvent::RightPressed, other.off, other.seg);
    EXPECT_EQ(x.cx(), mouseEvent::LeftPressed | mouseEvent::LeftReleased);
    EXPECT_EQ(x.dx(), kHandler.off);
    EXPECT_EQ(x.es, kHandler.seg);
    calls.clear();
    // The pointer was at row 11, column 6, so this event both moves and presses. The handler must
    // get one call with both bits, not two calls.
    host(2, 2, button::Right);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax, 0xAAAA);
    EXPECT_EQ(calls[0].bx, mouseEvent::Moved | mouseEvent::RightPressed);
    mouse(0x0014, 0, 0, 0, 0);  // disconnected
    host(3, 3, 0);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MouseTest, CountsMotionRatioAndRanges) {
    mouse(0x0000);
    host(5, 10);
    host(5, 10, button::Left);
    host(5, 11, 0);
    host(6, 12, button::Left);
    // Returns the buttons now held, the presses since the last reading and the place of the last
    // press: column 12 * 8 = 96, row 6 * 8 = 48.
    Regs press = mouse(0x0005, 0);
    EXPECT_EQ(press.ax(), 1) << "left is held";
    EXPECT_EQ(press.bx(), 2);
    EXPECT_EQ(press.cx(), 96);
    EXPECT_EQ(press.dx(), 48);
    EXPECT_EQ(mouse(0x0005, 0).bx(), 0) << "the count is cleared by reading";
    Regs rel = mouse(0x0006, 0);
    EXPECT_EQ(rel.bx(), 1);
    EXPECT_EQ(rel.cx(), 88);
    EXPECT_EQ(mouse(0x0006, 1).bx(), 0);

    // Reading the motion counters clears them, so the next reading covers just the step from row
    // 6, column 12 to row 7, column 13.
    mouse(0x000B);
    host(7, 13, button::Left);
    Regs mo = mouse(0x000B);
    EXPECT_EQ(int16_t(mo.cx()), 8) << "8 mickeys per 8 pixels across";
    EXPECT_EQ(int16_t(mo.dx()), 16) << "16 mickeys per 8 pixels down";
    // Sets 64 and 128 mickeys per 8 pixels. Going back one cell each way is 8 pixels, hence -64
    // and -128.
    mouse(0x000F, 0, 64, 128);
    host(6, 12, button::Left);
    mo = mouse(0x000B);
    EXPECT_EQ(int16_t(mo.cx()), -64);
    EXPECT_EQ(int16_t(mo.dx()), -128);

    mouse(0x0007, 0, 160, 80);  // reversed bounds are swapped
    mouse(0x0008, 0, 16, 40);
    // Cell 0, 0 lies below both ranges, so the position is held at the lower bounds, 80 and 16.
    host(0, 0, 0);
    Regs p = mouse(0x0003);
    EXPECT_EQ(p.cx(), 80);
    EXPECT_EQ(p.dx(), 16);
    host(24, 79, 0);
    p = mouse(0x0003);
    EXPECT_EQ(p.cx(), 160);
    EXPECT_EQ(p.dx(), 40);
    // Both values are inside the ranges, so only the rounding shows: 133 falls to 16 * 8 = 128 and
    // 27 to 3 * 8 = 24.
    mouse(0x0004, 0, 133, 27);
    p = mouse(0x0003);
    EXPECT_EQ(p.cx(), 128) << "truncated to the cell";
    EXPECT_EQ(p.dx(), 24);
}

TEST_F(MouseTest, FortyColumnCellsAreSixteenPixelsWide) {
    // Changes the BIOS data area directly, without a mode set. The pixel width stays 640, so 40
    // columns are 16 pixels each and column 3 is at 48.
    bda(*m).videoMode = 1;
    bda(*m).columns = 40;
    mouse(0x0000);
    host(2, 3);
    Regs p = mouse(0x0003);
    EXPECT_EQ(p.cx(), 48);
    EXPECT_EQ(p.dx(), 16);
}

TEST_F(MouseTest, SaveAndRestoreBringBackTheProgramsMouse) {
    Regs size = mouse(0x0015);
    EXPECT_EQ(size.bx(), 128);
    mouse(0x0000);
    mouse(0x000A, 0, 0x00FF, 0x7000);
    mouse(0x000C, 0, mouseEvent::LeftPressed, kHandler.off, kHandler.seg);
    mouse(0x0007, 0, 0, 320);
    host(4, 4);
    mouse(0x0001);
    m->mem().write16(cell(4, 4), 0x0741);
    // The write above replaced the drawn pointer. Hiding leaves those bytes alone, and showing
    // again makes the driver save 0741h as the cell's real contents.
    mouse(0x0002);
    mouse(0x0001);
    uint16_t shown = cellWord(4, 4);
    EXPECT_EQ(shown, 0x7041);

    Far buf(0, 0x6000);
    // The CCh filler shows exactly which bytes the save writes.
    m->mem().fill(buf.linear(), 0xCC, 256);
    mouse(0x0016, 128, 0, buf.off, buf.seg);
    EXPECT_EQ(m->mem().read8(Far(127, 0x6000)), 0x00) << "padding up to the size";
    EXPECT_EQ(m->mem().read8(Far(128, 0x6000)), 0xCC) << "nothing past it";

    // What a pop-up does: its own reset, pointer and handler.
    mouse(0x0000);
    EXPECT_EQ(cellWord(4, 4), 0x0741);
    mouse(0x0001);
    mouse(0x000C, 0, 0, 0, 0);
    // The restore must first take the pop-up's pointer off row 12, column 40, then bring back the
    // saved state and draw at row 4, column 4.
    mouse(0x0017, 128, 0, buf.off, buf.seg);
    EXPECT_EQ(cellWord(4, 4), 0x7041) << "the restored pointer is drawn where it was";
    EXPECT_EQ(cellWord(12, 40), 0x0720) << "the pop-up's pointer is gone";
    host(4, 4, button::Left);
    ASSERT_EQ(calls.size(), 1u);
    host(0, 79, 0);
    EXPECT_EQ(mouse(0x0003).cx(), 320) << "the range came back";

    // A saved state begins with Mouse::kMagic. Zeros do not, so the restore must leave the current
    // state as it is.
    m->mem().fill(buf.linear(), 0x00, 256);  // never held a state
    mouse(0x0017, 128, 0, buf.off, buf.seg);
    EXPECT_EQ(m->component<Mouse>().state().eventMask, mouseEvent::LeftPressed);
    mouse(0x0016, 64, 0, buf.off, buf.seg);
    EXPECT_EQ(m->mem().read8(buf), 0x00) << "a buffer smaller than the state is not written";
}

TEST_F(MouseTest, ProbedFunctionsAnswer) {
    mouse(0x0000);
    Regs v = mouse(0x0024);
    EXPECT_EQ(v.bx(), 0x0805) << "driver version";
    EXPECT_EQ(v.ch(), 4) << "PS/2 mouse";
    Regs most = mouse(0x0026);
    EXPECT_EQ(most.bx(), 0) << "enabled";
    // The largest coordinates are 80 * 8 - 1 = 639 and 25 * 8 - 1 = 199.
    EXPECT_EQ(most.cx(), 639);
    EXPECT_EQ(most.dx(), 199);

    mouse(0x0013, 0, 0, 300);
    EXPECT_EQ(m->component<Mouse>().state().threshold, 300);
    mouse(0x0013, 0, 0, 0);
    EXPECT_EQ(m->component<Mouse>().state().threshold, 64) << "0 is the default";

    EXPECT_EQ(mouse(0x001E).bx(), 0);
    mouse(0x001D, 1);
    EXPECT_EQ(mouse(0x001E).bx(), 1);
    // Same cell as row 12, column 40, one BIOS page further on: pageSize + 2000.
    Far page1(uint16_t(bda(*m).pageSize + (12 * 80 + 40) * 2), 0xB800);
    m->mem().write16(page1, 0x0741);
    mouse(0x0001);
    EXPECT_EQ(m->mem().read16(page1), 0x7041) << "the pointer is drawn on page 1";
    // Changing the page while the pointer shows must restore the cell on page 1 and draw on page
    // 0, where the blank 0720h becomes 7020h.
    mouse(0x001D, 0);
    EXPECT_EQ(m->mem().read16(page1), 0x0741);
    EXPECT_EQ(cellWord(12, 40), 0x7020);

    Regs off = mouse(0x001F);
    EXPECT_EQ(off.ax(), 0x001F);
    EXPECT_EQ(Far(off.bx(), off.es), bios::rom::iret) << "no driver was there before: the BIOS's IRET";
    EXPECT_EQ(cellWord(12, 40), 0x0720) << "a disabled driver shows no pointer";
    EXPECT_EQ(mouse(0x0026).bx(), 0xFFFF);
    host(3, 3);
    EXPECT_EQ(mouse(0x0003).cx(), 320) << "and ignores the mouse";
    // Enabling brings the pointer back without a show call and at its old place, so disabling must
    // keep the hide counter and the position.
    mouse(0x0020);
    EXPECT_EQ(cellWord(12, 40), 0x7020);
    host(3, 3);
    EXPECT_EQ(mouse(0x0003).cx(), 24);
}

TEST_F(MouseTest, UpdateRegionHidesThePointerUntilTheNextShow) {
    mouse(0x0000);
    mouse(0x0001);
    // The steps build on each other: each starts from the pointer, region and hide state the one
    // before it left.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;  // at row 12, column 40 or where the host moved it
        int row, col;
    } steps[] = {
        {"region elsewhere", [&] { mouse(0x0010, 0, 0, 0, 0); }, true, 12, 40},
        {"region around the pointer",
         [&] {
             // The region runs from CX, DX to SI, DI in pixels. The pointer at 320, 96 lies inside
             // 300..340 by 90..100.
             Regs r;
             r.a = 0x0010;
             r.c = 300;
             r.d = 90;
             r.si = 340;
             r.di = 100;
             m->interrupt(0x33, r);
         },
         false, 12, 40},
        {"moving out keeps it hidden", [&] { host(2, 2); }, false, 2, 2},
        {"show brings it back", [&] { mouse(0x0001); }, true, 2, 2},
        {"entering a new region hides it",
         [&] {
             Regs r;
             r.a = 0x0010;
             r.c = 0;
             r.d = 0;
             r.si = 100;
             r.di = 40;
             m->interrupt(0x33, r);
             // Row 20, column 70 is pixel 560, 160, outside the region; row 3, column 5 is 40, 24,
             // inside it. The pointer must vanish on entering, not when the region is set.
             host(20, 70);
             host(3, 5);
         },
         false, 3, 5},
        {"a show ends the region",
         [&] {
             mouse(0x0001);
             host(2, 2);
         },
         true, 2, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Looks at the attribute alone: 07h is a blank cell as the boot left it, 70h the same cell
        // inverted.
        EXPECT_EQ(cellWord(s.row, s.col) >> 8, s.shown ? 0x70 : 0x07);
    }
}

TEST_F(MouseTest, StateSizeSetting) {
    struct Case {
        unsigned setting, reported;
    };
    // Zero turns saving off, 10 is too small for the state and is raised to its size, and 2000 is
    // reported as given.
    for (Case c : {Case{0, 0}, Case{10, sizeof(MouseState)}, Case{2000, 2000}}) {
        SCOPED_TRACE(testing::Message() << "VPC_MOUSE_STATE=" << c.setting);
        Settings s;
        s.mouseStateSize = c.setting;
        bootWith(s);
        EXPECT_EQ(mouse(0x0015).bx(), c.reported);
        Far buf(0, 0x6000);
        m->mem().fill(buf.linear(), 0xCC, 4096);
        mouse(0x0016, uint16_t(c.reported), 0, buf.off, buf.seg);
        EXPECT_EQ(m->mem().read8(Far(uint16_t(c.reported), 0x6000)), 0xCC);
        if (c.reported) EXPECT_EQ(m->mem().read16(buf), Mouse::kMagic);
        else EXPECT_EQ(m->mem().read8(buf), 0xCC) << "a driver without state saves nothing";
    }
}

}  // namespace
}  // namespace pc::drivers
