// Running DOS programs: EXEC (function 4B00h) and its C++ entry for the host side, and
// ending a running program from outside it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/kernel.h"
#include "pc/dos/program.h"
#include "pc/machine.h"

namespace pc::dos {

struct ExecOptions {
    // The child's environment strings; default: a copy of `environmentSegment`'s, and
    // with that 0, of the parent's (the current PSP's) environment.
    std::optional<std::vector<std::string>> environment;
    Segment environmentSegment;
};

struct ExecResult {
    Error error = Error::None;  // the program did not run: 02 not found, 08 no memory...
    uint8_t exitCode = 0;
    Termination how = Termination::Normal;
    Segment psp;  // the child's PSP (its block stays allocated when resident)
    bool ok() const { return error == Error::None; }
};

// What EXEC makes of `path`: the program the file there holds (decided from its content, its
// name does not matter) or, when no file is there, the built-in program of that file name;
// with the full DOS path it runs under. nullptr with the DOS error when there is none (2 or 3
// nothing there, 5 not a readable file, 11 a file that is no program the PC runs). Nothing
// of the PC's memory is touched.
struct LoadedProgram {
    Error error = Error::None;
    std::string fullPath;
    std::unique_ptr<Program> program;
};
LoadedProgram loadProgram(Machine& m, std::string_view path);

// Loads and runs the program at `path` (a DOS path; see loadProgram) as a child of the current process, with `tail` as
// its command tail (e.g. " /N"; at most 126 characters are kept), and returns when it has ended or gone resident.
ExecResult exec(Machine& m, std::string_view path, std::string_view tail, const ExecOptions& options = {});

// The programs the loader is running, outermost first.
std::vector<Segment> runningPrograms(Machine& m);

// Ends `psp`, a program the loader runs, and every program it started, as their exits would:
// its EXEC returns with `code` and `how`, and each program on the way gets vectors 22h-24h
// back, its handles closed and its memory freed. Does not return while `psp` runs (it throws
// through the programs' code); returns at once when `psp` is not running.
void endProgram(Machine& m, Segment psp, uint8_t code, Termination how);

}  // namespace pc::dos
