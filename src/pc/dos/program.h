// DOS programs as C++ classes, run by EXEC: a program of this system is registered under the
// name its file's identification block gives, a built-in one (no file) under a file name.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "pc/dos/program_file.h"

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

// The programs EXEC can run, a machine component.
class ProgramRegistry {
public:
    // Builds the program from what its file holds; nullptr when the file is not a whole copy
    // of it (EXEC then fails with error 11).
    using Loader = std::function<std::unique_ptr<Program>(const ProgramImage&)>;
    using Factory = std::function<std::unique_ptr<Program>()>;

    // A program of this system: run for any file whose identification block names `name`,
    // whatever the file is called.
    void addProgram(const std::string& name, Loader l) { loaders_[name] = std::move(l); }
    const Loader* findProgram(const std::string& name) const {
        auto it = loaders_.find(name);
        return it == loaders_.end() ? nullptr : &it->second;
    }

    // A program built into the PC itself (the host's command interpreter, the key viewer, a
    // test's program): it has no file, so it runs for a path that names no existing file
    // and ends in `fileName` (upper case, "VPCKEYS.COM"). An existing file is always judged
    // by its content.
    void addBuiltIn(const std::string& fileName, Factory f) { builtIns_[fileName] = std::move(f); }
    const Factory* findBuiltIn(const std::string& fileName) const {
        auto it = builtIns_.find(fileName);
        return it == builtIns_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Loader> loaders_;
    std::map<std::string, Factory> builtIns_;
};

}  // namespace pc::dos
