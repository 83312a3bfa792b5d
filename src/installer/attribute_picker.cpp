/*
 * Lets the user choose a text attribute from a grid in which the row is the foreground and the
 * column the background. A loop in edit redraws the grid, waits for a command, and either moves
 * the current attribute or ends. Commands come from a key table built at compile time, and mouse
 * movement is turned into pseudo keys that pass through the same table, so both kinds of input
 * share one path. The current attribute is the only state carried from one round to the next, and
 * the window can stay on screen between edits. The caller's byte is written only when the choice
 * is accepted.
 */
#include <array>
#include <cstdio>

#include "config/commands.h"
#include "config/key_pack.h"
#include "installer/color_editor.h"
#include "installer/main_shell.h"
#include "installer/morinst_data.h"
#include "installer/prompt_line.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace installer {

namespace {

namespace cmd = config::cmd;
namespace pick = config::cmd::picker;

// The picker's keys (a 200-byte area).
constexpr uint16_t kArea = 200;
constexpr uint8_t kScrollLock = 0x10;  // the picker's reader also returns when it changes
// The reader's pseudo scan codes for the mouse's diagonal moves.
constexpr uint8_t kDiagUpLeft = 0xD0, kDiagDownLeft = 0xD1, kDiagUpRight = 0xD2, kDiagDownRight = 0xD3;

// Several keys may map to one command, and an entry with two keys is a sequence, such as Ctrl-Q
// then Ctrl-S for LineStart. Being consteval, the table is packed during the build and costs
// nothing at run time.
consteval std::array<uint8_t, kArea + 1> pickerKeys() {
    using namespace config::key_pack;
    using namespace config::keys;
    return config::key_pack::pack<kArea + 1>({
        {cmd::Left, ext(Left)},
        {cmd::Left, ctl('S')},
        {cmd::Tab, chr(Tab)},
        {cmd::Right, ext(Right)},
        {cmd::Right, ctl('D')},
        {cmd::PrevTab, ext(ShTab)},
        {cmd::Up, ext(Up)},
        {cmd::Up, ctl('E')},
        {cmd::Up, ctl('W')},
        {cmd::Down, ext(Down)},
        {cmd::Down, ctl('X')},
        {cmd::Down, ctl('Z')},
        {pick::UpLeft, ext(kDiagUpLeft)},
        {pick::DownLeft, ext(kDiagDownLeft)},
        {pick::UpRight, ext(kDiagUpRight)},
        {pick::DownRight, ext(kDiagDownRight)},
        {cmd::LineStart, ext(Home)},
        {cmd::LineStart, ctl('Q'), ctl('S')},
        {cmd::LineEnd, ext(End)},
        {cmd::LineEnd, ctl('Q'), ctl('D')},
        {cmd::PageUp, ext(PgUp)},
        {cmd::PageUp, ctl('R')},
        {cmd::PageDown, ext(PgDn)},
        {cmd::PageDown, ctl('C')},
        {cmd::Select, chr(Enter)},
        {cmd::MouseSelect, ext(ClkLeft)},
        {pick::AltC, ext(alt('C'))},
        {pick::AltH, ext(alt('H'))},
        {pick::AltV, ext(alt('V'))},
        {cmd::Quit, chr(Esc)},
        {cmd::Quit, ext(ClkRight)},
        {cmd::Help, ext(F1)},
        {cmd::Help, ext(ClkBoth)},
        {cmd::WordLeft, ext(CtlLeft)},
        {cmd::WordLeft, ctl('A')},
        {cmd::WordRight, ext(CtlRight)},
        {cmd::WordRight, ctl('F')},
        {cmd::ScreenTop, ext(CtlHome)},
        {cmd::ScreenTop, ctl('Q'), ctl('E')},
        {cmd::ScreenBottom, ext(CtlEnd)},
        {cmd::ScreenBottom, ctl('Q'), ctl('X')},
        {cmd::FileTop, ext(CtlPgUp)},
        {cmd::FileTop, ctl('Q'), ctl('R')},
        {cmd::FileEnd, ext(CtlPgDn)},
        {cmd::FileEnd, ctl('Q'), ctl('C')},
    });
}
// One byte longer than kArea, the size that create hands to the command processor along with it.
constexpr std::array<uint8_t, kArea + 1> kTable = pickerKeys();

int interiorRow(uint8_t a) { return (a & 0x0F) + 1; }
// Each background takes three columns, so attribute 0x4A has its cell at row 11, columns 13 to 15,
// with the star in column 14.
int interiorCol(uint8_t a) { return 3 * (a >> 4) + 1; }

// Both helpers keep the result within 0x00 to 0x7F, inside the grid: the first drops bit 7 and the
// second limits the column to three bits.
uint8_t withForeground(uint8_t a, int fg) { return uint8_t((a & 0x70) | (fg & 0x0F)); }
uint8_t withColumn(uint8_t a, int column) { return uint8_t((column & 7) << 4 | (a & 0x0F)); }

// INT 33h: the mickey-to-pixel ratio, and the motion since the last call.
void setMickeyRatio(pc::Machine& m, uint16_t horizontal, uint16_t vertical) {
    pc::Regs r;
    r.a = 0x000F;
    r.c = horizontal;
    r.d = vertical;
    m.interrupt(0x33, r);
}
void readMotion(pc::Machine& m, int& dx, int& dy) {
    pc::Regs r;
    r.a = 0x000B;
    m.interrupt(0x33, r);
    // The counts are signed 16-bit values; without the cast a move of -1 would read as 65535 and
    // go the wrong way.
    dx = int16_t(r.cx());
    dy = int16_t(r.dx());
}

// The key a mouse movement stands for: the larger distance decides; equal ones a diagonal.
uint8_t motionScan(int dx, int dy) {
    // Only the direction counts, not the distance: (-6, 2) gives the Left key once, and (3, 3) the
    // down-right diagonal. No movement at all would also come out as down-right, so the caller
    // must rule out (0, 0) first.
    int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ax > ay) return dx < 0 ? 0x4B : 0x4D;
    if (ay > ax) return dy < 0 ? 0x48 : 0x50;
    if (dy < 0) return dx < 0 ? 0xD0 : 0xD2;
    return dx < 0 ? 0xD1 : 0xD3;
}

}  // namespace

