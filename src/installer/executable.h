// Opening MORVA.EXE and finding its six blocks: once in the console phase, and again when a
// save found that another writer had changed the file since it was read.
#pragma once
#include <string>

#include "installer/morinst_data.h"
#include "pc/machine.h"

namespace installer {

// Opens the executable under its full name into d.file; false with the line to show ("Unable
// to open " and the name) when it cannot be.
bool openExecutable(pc::Machine& m, MorinstData& d, std::string& why);
// Finds the six identification strings and sets the block positions; false with the line to
// show ("ID string (...) not found") at the first one missing.
bool findBlocks(pc::Machine& m, MorinstData& d, std::string& why);

// After a save that the file's change refused: opens the file as it now is and finds its
// blocks, keeping the working copies, so that a second save writes them there. False with the
// line to show when that fails (d.file is then null).
bool reopenExecutable(pc::Machine& m, MorinstData& d, std::string& why);

}  // namespace installer
