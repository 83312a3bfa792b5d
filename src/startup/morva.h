// MORVA as a DOS program: run by EXEC for any file that identifies itself as MORVA, with the
// settings blocks read from that file.
#pragma once
#include "config/blocks.h"
#include "pc/dos/program.h"

namespace startup {

// The name MORVA's identification block gives (pc::dos::programIdBlock).
constexpr char kProgramName[] = "MORVA";
constexpr char kResidentName[] = "MORVA 2.0";
// The maker's notice under the banner and the "Loading" line.
constexpr char kNotice[] = "Free software by the MORVA developers. Press F1 in the editor for help.";

class MorvaProgram : public pc::dos::Program {
public:
    explicit MorvaProgram(const config::BlockImage& blocks) : blocks_(blocks) {}
    // The settings go into the instance's data segment before anything reads them.
    int main(pc::Machine& m, pc::dos::ProgramContext& ctx) override;
    const config::BlockImage& blocks() const { return blocks_; }

private:
    config::BlockImage blocks_;  // as read from the program's file at load time
};

// Registers MORVA in the machine's program registry: a file identified as MORVA runs when
// it holds its settings blocks whole.
void registerMorva(pc::Machine& m);

}  // namespace startup