// Polls keys, mouse movement and Scroll Lock in turn until one of them yields a result. The
// matcher lives only for this call, so a half-typed sequence is forgotten when a Scroll Lock
// change returns None.
uint8_t AttributePicker::readPickerCommand(pc::Machine& m) {
    config::KeyTableView table(own_->table(), own_->areaSize());
    config::KeyMatcher matcher;
    const bool mouse = morinstData(m).mouse;
    const uint16_t options = own_->options();
    const uint8_t lock = uint8_t(toolkit::shiftState(m) & kScrollLock);
    int dx = 0, dy = 0;
    if (mouse) readMotion(m, dx, dy);  // counts from now on
    for (;;) {
        if (toolkit::inputWaiting(m, mouse)) {
            toolkit::Input in = toolkit::waitKeyOrMouse(m, mouse);
            // Dropped before the matcher sees them, so holding or dragging a button can neither
            // complete nor break a key sequence.
            if (in.kind == toolkit::InputKind::Drag || in.kind == toolkit::InputKind::Repeat) continue;
            config::KeyMatcher::Result r = matcher.feed(table, config::KeyWord(in.key), options);
            // The first key of a sequence, such as Ctrl-Q, gives no command yet; the loop goes on
            // to wait for the second.
            if (r.status == config::KeyMatcher::Status::Pending) continue;
            setLastKey(in.key, config::KeyWord(in.key).ch());
            return r.command;
        }
        // Movement is not read while a sequence is half typed, or a nudge of the mouse would be
        // taken as its second key.
        if (mouse && !matcher.pending()) {
            readMotion(m, dx, dy);
            if (dx || dy) {
                config::KeyMatcher::Result r =
                    matcher.feed(table, config::KeyWord::extended(motionScan(dx, dy)), options);
                if (r.status == config::KeyMatcher::Status::Complete) return r.command;
            }
        }
        if ((toolkit::shiftState(m) & kScrollLock) != lock) return config::cmd::None;
        m.idle();
    }
}

// Works on the value alone and draws nothing; edit shows the result on its next round. The
// attribute must not exceed 0x7F, since the upper half is used as a column from 0 to 7.
uint8_t AttributePicker::step(uint8_t a, uint8_t c) {
    int fg = a & 0x0F, col = a >> 4;
    switch (c) {
    case cmd::Left:
    // Adding 7 modulo 8 is one step back without going negative: column 0 wraps to 7. Up does the
    // same with 15 and 16.
    case cmd::Tab: return withColumn(a, (col + 7) % 8);
    case cmd::Right:
    case cmd::PrevTab: return withColumn(a, (col + 1) % 8);
    case cmd::Up: return withForeground(a, (fg + 15) % 16);
    case cmd::Down: return withForeground(a, (fg + 1) % 16);
    case cmd::LineStart: return withColumn(a, 0);
    case cmd::LineEnd: return withColumn(a, 7);
    case cmd::PageUp: return withForeground(a, 0);
    case cmd::PageDown: return withForeground(a, 15);
    case pick::UpLeft:
    case pick::DownLeft:
    case pick::UpRight:
    case pick::DownRight: {
        int dfg = (c == pick::UpLeft || c == pick::UpRight) ? -1 : 1;
        int dcol = (c == pick::UpLeft || c == pick::DownLeft) ? -1 : 1;
        // Unlike the straight moves, diagonals stop at the edges: down-right from 0x0F gives 0x1F,
        // as the foreground stays at 15 while the column still advances.
        return uint8_t(std::clamp(col + dcol, 0, 7) << 4 | std::clamp(fg + dfg, 0, 15));
    }
    default: return a;
    }
}

