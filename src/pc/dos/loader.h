// The loader's PSP and command-line pieces, shared with the boot of the first process
// (internal).
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/dos/exec.h"
#include "pc/machine.h"

namespace pc::dos {

// Writes a PSP for a block of `paragraphs` (handle table all closed, DTA area cleared).
void buildPsp(Machine& m, Segment psp, uint16_t paragraphs, Segment parent, Segment env);
// Command tail at PSP 80h: length, at most 126 characters, CR.
void setCommandTail(Machine& m, Segment psp, std::string_view tail);
// Fills an FCB (16 bytes) from the next file name of `text`, as DOS parses the first two
// arguments of a command line into PSP 5Ch and 6Ch. Returns the rest of the text.
std::string_view parseFcb(std::string_view text, uint8_t* fcb);
// EXEC with the FCBs given by the caller (nullptr: parsed from the tail).
ExecResult execProgram(Machine& m, std::string_view path, std::string_view tail, const ExecOptions& options,
                       const uint8_t* fcb1, const uint8_t* fcb2);

}  // namespace pc::dos
