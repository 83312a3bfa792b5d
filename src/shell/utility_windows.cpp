/*
 * Creates, runs and disposes of the calendar, calculator and quick-reference windows. Each create
 * function makes a key processor, hands it to a new window, and then sets the window's error
 * display and fixed keys; the results are kept in the Shell. The run functions use those pointers
 * without a test, so creation must have succeeded first. Each run loop handles moving, and for the
 * quick reference also resizing and zooming, until another command ends it and the window is
 * erased.
 */
#include "shell/utility_windows.h"

#include <string_view>

#include "config/blocks.h"
#include "config/commands.h"
#include "config/startup_keys.h"
#include "shell/bottom_row.h"
#include "shell/prompts.h"
#include "shell/shell.h"
#include "shell/window_move.h"
#include "toolkit/console.h"
#include "toolkit/paged_help.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "utilities/calc_win.h"
#include "utilities/calendar_win.h"
#include "utilities/quick_ref_win.h"

namespace shell {

namespace {

constexpr uint16_t kCalculatorTopic = 20, kCalendarTopic = 21, kQuickRefTopic = 19;

// A utility's command processor from its key table, with the program's help routine.
toolkit::CommandProcessor* utilityKeys(pc::Machine& m, Shell& sh, config::BlockId table) {
    const config::BlockInfo& b = toolkit::block(m, table);
    // Mouse commands are included only if sh.mouse is already set, so that flag must be settled
    // before the windows are created.
    uint16_t options = uint16_t(config::key_option::FoldControl | (sh.mouse ? config::key_option::MouseCommands : 0));
    toolkit::CommandProcessor* keys = toolkit::CommandProcessor::create(m, b.data, b.area, options);
    if (keys) keys->setHelpProc(&toolkit::helpRoutine);
    return keys;
}

// Adds the window's fixed keys; a failure halts the program with `message`.
void addFixedKeys(pc::Machine& m, toolkit::CommandProcessor& keys, std::span<const config::StartupKey> fixed,
                  std::string_view message) {
    for (const config::StartupKey& k : fixed) {
        // A nonzero result from addCommand means the key was not added.
        if (keys.addCommand(k.key.value, k.command)) {
            toolkit::consoleWriteLine(m, message);
            toolkit::exitProgram(m, 1);
        }
    }
}

// showErrorThenStatus takes these as template arguments by reference, so they must be named
// objects with static storage; a literal or a local variable would not compile.
constexpr std::string_view kCalendarStatus = "<Alt M> Move,  <Esc> Close";
constexpr std::string_view kCalculatorStatus = "<Alt M> Move,  <Esc> Close Window";
constexpr std::string_view kQuickRefStatus = "<Alt M> Move,  <Alt R> Resize,  <Alt Z> Zoom,  <Esc> Close";

// The editor's error display on the bottom row, then the window's own status line again.
template <const std::string_view& Status>
void showErrorThenStatus(pc::Machine& m, toolkit::CommandWindow* owner, uint16_t code, std::string_view message) {
    showError(m, owner, code, message);
    // Codes that are multiples of 10000, 0 included, leave the row alone. A code such as 10014
    // leaves 14, and the window's status line is written back.
    if (code % 10000 != 0) showOnBottomRow(m, Status, true);
}

template <class W>
void release(pc::Machine& m, W*& w) {
    if (!w) return;
    // The window's own release needs the machine, which a destructor is not given, so it has to
    // run before delete. Clearing the caller's pointer afterwards makes a second call do nothing.
    w->release(m);
    delete w;
    w = nullptr;
}

}  // namespace

bool createCalendar(pc::Machine& m, Shell& sh) {
    sh.calendarKeys = utilityKeys(m, sh, config::BlockId::CalendarKeys);
    sh.calendar = sh.calendarKeys ? toolkit::make<utilities::CalendarWin>(m) : nullptr;
    // A missing key processor leaves the window null, so this one test covers both allocations and
    // a nonzero error from create. On failure, whatever was made stays in the Shell, where
    // releaseUtilityWindows can dispose of it.
    if (!sh.calendar || sh.calendar->create(m, sh.calendarKeys)) {
        toolkit::consoleWriteLine(m, "Failed to Initialise Calendar Window");
        return false;
    }
    utilities::CalendarWin& w = *sh.calendar;
    // The grid keeps the toolkit's colours but for its highlight, the day under the cursor:
    // the editor set's text highlight, the pair MORINST offers for it.
    w.colors()[toolkit::pair::Selected] = toolkit::resolved(toolkit::colorRecord(m).Editor[toolkit::pair::Highlight]);
    w.setHeader(toolkit::hpos::TopCentre, "Calendar");
    w.setShadow(true);
    // On a screen of 25 rows and 80 columns the limits are 2, 1, 24, 79, which keeps the window
    // off row 25, where the status line is.
    w.setLimits(toolkit::Rect{2, 1, toolkit::screenHeight(m) - 1, toolkit::screenWidth(m) - 1});
    w.setErrorProc(&showErrorThenStatus<kCalendarStatus>);
    addFixedKeys(m, *sh.calendarKeys, config::startup_keys::kCalendar, "Failed to add Calendar Command  ");
    return true;
}

bool createCalculator(pc::Machine& m, Shell& sh) {
    sh.calcKeys = utilityKeys(m, sh, config::BlockId::CalculatorKeys);
    sh.calc = sh.calcKeys ? toolkit::make<utilities::CalcWin>(m) : nullptr;
    const config::ColorRecord& colors = toolkit::colorRecord(m);
    // Unlike the other two windows, this one gets its colours as arguments of create, and no
    // header or limits are set here.
    if (!sh.calc || sh.calc->create(m, sh.calcKeys, colors.CalcNormal, colors.CalcSubheads, colors.CalcHighlight)) {
        toolkit::consoleWriteLine(m, "Not enough memory to Init Calculator Window");
        return false;
    }
    sh.calc->setErrorProc(&showErrorThenStatus<kCalculatorStatus>);
    addFixedKeys(m, *sh.calcKeys, config::startup_keys::kCalculator, "Failed to add Calculator Command  ");
    return true;
}

bool createQuickRef(pc::Machine& m, Shell& sh) {
    const int w = toolkit::screenWidth(m), h = toolkit::screenHeight(m);
    sh.quickRefKeys = utilityKeys(m, sh, config::BlockId::QuickRefKeys);
    sh.quickRef = sh.quickRefKeys ? toolkit::make<utilities::QuickRefWin>(m) : nullptr;
    // Running out of memory for the keys or the window goes to fatalError, while an error from
    // create below returns false without a message of its own.
    if (!sh.quickRef) fatalError(m, "Insufficient memory");
    // Columns come before rows here, but rows come first in the Rect below. At 80 by 25 the window
    // spans columns 3 to 78 and rows 4 to 21, one cell inside its limits of columns 2 to 79 and
    // rows 3 to 22.
    if (sh.quickRef->create(m, sh.quickRefKeys, 3, 4, w - 2, h - 4)) return false;
    utilities::QuickRefWin& q = *sh.quickRef;
    const config::ColorRecord& colors = toolkit::colorRecord(m);
    q.setChartAttrs(colors.QuickRefDim, colors.QuickRefHighlight);
    q.colors()[toolkit::pair::ScrollBar] = colors.Editor[toolkit::pair::ScrollBar];
    q.colors()[toolkit::pair::Slider] = colors.Editor[toolkit::pair::Slider];
    q.setScrollBars(true, true);
    q.setHeader(toolkit::hpos::TopCentre, "Programmer's Quick Reference");
    q.setLimits(toolkit::Rect{3, 2, h - 3, w - 1});
    q.setErrorProc(&showErrorThenStatus<kQuickRefStatus>);
    addFixedKeys(m, *sh.quickRefKeys, config::startup_keys::kQuickRef, "Failed to add Quick Ref. Command  ");
    return true;
}

void registerUtilityHelp(Shell& sh) {
    // Only windows that exist at this moment are registered, so this has to follow the creation of
    // both the help window and the utilities.
    if (!sh.help) return;
    if (sh.calc) sh.help->setTopicOffset(sh.calc, kCalculatorTopic);
    if (sh.calendar) sh.help->setTopicOffset(sh.calendar, kCalendarTopic);
    if (sh.quickRef) sh.help->setTopicOffset(sh.quickRef, kQuickRefTopic);
}

void releaseUtilityWindows(pc::Machine& m, Shell& sh) {
    // The windows go before the key processors, because each was given a pointer to its processor
    // at creation.
    release(m, sh.calendar);
    release(m, sh.calc);
    release(m, sh.quickRef);
    for (toolkit::CommandProcessor** keys : {&sh.calendarKeys, &sh.calcKeys, &sh.quickRefKeys}) {
        delete *keys;
        *keys = nullptr;
    }
}

void runCalculator(pc::Machine& m, Shell& sh) {
    utilities::CalcWin& w = *sh.calc;
    for (;;) {
        showOnBottomRow(m, kCalculatorStatus, true);
        // Any command but Move ends the loop. After a move the status line is written again before
        // the next key is awaited.
        if (w.process(m) != config::cmd::window::Move) break;
        moveWindow(m, w);
    }
    w.erase(m);
}

void runCalendar(pc::Machine& m, Shell& sh) {
    utilities::CalendarWin& w = *sh.calendar;
    for (;;) {
        showOnBottomRow(m, kCalendarStatus, true);
        const uint8_t c = w.process(m);
        if (c == config::cmd::window::Move) moveWindow(m, w);
        else if (c != config::cmd::Select) break;  // Enter only ends one round
    }
    // This only takes the window off the screen; the object stays in the Shell for the next run.
    w.erase(m);
}

void runQuickRef(pc::Machine& m, Shell& sh) {
    utilities::QuickRefWin& w = *sh.quickRef;
    for (;;) {
        showOnBottomRow(m, kQuickRefStatus, true);
        const uint8_t c = w.process(m);
        if (c == config::cmd::window::Move) {
            moveWindow(m, w);
        } else if (c == config::cmd::window::Resize) {
            resizeWindow(m, w);
        } else if (c == config::cmd::window::Zoom) {
            // Lack of memory is reported with a message and a beep, and the loop goes on with the
            // window still open. Other results of zoom are not examined.
            if (w.zoom(m) == toolkit::err::NoMemory) {
                showOnBottomRow(m, "Not enough heap space", true);
                toolkit::beep(m);
            }
        } else {
            break;
        }
    }
    w.erase(m);
}

}  // namespace shell
