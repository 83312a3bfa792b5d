// The calculator window: creation, drawing, the command loop and its dispatch.
#include "utilities/calc_win.h"

#include "config/commands.h"
#include "dosapi/dos_calls.h"
#include "pc/bios/bios_data.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace utilities {

using namespace calc;
namespace K = config::cmd::calc;

namespace {

// Rows 5 to 12 and columns 10 to 52, which gives 8 interior rows of 43 columns.
constexpr toolkit::Rect kTextArea{5, 10, 12, 52};
constexpr uint8_t kNumLock = 0x20;

// The command lines: 0x01 switches between the text attribute and the hot-letter one.
constexpr std::string_view kLine1 =
    "\x01"
    "C\x01lear \x01"
    "E\x01ntry \x01"
    "B\x01inary \x01"
    "D\x01"
    "ecimal "
    "\x01H\x01"
    "ex \x01"
    "F\x01loat ex\x01P\x01";
// The literals are split where a hex digit such as A or e would follow \x01, because a hex escape
// takes in all the hex digits after it: \x01A would be the single character 0x1A.
constexpr std::string_view kLine2 =
    " \x01S\x01"
    "ave \x01I\x01nsert \x01"
    "A\x01nd \x01M\x01od \x01N\x01ot "
    "\x01O\x01r \x01X\x01or sh\x01L\x01 sh\x01R\x01 ";
// Each hot letter costs two toggle bytes that take no column: 54 less 14 and 58 less 18 both leave
// 40 characters, columns 3 to 42. The column numbers in kWords count on this.
static_assert(kLine1.size() == 54 && kLine2.size() == 58);

// The words of the command lines as shown (column 3 onward) and the command each stands for.
struct Word {
    // Both ends are inclusive. The columns are written by hand, so a changed label in kLine1 or
    // kLine2 needs matching changes here.
    uint8_t line, from, to;  // interior columns
    uint8_t command;
};
constexpr Word kWords[] = {
    {7, 3, 7, K::ClearAll},
    {7, 9, 13, K::ClearEntry},
    {7, 15, 20, K::Binary},
    {7, 22, 28, K::Decimal},
    {7, 30, 32, config::cmd::ToggleHex},
    {7, 34, 38, K::Float},
    {7, 40, 42, K::Exponential},
    {8, 4, 7, K::Store},
    {8, 9, 14, K::Recall},
    {8, 16, 18, K::And},
    {8, 20, 22, K::Mod},
    {8, 24, 26, K::Not},
    {8, 28, 29, K::Or},
    {8, 31, 33, K::Xor},
    {8, 35, 37, K::Shl},
    {8, 39, 41, K::Shr},
};

}  // namespace

uint8_t& calcErrorFlag(pc::Machine& m) {
    // A reference into the machine's memory, not a copy: the handler, compute and reportCalcError
    // all work on this one byte.
    return *m.mem().ptr(pc::Far(uint16_t(kCalcErrorOffset), m.dataSegment().value));
}

std::string_view CalcWin::modeLabel(Mode mode) {
    constexpr std::string_view labels[] = {"  Dec  ", "  Hex  ", "  Bin  ", " Float ", "  Exp  "};
    // The labels follow the order of Mode and are all seven characters wide, so a new label fully
    // covers the old one. A value beyond Exponential falls back to Float.
    return labels[mode <= Exponential ? mode : Float];
}

std::string_view CalcWin::operatorSign(uint8_t op) {
    // Indexed by Op, three characters each, so a shorter sign erases a longer one; None is three
    // blanks. 0xF6 is the division sign in the PC character set.
    constexpr std::string_view signs[] = {"   ", "+  ", "-  ", "*  ", "\xF6  ", "and",
                                          "mod", "not", "or ", "xor", "shl",    "shr"};
    return signs[op <= Shr ? op : 0];
}

