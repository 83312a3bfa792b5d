// MORINST as a DOS program: run by EXEC for any file that identifies itself as MORINST, with
// its own settings blocks read from that file. It finds MORVA.EXE, reads the six blocks into
// its working copies, lets the user edit them and writes them back in place.
#pragma once
#include "config/blocks.h"
#include "pc/dos/program.h"

namespace installer {

// The name MORINST's identification block gives (pc::dos::programIdBlock).
constexpr char kProgramName[] = "MORINST";
constexpr char kTargetFile[] = "MORVA.EXE";

class MorinstProgram : public pc::dos::Program {
public:
    explicit MorinstProgram(const config::BlockImage& blocks) : blocks_(blocks) {}
    int main(pc::Machine& m, pc::dos::ProgramContext& ctx) override;
    const config::BlockImage& blocks() const { return blocks_; }

private:
    config::BlockImage blocks_;  // its own, as read from its file at load time
};

// Registers MORINST in the machine's program registry: a file identified as MORINST runs
// when it holds its settings blocks whole.
void registerMorinst(pc::Machine& m);

}  // namespace installer
