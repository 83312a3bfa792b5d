// MORINST as a DOS program: registered under MORINST.EXE and run by EXEC. It finds
// MORVA.EXE, reads the six blocks into its working copies, lets the user edit them and
// writes them back in place.
#pragma once
#include "pc/dos/program.h"

namespace installer {

constexpr char kProgramFile[] = "MORINST.EXE";
constexpr char kTargetFile[] = "MORVA.EXE";

class MorinstProgram : public pc::dos::Program {
public:
    int main(pc::Machine& m, pc::dos::ProgramContext& ctx) override;
};

// Registers MORINST.EXE in the machine's program registry.
void registerMorinst(pc::Machine& m);

}  // namespace installer
