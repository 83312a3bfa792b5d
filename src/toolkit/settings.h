// The current program's settings: the configuration blocks its instance read from its own
// file when it was loaded, kept in its data segment (ToolkitData), so two copies of a
// program patched differently each run with their own.
#pragma once
#include "config/blocks.h"
#include "config/records.h"
#include "pc/machine.h"

namespace toolkit {

// Puts `blocks` (read from the program's file) in the current instance's data segment.
void setBlocks(pc::Machine& m, const config::BlockImage& blocks);

const config::BlockImage& blocks(pc::Machine& m);
const config::ConfigRecord& configRecord(pc::Machine& m);
const config::ColorRecord& colorRecord(pc::Machine& m);
// A block of the current instance: its identification string and data in the data segment.
config::BlockInfo block(pc::Machine& m, config::BlockId id);

}  // namespace toolkit
