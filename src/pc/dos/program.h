// DOS programs as C++ classes: registered under their program file name and run by EXEC.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pc/machine.h"

namespace pc::dos {

// What EXEC hands a program's main: its PSP, command tail and the program's file name.
struct ProgramContext {
    Segment psp;
    std::string commandTail;  // as in the PSP at 80h, without the length byte or the CR
    std::string programPath;  // DOS path it was started under, e.g. C:\BUILD\BIN\MORVA.EXE
};

class Program {
public:
    virtual ~Program() = default;
    // Returns the exit code. Program state belongs in the instance's data segment, not here.
    virtual int main(Machine& m, ProgramContext& ctx) = 0;
    // Memory the program needs beyond its PSP, as an EXE header's minimum and maximum
    // allocation: EXEC fails with error 8 below the minimum and gives at most the maximum
    // (the default asks for all free memory).
    virtual uint32_t minimumBytes() const { return 0; }
    virtual uint32_t maximumBytes() const { return 0xFFFFF; }
};

// Unwinds a program's main to the loader: terminate and stay resident keeping `paragraphs`.
struct TerminateResident {
    uint16_t paragraphs;
    uint8_t code;
};
// How a program ended, as function 4Dh reports it in AH.
enum class Termination : uint8_t { Normal = 0, CtrlC = 1, CriticalError = 2, Resident = 3 };

// Unwinds a program's main to the loader: the program ended (INT 20h, 4Ch, Ctrl-C abort).
// `program` names the program that ends (0: the innermost); the programs it started end on
// the way, each released by its loader as on any exit.
struct ProgramHalt {
    uint8_t code;
    Termination how = Termination::Normal;
    Segment program{};
};

// Registered programs by upper-case program file name ("MORVA.EXE"), a machine component.
class ProgramRegistry {
public:
    using Factory = std::function<std::unique_ptr<Program>()>;
    void add(const std::string& fileName, Factory f) { factories_[fileName] = std::move(f); }
    const Factory* find(const std::string& fileName) const {
        auto it = factories_.find(fileName);
        return it == factories_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace pc::dos
