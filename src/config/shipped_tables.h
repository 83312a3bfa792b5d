// The shipped default key tables, packed at compile time. Only blocks.cpp includes this.
#pragma once
#include <array>
#include <cstdint>

#include "config/commands.h"
#include "config/key_pack.h"
#include "config/key_words.h"

namespace config::shipped {

using namespace key_pack;

// Each row names the command first and then its one or two keys, whereas a stored entry ends with
// the command byte. KeyTableView::lookup stops at the first match, so no sequence may be repeated
// with another command or be the beginning of another. Ctrl-J, Ctrl-K, Ctrl-O and Ctrl-Q open
// sequences here and have no row of their own; a lone Ctrl-K row placed first would complete at
// once and hide every Ctrl-K sequence.
consteval std::array<uint8_t, 502> editorKeys() {
    using namespace keys;
    // Second letters are control codes so that, with option FoldControl, Ctrl-K followed by a
    // plain s finds the Ctrl-K Ctrl-S row. Digits are not folded, hence chr('0') to chr('3') for
    // the markers. The 502 bytes allow an area of at most 501 plus the terminator; with 378 used,
    // 123 bytes remain, enough for thirty more four-byte entries.
    return pack<502>({
        {cmd::Help, ext(F1)}, {cmd::Help, ext(ClkBoth)}, {cmd::Save, ext(F2)},
        {cmd::Save, ctl('K'), ctl('S')}, {cmd::ReadNewFile, ext(F3)}, {cmd::BlockBegin, ext(F7)},
        {cmd::BlockBegin, ctl('K'), ctl('B')}, {cmd::BlockEnd, ext(F8)},
        {cmd::BlockEnd, ctl('K'), ctl('K')}, {cmd::LineStart, ext(Home)},
        {cmd::LineStart, ctl('Q'), ctl('S')}, {cmd::Up, ext(Up)}, {cmd::Up, ctl('E')},
        {cmd::PageUp, ext(PgUp)}, {cmd::PageUp, ctl('R')}, {cmd::Left, ext(Left)},
        {cmd::Left, ctl('S')}, {cmd::Right, ext(Right)}, {cmd::Right, ctl('D')},
        {cmd::LineEnd, ext(End)}, {cmd::LineEnd, ctl('Q'), ctl('D')}, {cmd::Down, ext(Down)},
        {cmd::Down, ctl('X')}, {cmd::PageDown, ext(PgDn)}, {cmd::PageDown, ctl('C')},
        {cmd::ToggleInsert, ext(Ins)}, {cmd::ToggleInsert, ctl('V')}, {cmd::DelChar, ext(Del)},
        {cmd::DelChar, ctl('G')}, {cmd::WordLeft, ext(CtlLeft)}, {cmd::WordLeft, ctl('A')},
        {cmd::WordRight, ext(CtlRight)}, {cmd::WordRight, ctl('F')},
        {cmd::ScreenBottom, ext(CtlEnd)}, {cmd::ScreenBottom, ctl('Q'), ctl('X')},
        {cmd::FileEnd, ext(CtlPgDn)}, {cmd::FileEnd, ctl('Q'), ctl('C')},
        {cmd::ScreenTop, ext(CtlHome)}, {cmd::ScreenTop, ctl('Q'), ctl('E')},
        {cmd::FileTop, ext(CtlPgUp)}, {cmd::FileTop, ctl('Q'), ctl('R')}, {cmd::Reformat, ctl('B')},
        {cmd::DelPrev, chr(BkSp)}, {cmd::DelPrev, chr(CtlBkSp)}, {cmd::Tab, chr(Tab)},
        {cmd::SearchAgain, ctl('L')}, {cmd::Select, chr(Enter)}, {cmd::InsertLine, ctl('N')},
        {cmd::InsertControl, ctl('P')}, {cmd::DelWord, ctl('T')}, {cmd::ScrollUp, ctl('W')},
        {cmd::DelLine, ctl('Y')}, {cmd::ScrollDown, ctl('Z')},
        {cmd::clip::Copy, ctl('J'), ctl('C')}, {cmd::clip::Cut, ctl('J'), ctl('K')},
        {cmd::JumpLine, ctl('J'), ctl('L')}, {cmd::clip::Paste, ctl('J'), ctl('P')},
        {cmd::CopyBlock, ctl('K'), ctl('C')}, {cmd::SaveSwitch, ctl('K'), ctl('D')},
        {cmd::GlobalReformat, ctl('K'), ctl('G')}, {cmd::ToggleBlock, ctl('K'), ctl('H')},
        {cmd::IndentBlock, ctl('K'), ctl('I')}, {cmd::ToggleMarkers, ctl('K'), ctl('M')},
        {cmd::SaveAs, ctl('K'), ctl('N')}, {cmd::PrintBlock, ctl('K'), ctl('P')},
        {cmd::Abandon, ctl('K'), ctl('Q')}, {cmd::ReadBlock, ctl('K'), ctl('R')},
        {cmd::MarkWord, ctl('K'), ctl('T')}, {cmd::UnindentBlock, ctl('K'), ctl('U')},
        {cmd::MoveBlock, ctl('K'), ctl('V')}, {cmd::WriteBlock, ctl('K'), ctl('W')},
        {cmd::SaveExit, ctl('K'), ctl('X')}, {cmd::DeleteBlock, ctl('K'), ctl('Y')},
        {cmd::SetMarker0, ctl('K'), chr('0')}, {cmd::setMarker(1), ctl('K'), chr('1')},
        {cmd::setMarker(2), ctl('K'), chr('2')}, {cmd::setMarker(3), ctl('K'), chr('3')},
        {cmd::IndentLevel, ctl('O'), ctl('B')}, {cmd::Center, ctl('O'), ctl('C')},
        {cmd::ToggleTabs, ctl('O'), ctl('F')}, {cmd::ToggleIndent, ctl('O'), ctl('I')},
        {cmd::ToggleCaseBlock, ctl('O'), ctl('O')}, {cmd::Margin, ctl('O'), ctl('R')},
        {cmd::ToggleStripHigh, ctl('O'), ctl('S')}, {cmd::TabSize, ctl('O'), ctl('T')},
        {cmd::UpperBlock, ctl('O'), ctl('U')}, {cmd::LowerBlock, ctl('O'), ctl('V')},
        {cmd::ToggleWrap, ctl('O'), ctl('W')}, {cmd::Replace, ctl('Q'), ctl('A')},
        {cmd::JumpBlockBegin, ctl('Q'), ctl('B')}, {cmd::Search, ctl('Q'), ctl('F')},
        {cmd::JumpBlockEnd, ctl('Q'), ctl('K')}, {cmd::Restore, ctl('Q'), ctl('L')},
        {cmd::PrevPosition, ctl('Q'), ctl('P')}, {cmd::DelEol, ctl('Q'), ctl('Y')},
        {cmd::JumpMarker0, ctl('Q'), chr('0')}, {cmd::jumpMarker(1), ctl('Q'), chr('1')},
        {cmd::jumpMarker(2), ctl('Q'), chr('2')}, {cmd::jumpMarker(3), ctl('Q'), chr('3')},
        {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// A letter and the same letter with Ctrl are different keys: A (0x41) is And, Ctrl-A (0x01) is
// HexA. The letter rows hold capitals, so a typed lower-case a reaches And only when the caller
// passes option UpperCase.
consteval std::array<uint8_t, 162> calculatorKeys() {
    using namespace keys;
    // Digits have no row, so KeyMatcher::feed returns kCharacter for a single 5; a digit row would
    // turn that digit into a command. Break has scan code 0 and its key bytes are 00 00; the
    // length byte 3 in front of them keeps the table walk from taking these zeros for the
    // terminator.
    return pack<162>({
        {cmd::Quit, ext(Break)}, {cmd::Quit, chr(Esc)}, {cmd::Quit, ext(ClkRight)},
        {cmd::Help, ext(F1)}, {cmd::Help, ext(ClkBoth)}, {cmd::calc::HexA, ctl('A')},
        {cmd::calc::HexB, ctl('B')}, {cmd::calc::HexC, ctl('C')}, {cmd::calc::HexD, ctl('D')},
        {cmd::calc::HexE, ctl('E')}, {cmd::calc::HexF, ctl('F')}, {cmd::DelPrev, chr(BkSp)},
        {cmd::Select, chr(Enter)}, {cmd::Select, chr('=')}, {cmd::calc::Multiply, chr('*')},
        {cmd::calc::Add, chr('+')}, {cmd::calc::Subtract, chr('-')}, {cmd::calc::Point, chr('.')},
        {cmd::calc::Divide, chr('/')}, {cmd::calc::And, chr('A')}, {cmd::calc::Binary, chr('B')},
        {cmd::calc::ClearAll, chr('C')}, {cmd::calc::Decimal, chr('D')},
        {cmd::calc::ClearEntry, chr('E')}, {cmd::calc::Float, chr('F')}, {cmd::ToggleHex, chr('H')},
        {cmd::calc::Recall, chr('I')}, {cmd::calc::Shl, chr('L')}, {cmd::calc::Mod, chr('M')},
        {cmd::calc::Not, chr('N')}, {cmd::calc::Or, chr('O')}, {cmd::calc::Exponential, chr('P')},
        {cmd::calc::Shr, chr('R')}, {cmd::calc::Store, chr('S')}, {cmd::calc::Xor, chr('X')},
        {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// Ctrl-C alone gives NextMonth and after Ctrl-Q gives NextYear; Ctrl-R does the same for the
// previous month and year. They do not clash because matching starts at the first key, and Ctrl-Q
// has no row of its own.
consteval std::array<uint8_t, 141> calendarKeys() {
    using namespace keys;
    // The three mouse rows take effect only with option MouseCommands. Without it, feed drops any
    // pending keys and reports no command before the table is searched.
    return pack<141>({
        {cmd::Help, ext(F1)}, {cmd::Help, ext(ClkBoth)}, {cmd::LineStart, ext(Home)},
        {cmd::Up, ext(Up)}, {cmd::Up, ctl('E')}, {cmd::Up, ctl('W')},
        {cmd::calendar::PrevMonth, ext(PgUp)}, {cmd::calendar::PrevMonth, ctl('R')},
        {cmd::Left, ext(Left)}, {cmd::Left, ctl('S')}, {cmd::Right, ext(Right)},
        {cmd::Right, ctl('D')}, {cmd::LineEnd, ext(End)}, {cmd::Down, ext(Down)},
        {cmd::Down, ctl('X')}, {cmd::Down, ctl('Z')}, {cmd::calendar::NextMonth, ext(PgDn)},
        {cmd::calendar::NextMonth, ctl('C')}, {cmd::calendar::NextYear, ext(CtlPgDn)},
        {cmd::calendar::NextYear, ctl('Q'), ctl('C')}, {cmd::calendar::Today, ext(CtlHome)},
        {cmd::calendar::PrevYear, ext(CtlPgUp)}, {cmd::calendar::PrevYear, ctl('Q'), ctl('R')},
        {cmd::Select, chr(Enter)}, {cmd::Quit, chr(Esc)}, {cmd::Quit, ext(ClkRight)},
        {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// An entry holds one sequence, so a command with several keys needs several rows: Up has the
// arrow, Ctrl-E and Ctrl-W. KeyTable::add with command 0 vacates just the sequence it is given and
// leaves the other rows working.
consteval std::array<uint8_t, 161> quickRefKeys() {
    using namespace keys;
    // Ctrl-W and Ctrl-Z move by Up and Down here, while the editor table gives them ScrollUp and
    // ScrollDown. No printable key has a row, so a single one comes back as kCharacter.
    return pack<161>({
        {cmd::Quit, ext(Break)}, {cmd::Quit, chr(Esc)}, {cmd::Quit, ext(ClkRight)},
        {cmd::Help, ext(F1)}, {cmd::Help, ext(ClkBoth)}, {cmd::LineStart, ext(Home)},
        {cmd::LineStart, ctl('Q'), ctl('S')}, {cmd::Up, ext(Up)}, {cmd::Up, ctl('E')},
        {cmd::Up, ctl('W')}, {cmd::PageUp, ext(PgUp)}, {cmd::PageUp, ctl('R')},
        {cmd::Left, ext(Left)}, {cmd::Left, ctl('S')}, {cmd::Right, ext(Right)},
        {cmd::Right, ctl('D')}, {cmd::LineEnd, ext(End)}, {cmd::LineEnd, ctl('Q'), ctl('D')},
        {cmd::Down, ext(Down)}, {cmd::Down, ctl('X')}, {cmd::Down, ctl('Z')},
        {cmd::PageDown, ext(PgDn)}, {cmd::PageDown, ctl('C')}, {cmd::WordLeft, ext(CtlLeft)},
        {cmd::WordLeft, ctl('A')}, {cmd::WordRight, ext(CtlRight)}, {cmd::WordRight, ctl('F')},
        {cmd::FileEnd, ext(CtlPgDn)}, {cmd::FileEnd, ctl('Q'), ctl('C')},
        {cmd::FileTop, ext(CtlPgUp)}, {cmd::FileTop, ctl('Q'), ctl('R')},
        {cmd::chart::ToggleBlink, ctl('B')}, {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// Space, + and - are commands in this table, so feed returns ToggleItem or DelChar for them
// instead of kCharacter. CtlEnter has code 0x0A, the same as Ctrl-J, and is bound alone;
// KeyTable::add would therefore refuse any sequence opened by Ctrl-J with error Prefix.
consteval std::array<uint8_t, 161> pickKeys() {
    using namespace keys;
    // Some sequences differ in meaning from the editor table: Ctrl-Q Ctrl-R and Ctrl-Q Ctrl-C give
    // LineStart and LineEnd instead of FileTop and FileEnd, and Ctrl-K Ctrl-H gives Restore
    // instead of ToggleBlock.
    return pack<161>({
        {cmd::Up, ext(Up)}, {cmd::Up, ctl('E')}, {cmd::Up, ctl('W')}, {cmd::Down, ext(Down)},
        {cmd::Down, ctl('X')}, {cmd::Down, ctl('Z')}, {cmd::PageUp, ext(PgUp)},
        {cmd::PageUp, ctl('R')}, {cmd::PageDown, ext(PgDn)}, {cmd::PageDown, ctl('C')},
        {cmd::Left, ext(Left)}, {cmd::Left, ctl('S')}, {cmd::Right, ext(Right)},
        {cmd::Right, ctl('D')}, {cmd::Help, ext(F1)}, {cmd::Help, ext(ClkBoth)},
        {cmd::LineStart, ext(Home)}, {cmd::LineStart, ctl('Q'), ctl('R')}, {cmd::LineEnd, ext(End)},
        {cmd::LineEnd, ctl('Q'), ctl('C')}, {cmd::Quit, chr(Esc)}, {cmd::Quit, ext(ClkRight)},
        {cmd::Select, chr(Enter)}, {cmd::ToggleInsert, ext(Ins)}, {cmd::DelChar, ext(Del)},
        {cmd::DelChar, chr('-')}, {cmd::ToggleItem, chr(Space)}, {cmd::ToggleItem, chr('+')},
        {cmd::ToggleBlock, chr(CtlEnter)}, {cmd::BlockBegin, ctl('K'), ctl('B')},
        {cmd::BlockBegin, ext(F7)}, {cmd::BlockEnd, ctl('K'), ctl('K')}, {cmd::BlockEnd, ext(F8)},
        {cmd::Restore, ctl('K'), ctl('H')}, {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// Ctrl-Q is the sole opening key here. After it, a key other than Ctrl-R or Ctrl-C completes with
// no command and is used up; feed does not try it again as a first key.
consteval std::array<uint8_t, 111> menuKeys() {
    using namespace keys;
    // Letters and digits have no row and reach the caller as kCharacter.
    return pack<111>({
        {cmd::Up, ext(Up)}, {cmd::Up, ctl('E')}, {cmd::Up, ctl('W')}, {cmd::Down, ext(Down)},
        {cmd::Down, ctl('X')}, {cmd::Down, ctl('Z')}, {cmd::Left, ext(Left)}, {cmd::Left, ctl('S')},
        {cmd::Right, ext(Right)}, {cmd::Right, ctl('D')}, {cmd::Help, ext(F1)},
        {cmd::Help, ext(ClkBoth)}, {cmd::LineStart, ext(Home)},
        {cmd::LineStart, ctl('Q'), ctl('R')}, {cmd::LineEnd, ext(End)},
        {cmd::LineEnd, ctl('Q'), ctl('C')}, {cmd::Quit, chr(Esc)}, {cmd::Quit, ext(ClkRight)},
        {cmd::Select, chr(Enter)}, {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// F1 and ClkBoth give TopicIndex here, where the other tables give Help.
consteval std::array<uint8_t, 211> helpKeys() {
    using namespace keys;
    // ShTab is an extended key with key bytes 00 0F. The leading zero sets it apart from Ctrl-O,
    // whose single byte is also 0F. Tab is the plain character 09 and takes one key byte.
    return pack<211>({
        {cmd::Up, ext(Up)}, {cmd::Up, ctl('E')}, {cmd::Down, ext(Down)}, {cmd::Down, ctl('X')},
        {cmd::PageUp, ext(PgUp)}, {cmd::PageUp, ctl('R')}, {cmd::PageDown, ext(PgDn)},
        {cmd::PageDown, ctl('C')}, {cmd::Left, ext(Left)}, {cmd::Left, ctl('S')},
        {cmd::Right, ext(Right)}, {cmd::Right, ctl('D')}, {cmd::TopicIndex, ext(F1)},
        {cmd::TopicIndex, ext(ClkBoth)}, {cmd::LastTopic, ext(AltF1)}, {cmd::Quit, chr(Esc)},
        {cmd::Quit, ext(ClkRight)}, {cmd::Select, chr(Enter)}, {cmd::LineStart, ext(Home)},
        {cmd::LineStart, ctl('Q'), ctl('S')}, {cmd::LineEnd, ext(End)},
        {cmd::LineEnd, ctl('Q'), ctl('D')}, {cmd::ScreenBottom, ext(CtlEnd)},
        {cmd::ScreenBottom, ctl('Q'), ctl('X')}, {cmd::FileEnd, ext(CtlPgDn)},
        {cmd::FileEnd, ctl('Q'), ctl('C')}, {cmd::ScreenTop, ext(CtlHome)},
        {cmd::ScreenTop, ctl('Q'), ctl('E')}, {cmd::FileTop, ext(CtlPgUp)},
        {cmd::FileTop, ctl('Q'), ctl('R')}, {cmd::ScrollUp, ctl('W')}, {cmd::ScrollDown, ctl('Z')},
        {cmd::WordLeft, ext(CtlLeft)}, {cmd::WordLeft, ctl('A')}, {cmd::WordRight, ext(CtlRight)},
        {cmd::WordRight, ctl('F')}, {cmd::NextRef, chr(Tab)}, {cmd::PrevRef, ext(ShTab)},
        {cmd::BlockBegin, ctl('K'), ctl('B')}, {cmd::BlockBegin, ext(F7)},
        {cmd::CopyBlock, ctl('K'), ctl('C')}, {cmd::CopyBlock, ext(F4)},
        {cmd::ToggleBlock, ctl('K'), ctl('H')}, {cmd::BlockEnd, ctl('K'), ctl('K')},
        {cmd::BlockEnd, ext(F8)}, {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// Ctrl-R alone is Restore here, not PageUp as in the editor table, and Ctrl-Q Ctrl-L is a second
// way to it.
consteval std::array<uint8_t, 181> entryKeys() {
    using namespace keys;
    // Because -, + and Space have rows, feed reports Decrement or Increment for them, not
    // kCharacter. BkSp (0x08) and CtlBkSp (0x7F) are distinct characters, so DelPrev needs a row
    // for each.
    return pack<181>({
        {cmd::Quit, ext(Break)}, {cmd::Quit, chr(Esc)}, {cmd::Quit, ext(ClkRight)},
        {cmd::Help, ext(F1)}, {cmd::Help, ext(ClkBoth)}, {cmd::LineStart, ext(Home)},
        {cmd::LineStart, ctl('Q'), ctl('S')}, {cmd::Up, ext(Up)}, {cmd::Up, ctl('E')},
        {cmd::Left, ext(Left)}, {cmd::Left, ctl('S')}, {cmd::Right, ext(Right)},
        {cmd::Right, ctl('D')}, {cmd::LineEnd, ext(End)}, {cmd::LineEnd, ctl('Q'), ctl('D')},
        {cmd::Down, ext(Down)}, {cmd::Down, ctl('X')}, {cmd::ToggleInsert, ext(Ins)},
        {cmd::ToggleInsert, ctl('V')}, {cmd::DelChar, ext(Del)}, {cmd::DelChar, ctl('G')},
        {cmd::WordLeft, ext(CtlLeft)}, {cmd::WordLeft, ctl('A')}, {cmd::WordRight, ext(CtlRight)},
        {cmd::WordRight, ctl('F')}, {cmd::DelEol, ext(CtlEnd)}, {cmd::DelEol, ctl('Q'), ctl('Y')},
        {cmd::DelBol, ext(CtlHome)}, {cmd::DelPrev, chr(BkSp)}, {cmd::DelPrev, chr(CtlBkSp)},
        {cmd::Done, chr(CtlEnter)}, {cmd::Select, chr(Enter)}, {cmd::Select, ext(ClkCenter)},
        {cmd::InsertControl, ctl('P')}, {cmd::Restore, ctl('R')},
        {cmd::Restore, ctl('Q'), ctl('L')}, {cmd::DelWord, ctl('T')}, {cmd::DelLine, ctl('Y')},
        {cmd::Decrement, chr('-')}, {cmd::Increment, chr('+')}, {cmd::Increment, chr(Space)},
        {cmd::MouseSelect, ext(ClkLeft)},
    });
}

// Entry bytes and entry counts of the shipped tables.
static_assert(usedBytes(editorKeys()) == 378 && entryCount(editorKeys()) == 100);
// An entry takes its key bytes plus 2: 3 bytes for one character key, 4 for an extended key or two
// characters. Here 31 x 3 + 5 x 4 = 113; the terminator is not counted. Adding a row changes both
// numbers.
static_assert(usedBytes(calculatorKeys()) == 113 && entryCount(calculatorKeys()) == 36);
// 10 x 3 + 17 x 4 = 98, which leaves 42 of at most 140 area bytes.
static_assert(usedBytes(calendarKeys()) == 98 && entryCount(calendarKeys()) == 27);
// 12 x 3 + 21 x 4 = 120, leaving 40 of 160 bytes, or ten four-byte entries.
static_assert(usedBytes(quickRefKeys()) == 120 && entryCount(quickRefKeys()) == 33);
// 14 x 3 + 21 x 4 = 126, leaving 34 of 160 bytes.
static_assert(usedBytes(pickKeys()) == 126 && entryCount(pickKeys()) == 35);
// 8 x 3 + 12 x 4 = 72, leaving 38 of 110 bytes.
static_assert(usedBytes(menuKeys()) == 72 && entryCount(menuKeys()) == 20);
// 13 x 3 + 33 x 4 = 171, leaving 39 of 210 bytes.
static_assert(usedBytes(helpKeys()) == 171 && entryCount(helpKeys()) == 46);
// 20 x 3 + 22 x 4 = 148, leaving 32 of 180 bytes, or eight four-byte entries.
static_assert(usedBytes(entryKeys()) == 148 && entryCount(entryKeys()) == 42);

}  // namespace config::shipped
