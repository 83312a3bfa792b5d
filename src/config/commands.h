// The command numbers of every window, by name. A key table binds keys to these numbers,
// MORINST lists them under their names (command_names.cpp) and the windows act on them.
// Numbers below 150 mean the same in every window; the groups in the nested namespaces
// belong to one window (or to the commands a window hands back) and may reuse numbers.
// A window's new commands go in a group of their own here, with their names beside them in
// command_names.cpp.
#pragma once
#include "config/key_table.h"

namespace config::cmd {

constexpr Command None = kNoCommand;  // no command: the keys are not bound
constexpr Command Char = kCharacter;  // an unbound printable key, delivered with its character
constexpr Command InsertControl = 2, Select = 3, Quit = 4;
constexpr Command Error = 5;  // the command processor reports an error (never in a table)
constexpr Command MouseSelect = 6, Restore = 7;

// Moving.
constexpr Command LineStart = 8, LineEnd = 9, Left = 10, Right = 11, Up = 12, Down = 13;
constexpr Command ScrollUp = 14, ScrollDown = 15, WordLeft = 16, WordRight = 17;
constexpr Command PageUp = 18, PageDown = 19, ScreenTop = 20, ScreenBottom = 21;
constexpr Command FileTop = 22, FileEnd = 23;

// Deleting and typing.
constexpr Command DelPrev = 24, DelChar = 25, DelEol = 26, DelBol = 27, DelLine = 28;
constexpr Command DelWord = 29, ToggleInsert = 30, Help = 31, Tab = 32, PrevTab = 33;
constexpr Command ToggleIndent = 34, ToggleWrap = 35, Reformat = 36, GlobalReformat = 37;

// Fields of an entry screen.
constexpr Command Increment = 38, Decrement = 39, NextField = 40, PrevField = 41;
constexpr Command NextRecord = 42, PrevRecord = 43, FirstField = 44, LastField = 45;
constexpr Command Done = 47;

// The help window.
constexpr Command LastTopic = 55, TopicIndex = 56, NextRef = 57, PrevRef = 58;

// Markers 0 to 9: setting one, jumping to one.
constexpr Command SetMarker0 = 60, JumpMarker0 = 70;
constexpr Command setMarker(int n) { return Command(SetMarker0 + n); }
constexpr Command jumpMarker(int n) { return Command(JumpMarker0 + n); }
constexpr Command ToggleMarkers = 80;

// Blocks.
constexpr Command BlockBegin = 81, BlockEnd = 82, BlockEndBottom = 83, ToggleBlock = 84;
constexpr Command ReadBlock = 85, WriteBlock = 86, CopyBlock = 87, MoveBlock = 88;
constexpr Command DeleteBlock = 89, MarkWord = 90, UpperBlock = 91, LowerBlock = 92;
constexpr Command ToggleCaseBlock = 93, IndentBlock = 94, UnindentBlock = 95;
constexpr Command IndentLevel = 96, PrevPosition = 97, JumpBlockBegin = 98, JumpBlockEnd = 99;

// Lines, searching, modes and files.
constexpr Command JumpLine = 100, InsertLine = 101, Center = 102, Search = 103;
constexpr Command Replace = 104, SearchAgain = 105, ToggleHex = 106, ToggleTabExpand = 107;
constexpr Command ToggleTabs = 108, TabSize = 109, Margin = 110, ToggleStripHigh = 111;
constexpr Command ReadNewFile = 112, Save = 113, SaveAs = 114, SaveExit = 115;
constexpr Command SaveSwitch = 116, Abandon = 117, PrintBlock = 118;

// Pick lists.
constexpr Command ToggleItem = 119;

// Streamed by the mouse code while buttons stay held: moved to another cell, auto-repeat.
constexpr Command MouseDrag = 134, MouseRepeat = 135;

// Commands from here on are not acted on by a window: it hands them back to its caller.
constexpr Command FirstHandedBack = 200;

// The editor's clipboard.
namespace clip {
constexpr Command Paste = 252, Cut = 253, Copy = 254;
}  // namespace clip

// The editor's keys that the pop-up acts on: the utilities and the menus.
namespace popup {
constexpr Command QuickRef = 201, Help = 202, OpenFile = 203, Leave = 204, Calculator = 205;
constexpr Command Calendar = 206, PickList = 207;
constexpr Command FileMenu = 209, BlockMenu = 210, SearchMenu = 211, MarkMenu = 212;
constexpr Command UtilsMenu = 213, TabMenu = 214, FormatMenu = 215;
constexpr Command HelpKey = 216;  // help, then the editor's last command is cleared
constexpr Command ClipboardMenu = 217;
}  // namespace popup

// The keys a utility window hands back to move, resize and zoom it.
namespace window {
constexpr Command Move = 201, Resize = 202, Zoom = 203;
}  // namespace window

// The calculator.
namespace calc {
constexpr Command Add = 150, Subtract = 151, Multiply = 152, Divide = 153;
constexpr Command HexA = 154, HexB = 155, HexC = 156, HexD = 157, HexE = 158, HexF = 159;
constexpr Command Binary = 160, Decimal = 161, Float = 162, Exponential = 163;
constexpr Command And = 164, Shl = 165, Mod = 166, Not = 167, Or = 168, Shr = 169, Xor = 170;
constexpr Command ClearAll = 171, ClearEntry = 172, Recall = 173, Store = 174, Point = 175;
}  // namespace calc

// The quick-reference chart.
namespace chart {
constexpr Command ToggleBlink = 176;
}  // namespace chart

// MORINST's windows. The attribute picker: its diagonal moves (from the mouse), and the keys
// it hands back, which accept the attribute and close it.
namespace picker {
constexpr Command UpLeft = 130, DownLeft = 131, UpRight = 132, DownRight = 133;
constexpr Command AltC = 220, AltH = 221, AltV = 222;
}  // namespace picker
// Commands a MORINST window binds for itself and acts on when they come back: the key field's
// literal mode, the key list's Restore all, the options screen's hot-key chooser.
namespace morinst {
constexpr Command LiteralMode = 200, RestoreAll = 200, ChooseHotKey = 200;
}  // namespace morinst

// The calendar.
namespace calendar {
constexpr Command NextMonth = 250, PrevMonth = 251, NextYear = 252, PrevYear = 253;
constexpr Command Today = 254;
}  // namespace calendar

}  // namespace config::cmd
