// MORVA as a DOS program: registered under MORVA.EXE and run by EXEC.
#pragma once
#include "pc/dos/program.h"

namespace startup {

constexpr char kProgramFile[] = "MORVA.EXE";
constexpr char kResidentName[] = "MORVA 2.0";

class MorvaProgram : public pc::dos::Program {
public:
    int main(pc::Machine& m, pc::dos::ProgramContext& ctx) override;
};

// Registers MORVA.EXE in the machine's program registry.
void registerMorva(pc::Machine& m);

}  // namespace startup