AttributePicker* AttributePicker::create(pc::Machine& m) {
    auto* p = toolkit::make<AttributePicker>(m);
    if (!p) return nullptr;
    uint16_t options = config::key_option::FoldControl | (morinstData(m).mouse ? config::key_option::MouseCommands : 0);
    p->own_ = toolkit::CommandProcessor::create(m, kTable, kArea, options);
    // The processor must exist before the window that takes it. If either step fails, the picker
    // is deleted, its destructor releases own_, and the caller gets null.
    if (!p->own_ || p->CommandWindow::create(m, toolkit::Rect{4, 5, 21, 30}, ownColorSet(),
                                             toolkit::wopt::Framed | toolkit::wopt::HideCursor, p->own_) != 0) {
        delete p;
        return nullptr;
    }
    useOwnFrame(*p);
    p->setErrorProc(reportToolkitError);
    p->setHeader(toolkit::hpos::TopCentre, " 00 ");
    return p;
}

AttributePicker::~AttributePicker() { delete own_; }

// The 3 x 5 box around a cell: its characters in the background of the grid column they
// lie in (the window's frame in the attribute itself) and the foreground of `attribute`.
void AttributePicker::drawBox(pc::Machine& m, uint8_t a) {
    toolkit::PointerGuard guard(m);
    // Interior positions count from 1, and the box starts one cell above and to the left, hence
    // the 2. For row 1 or column 1 it therefore lies on the window's frame.
    int top = interior().top + interiorRow(a) - 2;
    int left = interior().left + interiorCol(a) - 2;
    // The zero entries are never written, because the middle of the second row is drawn separately
    // below.
    static constexpr uint8_t kBox[3][5] = {
        {0xDA, 0xC4, 0xC4, 0xC4, 0xBF}, {0xB3, 0, 0, 0, 0xB3}, {0xC0, 0xC4, 0xC4, 0xC4, 0xD9}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            int row = top + r, col = left + c;
            int ir = row - interior().top + 1, ic = col - interior().left + 1;
            bool onFrame = ir < 1 || ir > interiorHeight() || ic < 1 || ic > interiorWidth();
            // For attribute 0x4A the box spans interior columns 12 to 16, so its left edge takes
            // background 3, the middle 4 and the right edge 5. The clamp covers positions on the
            // frame, where column 25 would give 8.
            int gridCol = std::clamp((ic - 1) / 3, 0, 7);
            if (r == 1 && c >= 1 && c <= 3) {
                if (c == 2) toolkit::writeString(m, pc::Row(row), pc::Col(col), "*", a);
                else toolkit::writeString(m, pc::Row(row), pc::Col(col), " ", a);
                continue;
            }
            uint8_t boxAttr = onFrame ? a : uint8_t(gridCol << 4 | (a & 0x0F));
            toolkit::writeString(m, pc::Row(row), pc::Col(col),
                                 std::string_view(reinterpret_cast<const char*>(&kBox[r][c]), 1), boxAttr);
        }
}

void AttributePicker::drawContents(pc::Machine& m) {
    toolkit::PointerGuard guard(m);
    // Repainting every cell wipes the former box off the grid; the new one comes last because it
    // overlaps the neighbouring cells.
    for (int a = 0; a <= kHighest; ++a) write(m, interiorRow(uint8_t(a)), interiorCol(uint8_t(a)), " * ", uint8_t(a));
    CommandWindow::drawContents(m);
    drawBox(m, current_);
}

bool AttributePicker::edit(pc::Machine& m, uint8_t* attribute) {
    // Kept so that Quit can put the highlight back where it began.
    const uint8_t opened = uint8_t(*attribute & kHighest);
    current_ = opened;
    bool mouse = morinstData(m).mouse;
    if (mouse) setMickeyRatio(m, 64, 128);
    uint8_t command = 0;
    for (bool done = false; !done;) {
        char header[8];
        std::snprintf(header, sizeof header, " %02X ", current_);
        setHeader(toolkit::hpos::TopCentre, header);
        // Drawn in full only the first time; afterwards the window is still up and only its
        // contents change.
        if (!shown()) draw(m);
        else drawContents(m);
        select(m);
        // Puts the pointer on the star of the current cell after each move, so it follows the box.
        if (mouse)
            toolkit::moveMouse(m, pc::Row(screenRow(interiorRow(current_))),
                               pc::Col(screenCol(interiorCol(current_) + 1)));
        command = readPickerCommand(m);
        setLastCommand(command);
        switch (command) {
        case config::cmd::Select:
        case config::cmd::MouseSelect: done = true; break;
        case config::cmd::Quit: current_ = opened, done = true; break;
        case config::cmd::Error: done = true; break;
        case config::cmd::Help: handleCommand(m, command); break;
        default:
            // Commands from FirstHandedBack upward end the edit and, like Select, accept the
            // current attribute.
            if (command >= config::cmd::FirstHandedBack) done = true;
            else current_ = step(current_, command);
            break;
        }
    }
    if (command == config::cmd::Quit || command == config::cmd::Error) return false;
    *attribute = current_;
    return true;
}

}  // namespace installer
