#include "toolkit/settings.h"

#include "toolkit/toolkit_data.h"

namespace toolkit {

void setBlocks(pc::Machine& m, const config::BlockImage& blocks) { toolkitData(m).blocks = blocks; }

const config::BlockImage& blocks(pc::Machine& m) { return toolkitData(m).blocks; }

const config::ConfigRecord& configRecord(pc::Machine& m) { return blocks(m).config; }

const config::ColorRecord& colorRecord(pc::Machine& m) { return blocks(m).colors; }

config::BlockInfo block(pc::Machine& m, config::BlockId id) { return config::blockIn(blocks(m), id); }

}  // namespace toolkit
