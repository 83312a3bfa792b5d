// MORVA as a DOS program: registered under MORVA.EXE and run by EXEC.
#pragma once
#include "pc/dos/program.h"

namespace startup {

constexpr char kProgramFile[] = "MORVA.EXE";
constexpr char kResidentName[] = "MORVA 2.0";
// The maker's notice under the banner and the "Loading" line.
constexpr char kNotice[] = "Free software by the MORVA developers. Press F1 in the editor for help.";

class MorvaProgram : public pc::dos::Program {
public:
    int main(pc::Machine& m, pc::dos::ProgramContext& ctx) override;
};

// Registers MORVA.EXE in the machine's program registry.
void registerMorva(pc::Machine& m);

}  // namespace startup