uint16_t CalcWin::create(pc::Machine& m, toolkit::CommandProcessor* keys, toolkit::AttrPair text,
                         toolkit::AttrPair heading, toolkit::AttrPair hot) {
    const int w = toolkit::screenWidth(m), h = toolkit::screenHeight(m);
    // Tested before anything is created: 43 interior columns and the two sides of the frame make
    // 45.
    if (w < 45 || h < 8) return toolkit::err::ScreenTooSmall;
    uint16_t options =
        uint16_t(toolkit::toolkitData(m).defaultWindowOptions | toolkit::wopt::Framed | toolkit::wopt::HideCursor);
    options = uint16_t(options & ~toolkit::wopt::Resizable);
    if (uint16_t e = CommandWindow::create(m, kTextArea, toolkit::defaultColorSet(), options, keys)) return e;
    addSeparator(4);
    addSeparator(6);
    colors()[toolkit::pair::Text] = toolkit::resolved(text);
    headingAttr_ = toolkit::resolved(heading);
    hotAttr_ = toolkit::resolved(hot);
    setHeader(toolkit::hpos::TopCentre, "Calculator");
    setShadow(true);
    setLimits(toolkit::Rect{2, 1, h - 1, w - 1});
    mode_ = Float;
    // floating() looks at this byte and not at mode_, so the two must agree; changeMode also sets
    // them together.
    floatMode_ = 1;
    undefined_ = 0;
    savedInt_ = 0;
    savedReal_ = BcdReal::zero();
    savedText_ = "0";
    clearAll();
    return 0;
}

void CalcWin::drawContents(pc::Machine& m) {
    // The frame first: its separators run under the headings.
    CommandWindow::drawContents(m);
    drawHeadings(m);
    drawNumbers(m);
    drawCommands(m);
}

void CalcWin::drawHeadings(pc::Machine& m) {
    const uint8_t a = toolkit::attrOf(m, headingAttr_);
    write(m, 4, 33, " Saved ", a);
    write(m, 6, 2, " Commands ", a);
    drawMode(m);
}

void CalcWin::drawMode(pc::Machine& m) { write(m, 4, 2, modeLabel(mode()), toolkit::attrOf(m, headingAttr_)); }

void CalcWin::drawNumbers(pc::Machine& m) {
    const uint8_t a = attr(m, toolkit::pair::Text), hot = toolkit::attrOf(m, hotAttr_);
    // Right-aligns a text in the 37 columns from 2 to 38 and blanks what stood there before: a
    // text of two characters gets 35 spaces in front. An empty text clears the row.
    auto field = [&](int row, const Text& t) {
        std::string s(size_t(kField - int(t.size())), ' ');
        s += t.view();
        write(m, row, 2, s, a);
    };
    field(1, firstText_);
    field(2, entryText_);
    write(m, 2, 40, operatorSign(pendingOp_), hot);
    field(3, resultText_);
    write(m, 3, 40, state_ == ResultShown ? "=" : " ", hot);
    field(5, savedText_);
}

void CalcWin::drawCommands(pc::Machine& m) {
    const uint8_t a = attr(m, toolkit::pair::Text), hot = toolkit::attrOf(m, hotAttr_);
    writeToggled(m, 7, 3, kLine1, a, hot);
    writeToggled(m, 8, 3, kLine2, a, hot);
}

// The divide-error handler: only sets the error flag and returns, so the arithmetic that
// raised it finishes and the calculator looks at the flag afterwards.
void onDivideError(pc::Machine& m, pc::Regs&) { calcErrorFlag(m) = 1; }

// Vector 0 is hooked for the length of the command loop, and process removes it afterwards. The
// handler's address comes from int0Code_ inside this object, so the object must stay in place
// meanwhile.
void CalcWin::installInt0(pc::Machine& m) {
    const pc::CodeRef code{m.code().define("calculator divide error", {onDivideError}), 0};
    int0_.install(m, 0, dosapi::farOf(m, int0Code_), code);
}

void CalcWin::removeInt0(pc::Machine& m) { int0_.remove(m); }

