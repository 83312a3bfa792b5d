// The windows MORVA creates once at start-up, in order, and releases at the end of a run.
#pragma once
#include <functional>
#include <string_view>

#include "pc/dos/program.h"
#include "startup/morva_data.h"

namespace startup {

// Creates every window in start-up order. On the first failure its message is written on
// the bottom row and false returned (the program then ends with exit code 1).
// `created`, when given, is told the name of each window once it exists (to measure what
// each one takes from the heap).
using WindowCreated = std::function<void(std::string_view window)>;
bool createWindows(pc::Machine& m, MorvaData& d, const pc::dos::ProgramContext& ctx, const WindowCreated& created = {});
// The run-once road: the editor's pop-up routine, without the pop-up's screen handling, with
// the PC's power-off notice answered while it runs.
void runEditorOnce(pc::Machine& m, MorvaData& d);
// Releases the windows in the run-once road's order.
void releaseWindows(pc::Machine& m, MorvaData& d);

}  // namespace startup
