/*
 * Gives each command number the text shown for it and gives each key window the ordered list of
 * commands it offers. Names sit in one 256-slot table indexed by command number, with a short
 * override list for each window that is searched first. The row lists hold only numbers, so a
 * caller takes a row from commandList and passes it to commandName with the same window to get its
 * text. All the tables are constants built at compile time, and the functions hand out views into
 * them, so nothing needs setting up and results stay valid for the whole run.
 */
#include "config/command_names.h"

#include <array>
#include <initializer_list>

#include "config/commands.h"

namespace config {

namespace {

using Names = std::array<std::string_view, 256>;
// Same value as cmd::None. No table here names number 0, so looking up a separator row yields an
// empty string and needs no special case.
constexpr Command kSeparator = 0;  // an empty row of a key-assignment list

// One number and its text, used both as input to makeNames and as an element of the per-window
// override lists.
struct Named {
    Command command;
    std::string_view name;
};

// Spreads a list of pairs over an array indexed by command number, so that a later lookup is a
// single index. Slots not mentioned keep an empty view. If a number is listed twice, the later
// entry silently wins.
constexpr Names makeNames(std::initializer_list<Named> list) {
    Names n{};
    // The result initialises a constexpr table, so a number outside the 256 slots stops the build
    // instead of writing past the array.
    for (const Named& e : list) n[e.command] = e.name;
    return n;
}

// The names used when a window has no wording of its own. There is one slot per number, so command
// groups that reuse a number cannot both be named here: 252 is both clip::Paste and
// calendar::NextYear, and the slot holds the calendar's text. A second meaning belongs in the
// override list of its window. The order of entries has no effect, since each is placed by its
// number.
constexpr Names kGeneral = makeNames({
    {cmd::InsertControl, "Insert control character"},
    {cmd::Select, "Select"},
    {cmd::Quit, "Quit"},
    {cmd::MouseSelect, "Mouse select"},
    {cmd::Restore, "Restore default"},
    {cmd::LineStart, "Cursor to start of line"},
    {cmd::LineEnd, "Cursor to end of line"},
    {cmd::Left, "Cursor left"},
    {cmd::Right, "Cursor right"},
    {cmd::Up, "Cursor up"},
    {cmd::Down, "Cursor down"},
    {cmd::ScrollUp, "Scroll window up"},
    {cmd::ScrollDown, "Scroll window down"},
    {cmd::WordLeft, "Cursor left one word"},
    {cmd::WordRight, "Cursor right one word"},
    {cmd::PageUp, "Scroll up one page"},
    {cmd::PageDown, "Scroll down one page"},
    {cmd::ScreenTop, "Top of screen"},
    {cmd::ScreenBottom, "Bottom of screen"},
    {cmd::FileTop, "Top of file"},
    {cmd::FileEnd, "End of file"},
    {cmd::DelPrev, "Delete previous char"},
    {cmd::DelChar, "Delete char at cursor"},
    {cmd::DelEol, "Delete to end of line"},
    {cmd::DelBol, "Delete from start of line"},
    {cmd::DelLine, "Delete line"},
    {cmd::DelWord, "Delete word"},
    {cmd::ToggleInsert, "Toggle insert mode"},
    {cmd::Help, "Request help"},
    {cmd::Tab, "Insert tab"},
    {cmd::PrevTab, "Previous tab stop"},
    {cmd::ToggleIndent, "Toggle indent mode"},
    {cmd::ToggleWrap, "Toggle word wrap"},
    {cmd::Reformat, "Reformat paragraph"},
    {cmd::GlobalReformat, "Global reformat"},
    {cmd::Increment, "Increment choice"},
    {cmd::Decrement, "Decrement choice"},
    {cmd::NextField, "Next field"},
    {cmd::PrevField, "Previous field"},
    {cmd::NextRecord, "Next record"},
    {cmd::PrevRecord, "Previous record"},
    {cmd::FirstField, "Cursor to first field"},
    {cmd::LastField, "Cursor to last field"},
    {cmd::Done, "Done editing"},
    {cmd::LastTopic, "Display last help topic"},
    {cmd::TopicIndex, "Display help topic index"},
    {cmd::SetMarker0, "Set marker 0"},
    {cmd::setMarker(1), "Set marker 1"},
    {cmd::setMarker(2), "Set marker 2"},
    {cmd::setMarker(3), "Set marker 3"},
    {cmd::setMarker(4), "Set marker 4"},
    {cmd::setMarker(5), "Set marker 5"},
    {cmd::setMarker(6), "Set marker 6"},
    {cmd::setMarker(7), "Set marker 7"},
    {cmd::setMarker(8), "Set marker 8"},
    {cmd::setMarker(9), "Set marker 9"},
    {cmd::JumpMarker0, "Jump to marker 0"},
    {cmd::jumpMarker(1), "Jump to marker 1"},
    {cmd::jumpMarker(2), "Jump to marker 2"},
    {cmd::jumpMarker(3), "Jump to marker 3"},
    {cmd::jumpMarker(4), "Jump to marker 4"},
    {cmd::jumpMarker(5), "Jump to marker 5"},
    {cmd::jumpMarker(6), "Jump to marker 6"},
    {cmd::jumpMarker(7), "Jump to marker 7"},
    {cmd::jumpMarker(8), "Jump to marker 8"},
    {cmd::jumpMarker(9), "Jump to marker 9"},
    {cmd::ToggleMarkers, "Toggle marker display"},
    {cmd::BlockBegin, "Mark start of block"},
    {cmd::BlockEnd, "Mark end of block"},
    {cmd::BlockEndBottom, "Mark end of block (bottom)"},
    {cmd::ToggleBlock, "Toggle block display"},
    {cmd::ReadBlock, "Read block"},
    {cmd::WriteBlock, "Write block"},
    {cmd::CopyBlock, "Copy block"},
    {cmd::MoveBlock, "Move block"},
    {cmd::DeleteBlock, "Delete block"},
    {cmd::MarkWord, "Mark current word as block"},
    {cmd::UpperBlock, "Change block to upper case"},
    {cmd::LowerBlock, "Change block to lower case"},
    {cmd::ToggleCaseBlock, "Toggle case of block"},
    {cmd::IndentBlock, "Indent marked block"},
    {cmd::UnindentBlock, "Unindent marked block"},
    {cmd::IndentLevel, "Set level for block indent"},
    {cmd::PrevPosition, "Cursor to prev position"},
    {cmd::JumpBlockBegin, "Jump to block begin"},
    {cmd::JumpBlockEnd, "Jump to block end"},
    {cmd::JumpLine, "Jump to line"},
    {cmd::InsertLine, "Insert line"},
    {cmd::Center, "Center line"},
    {cmd::Search, "Search"},
    {cmd::Replace, "Search and replace"},
    {cmd::SearchAgain, "Search again"},
    {cmd::ToggleHex, "Toggle hex mode"},
    {cmd::ToggleTabExpand, "Toggle tab expansion"},
    {cmd::ToggleTabs, "Toggle smart/fixed tabs"},
    {cmd::TabSize, "Set size of fixed tabs"},
    {cmd::Margin, "Set right margin"},
    {cmd::ToggleStripHigh, "Toggle high bit stripping"},
    {cmd::ReadNewFile, "Read new file"},
    {cmd::Save, "Save file"},
    {cmd::SaveAs, "Save file under new name"},
    {cmd::SaveExit, "Save file and exit"},
    {cmd::SaveSwitch, "Save and switch files"},
    {cmd::Abandon, "Abandon file"},
    {cmd::PrintBlock, "Print block"},
    {cmd::ToggleItem, "Toggle item selection"},
    {cmd::calc::Add, "Add"},
    {cmd::calc::Subtract, "Subtract"},
    {cmd::calc::Multiply, "Multiply"},
    {cmd::calc::Divide, "Divide"},
    {cmd::calc::HexA, "Hex $A"},
    {cmd::calc::HexB, "Hex $B"},
    {cmd::calc::HexC, "Hex $C"},
    {cmd::calc::HexD, "Hex $D"},
    {cmd::calc::HexE, "Hex $E"},
    {cmd::calc::HexF, "Hex $F"},
    {cmd::calc::Binary, "Binary mode"},
    {cmd::calc::Decimal, "Decimal mode"},
    {cmd::calc::Float, "Floating point mode"},
    {cmd::calc::Exponential, "Exponential mode"},
    {cmd::calc::And, "And"},
    {cmd::calc::Shl, "Shl"},
    {cmd::calc::Mod, "Mod"},
    {cmd::calc::Not, "Not"},
    {cmd::calc::Or, "Or"},
    {cmd::calc::Shr, "Shr"},
    {cmd::calc::Xor, "Xor"},
    {cmd::calc::ClearAll, "Clear all"},
    {cmd::calc::ClearEntry, "Clear entry"},
    {cmd::calc::Recall, "Insert saved value"},
    {cmd::calc::Store, "Save value"},
    {cmd::calc::Point, "Decimal point"},
    {cmd::chart::ToggleBlink, "Toggle attribute blinking"},
    {cmd::calendar::NextMonth, "Next month"},
    {cmd::calendar::PrevMonth, "Previous month"},
    {cmd::calendar::NextYear, "Next year"},
    {cmd::calendar::PrevYear, "Previous year"},
    {cmd::calendar::Today, "Move cursor to today"},
});

// Overrides for the editor, needed where a shared number does something more specific there:
// number 3 is "Select" in general but "New line" here. Only differing names belong in these lists,
// because anything absent falls back to kGeneral.
constexpr Named kEditorNames[] = {
    {cmd::Select, "New line"}, {cmd::Quit, "Close window"}, {cmd::Restore, "Restore line"}};
// The calculator's own operations, from 150 up, are named in kGeneral; just the two shared numbers
// are reworded here.
constexpr Named kCalculatorNames[] = {{cmd::Select, "Accept number"}, {cmd::Quit, "Close window"}};
// Line start and line end are reused for the month, so their general wording about lines would
// mislead in the calendar.
constexpr Named kCalendarNames[] = {
    {cmd::Quit, "Close window"}, {cmd::LineStart, "Beginning of month"}, {cmd::LineEnd, "End of month"}};
// The word-movement numbers are reworded as steps of 10 columns, and the file-movement ones refer
// to the chart.
constexpr Named kQuickRefNames[] = {{cmd::Quit, "Close window"},
                                    {cmd::WordLeft, "Cursor left 10 cols"},
                                    {cmd::WordRight, "Cursor right 10 cols"},
                                    {cmd::FileTop, "Top of chart"},
                                    {cmd::FileEnd, "End of chart"}};

// Rows of the editor's list, top to bottom, with separators between groups. Having a name does not
// put a command on the list: markers 4 to 9, DelBol and ToggleTabExpand are named in kGeneral but
// have no row here. Adding, removing or moving an entry shifts the row numbers after it.
constexpr Command kEditorList[] = {
    cmd::Up,
    cmd::Down,
    cmd::Left,
    cmd::Right,
    cmd::LineStart,
    cmd::LineEnd,
    cmd::WordLeft,
    cmd::WordRight,
    kSeparator,
    cmd::PageUp,
    cmd::PageDown,
    cmd::ScrollUp,
    cmd::ScrollDown,
    cmd::FileTop,
    cmd::FileEnd,
    cmd::ScreenTop,
    cmd::ScreenBottom,
    cmd::PrevPosition,
    cmd::JumpLine,
    kSeparator,
    cmd::Select,
    cmd::InsertLine,
    cmd::ToggleInsert,
    cmd::InsertControl,
    cmd::Tab,
    cmd::Restore,
    kSeparator,
    cmd::DelChar,
    cmd::DelPrev,
    cmd::DelWord,
    cmd::DelLine,
    cmd::DelEol,
    kSeparator,
    cmd::MouseSelect,
    cmd::Help,
    kSeparator,
    cmd::Save,
    cmd::ReadNewFile,
    cmd::SaveAs,
    cmd::SaveExit,
    cmd::Abandon,
    cmd::SaveSwitch,
    kSeparator,
    cmd::Search,
    cmd::Replace,
    cmd::SearchAgain,
    kSeparator,
    cmd::BlockBegin,
    cmd::BlockEnd,
    cmd::MarkWord,
    cmd::ToggleBlock,
    cmd::JumpBlockBegin,
    cmd::JumpBlockEnd,
    cmd::CopyBlock,
    cmd::DeleteBlock,
    cmd::MoveBlock,
    kSeparator,
    cmd::ReadBlock,
    cmd::WriteBlock,
    cmd::PrintBlock,
    cmd::UpperBlock,
    cmd::LowerBlock,
    cmd::ToggleCaseBlock,
    cmd::IndentBlock,
    cmd::UnindentBlock,
    cmd::IndentLevel,
    kSeparator,
    cmd::SetMarker0,
    cmd::setMarker(1),
    cmd::setMarker(2),
    cmd::setMarker(3),
    cmd::JumpMarker0,
    cmd::jumpMarker(1),
    cmd::jumpMarker(2),
    cmd::jumpMarker(3),
    cmd::ToggleMarkers,
    kSeparator,
    cmd::Reformat,
    cmd::GlobalReformat,
    cmd::Center,
    kSeparator,
    cmd::ToggleTabs,
    cmd::TabSize,
    cmd::Margin,
    cmd::ToggleIndent,
    cmd::ToggleWrap,
};
// Mixes shared numbers with the calculator's own group. Hex mode uses the shared ToggleHex, since
// the calc group defines binary, decimal, float and exponential modes but no hex one.
constexpr Command kCalculatorList[] = {
    cmd::DelPrev,
    cmd::calc::Point,
    cmd::calc::ClearAll,
    cmd::calc::ClearEntry,
    cmd::calc::Store,
    cmd::calc::Recall,
    kSeparator,
    cmd::MouseSelect,
    cmd::Quit,
    cmd::Help,
    kSeparator,
    cmd::Select,
    cmd::calc::Multiply,
    cmd::calc::Add,
    cmd::calc::Subtract,
    cmd::calc::Divide,
    cmd::calc::And,
    cmd::calc::Shl,
    cmd::calc::Mod,
    cmd::calc::Not,
    cmd::calc::Or,
    cmd::calc::Shr,
    cmd::calc::Xor,
    kSeparator,
    cmd::calc::Binary,
    cmd::calc::Decimal,
    cmd::calc::Exponential,
    cmd::calc::Float,
    cmd::ToggleHex,
    kSeparator,
    cmd::calc::HexA,
    cmd::calc::HexB,
    cmd::calc::HexC,
    cmd::calc::HexD,
    cmd::calc::HexE,
    cmd::calc::HexF,
};
// The month, year and today commands are numbered from 250, in the range commands.h describes as
// handed back to the caller, yet they are listed like the others.
constexpr Command kCalendarList[] = {
    cmd::Up,
    cmd::Down,
    cmd::Left,
    cmd::Right,
    cmd::LineStart,
    cmd::LineEnd,
    cmd::calendar::NextMonth,
    cmd::calendar::PrevMonth,
    cmd::calendar::NextYear,
    cmd::calendar::PrevYear,
    cmd::calendar::Today,
    kSeparator,
    cmd::MouseSelect,
    cmd::Quit,
    cmd::Help,
};
// Laid out several to a line to save space; the rows still run left to right, then down, so
// FileEnd comes before FileTop.
constexpr Command kQuickRefList[] = {
    cmd::Up,       cmd::Down,        cmd::Left,   cmd::Right,    cmd::LineStart, cmd::LineEnd,
    cmd::WordLeft, cmd::WordRight,   cmd::PageUp, cmd::PageDown, cmd::FileEnd,   cmd::FileTop,
    kSeparator,    cmd::MouseSelect, cmd::Quit,   cmd::Help,     kSeparator,     cmd::chart::ToggleBlink,
};
// Pins the number of rows, separators included, so an accidental insertion or deletion stops the
// build. The editor has 75 commands and 11 separators, making 86; the calculator has 32 and 4,
// making 36. A deliberate change to a list must update its count here.
static_assert(std::size(kEditorList) == 86 && std::size(kCalculatorList) == 36);
// The calendar has 14 commands and 1 separator; the chart has 16 and 2.
static_assert(std::size(kCalendarList) == 15 && std::size(kQuickRefList) == 18);

// Picks the override list of a window. The arrays differ in length, and the span carries each
// one's size to the caller.
std::span<const Named> specificNames(KeyWindow w) {
    switch (w) {
    case KeyWindow::Editor: return kEditorNames;
    case KeyWindow::Calculator: return kCalculatorNames;
    case KeyWindow::Calendar: return kCalendarNames;
    case KeyWindow::QuickRef: return kQuickRefNames;
    }
    // Reached only by a value outside the four enumerators. The empty span makes commandName fall
    // through to the general name.
    return {};
}

}  // namespace

// Ignores the window overrides. A number without a name gives a default view, whose data() is
// null, so test for empty before using the pointer.
std::string_view generalCommandName(Command c) { return kGeneral[c]; }

// The overrides must be searched before the general table, or they would never show. With Select
// (3), the editor finds "New line" in its own list, while the quick-reference chart has no entry
// for 3 and ends up with "Select". The lists have at most five entries, so a linear search is
// enough.
std::string_view commandName(Command c, KeyWindow w) {
    for (const Named& n : specificNames(w))
        if (n.command == c) return n.name;
    // Also the path for separators and unnamed numbers, which come back empty.
    return kGeneral[c];
}

// A new window needs a case here, one in specificNames if it rewords any names, and one in
// keyBlock in the header.
std::span<const Command> commandList(KeyWindow w) {
    switch (w) {
    case KeyWindow::Editor: return kEditorList;
    case KeyWindow::Calculator: return kCalculatorList;
    case KeyWindow::Calendar: return kCalendarList;
    case KeyWindow::QuickRef: return kQuickRefList;
    }
    // A value outside the enumerators gives a list with no rows.
    return {};
}

}  // namespace config