uint8_t CalcWin::process(pc::Machine& m) {
    // Neither the vector nor Num Lock has been touched yet, so a failed draw can return without
    // undoing anything.
    if (draw(m)) {
        setLastCommand(config::cmd::Error);
        return config::cmd::Error;
    }
    select(m);
    installInt0(m);
    uint8_t& flags = pc::bda(m).kbdFlags1;
    const uint8_t numLock = flags & kNumLock;
    // With Num Lock on, the numeric keypad delivers digits instead of cursor keys.
    flags |= kNumLock;
    setCursorShape(m, toolkit::CursorShape::Hidden);
    setCursor(m, 1, 1);
    for (;;) {
        // Redrawn before each command is read. Methods such as clearAll, point and backspace get
        // no machine to draw with, so their changes reach the screen here.
        drawNumbers(m);
        toolkit::CommandProcessor* keys = processor();
        const bool upper = keys && (keys->options() & config::key_option::UpperCase);
        // Upper case is forced just for this read, and the earlier setting is put back before the
        // command is handled, because the processor was handed in by the caller. It may also be
        // null.
        if (keys) keys->setOption(config::key_option::UpperCase, true);
        const uint8_t c = readCommand(m);
        if (keys) keys->setOption(config::key_option::UpperCase, upper);
        if (endsProcess(c) || handleCommand(m, c)) break;
    }
    // Puts back the Num Lock bit alone, so other keyboard flags, such as Caps Lock, keep changes
    // made while the calculator was running.
    flags = uint8_t((flags & ~kNumLock) | numLock);
    removeInt0(m);
    return lastCommand();
}

bool CalcWin::handleCommand(pc::Machine& m, uint8_t c) {
    if (c >= K::HexA && c <= K::HexF) {
        // The six hex commands are consecutive, so the offset from HexA gives the digit: HexB
        // becomes 11.
        digit(m, 10 + c - K::HexA);
        return false;
    }
    switch (c) {
    case config::cmd::Char:
        if (lastChar() >= '0' && lastChar() <= '9') digit(m, lastChar() - '0');
        break;
    case K::Point: point(); break;
    case K::Add: addKey(m); break;
    case K::Subtract: subtractKey(m); break;
    case K::Multiply: binaryOperator(m, Multiply); break;
    case K::Divide: binaryOperator(m, Divide); break;
    case K::And: binaryOperator(m, And); break;
    case K::Mod: binaryOperator(m, Mod); break;
    case K::Not: notOperator(m); break;
    case K::Or: binaryOperator(m, Or); break;
    case K::Xor: binaryOperator(m, Xor); break;
    case K::Shl: binaryOperator(m, Shl); break;
    case K::Shr: binaryOperator(m, Shr); break;
    case config::cmd::Select: accept(m); break;
    case K::Decimal: changeMode(m, Decimal); break;
    case config::cmd::ToggleHex: changeMode(m, Hex); break;
    case K::Binary: changeMode(m, Binary); break;
    case K::Float: changeMode(m, Float); break;
    case K::Exponential: changeMode(m, Exponential); break;
    case K::ClearAll: clearAll(); break;
    case K::ClearEntry: exponentOrClearEntry(); break;
    case K::Store: saveValue(m); break;
    case K::Recall: insertSaved(m); break;
    case config::cmd::DelPrev: backspace(); break;
    case config::cmd::MouseSelect:
    case config::cmd::MouseDrag:
    case config::cmd::MouseRepeat: {
        toolkit::Click k = evaluateClick(m, toolkit::lastMouseRow(m), toolkit::lastMouseCol(m));
        // Pressing or dragging outside the window ends the loop, but an automatic repeat there
        // does not.
        if (k.area == toolkit::ClickArea::Outside) return c != config::cmd::MouseRepeat;
        if (c != config::cmd::MouseSelect || k.area != toolkit::ClickArea::Text) return false;
        // A click on a word runs its command through this same function: row 7, column 10 lies in
        // 9 to 13 and gives ClearEntry. Column 8 is a gap and does nothing. The table holds no
        // mouse commands, so the call goes one level deep.
        for (const Word& w : kWords)
            if (k.row == w.line && k.col >= w.from && k.col <= w.to) return handleCommand(m, w.command);
        break;
    }
    default: return CommandWindow::handleCommand(m, c);
    }
    return false;
}

}  // namespace utilities
