// The DOS console: output through BIOS teletype with DOS's tab expansion, input through
// INT 16h with INT 28h while waiting and Ctrl-C through INT 23h. The CON device and the
// console functions 01h-0Ch both use these.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace pc::dos {

// Writes one character as CON does: TAB to the next multiple of 8 columns.
void consoleWrite(Machine& m, uint8_t ch);
void consoleWrite(Machine& m, std::string_view text);

// Whether DOS looks for Ctrl-C / Ctrl-Break while doing console I/O.
enum class BreakCheck : uint8_t { Off, On };

// Waits for a key (INT 28h while waiting) and returns its character; an extended key gives
// 0 and its scan code on the next read. With BreakCheck::On a Ctrl-C or Ctrl-Break runs
// INT 23h and the read starts again (or the program ends).
uint8_t consoleRead(Machine& m, BreakCheck check);
// A character is waiting (without reading it). With BreakCheck::On a waiting Ctrl-C runs
// INT 23h first.
bool consoleReady(Machine& m, BreakCheck check);
// Reads a key if one is waiting; false when none.
bool consoleTryRead(Machine& m, uint8_t& ch);
// Drops every waiting key.
void consoleFlush(Machine& m);
// Buffered line input (function 0Ah): at most max - 1 characters with echo, BS editing,
// Esc cancelling the line; ends with CR, which is echoed but not included.
std::string consoleReadLine(Machine& m, uint8_t max, BreakCheck check);

// Looks for a waiting Ctrl-C or a Ctrl-Break seen by INT 1Bh; when there is one, consumes
// it, echoes ^C and runs INT 23h: returns when the handler lets the call go on, ends the
// program when it asks to. Returns whether a break was handled.
bool checkBreak(Machine& m);

}  // namespace pc::dos
