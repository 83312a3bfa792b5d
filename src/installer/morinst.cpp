/*
 * Runs MORINST from start to exit code: a console phase locates the executable and reads its six
 * blocks into the working copies, then the full-screen shell takes over. A failure in the console
 * phase is written as a plain line and ends the program with code 1. The same MorinstData passes
 * through both phases, carrying the open file and block positions the shell later saves with.
 */
#include "installer/morinst.h"

#include <memory>
#include <string>

#include "dosapi/dos_calls.h"
#include "installer/executable.h"
#include "installer/locate.h"
#include "installer/main_shell.h"
#include "installer/morinst_data.h"
#include "installer/patch_file.h"
#include "pc/dos/instance.h"
#include "toolkit/console.h"
#include "toolkit/settings.h"

namespace installer {

namespace {

// The console phase: find the executable, open it, find and read the six blocks. Returns
// false after writing the failure on the console.
bool readExecutable(pc::Machine& m, MorinstData& d) {
    toolkit::consoleWriteLine(m, "Locating " + std::string(d.exeName.view()) + "...");
    std::optional<std::string> full = locateExecutable(m, d.exeName.view());
    if (!full) {
        toolkit::consoleWriteLine(m, std::string(d.exeName.view()) + " not found");
        return false;
    }
    // From here on the full name replaces the bare one, so the title, error lines and any later
    // reopening refer to the file that was found.
    d.exeName = *full;
    std::string why;
    if (!openExecutable(m, d, why)) {
        toolkit::consoleWriteLine(m, why);
        return false;
    }
    toolkit::consoleWriteLine(m, "Finding identification strings...");
    if (!findBlocks(m, d, why)) {
        toolkit::consoleWriteLine(m, why);
        return false;
    }
    // The size of each working copy decides how much is read, and the values replace the defaults
    // loaded by initWorkingCopies.
    for (int i = 0; i < kInstallBlocks; ++i) {
        std::span<uint8_t> copy = workingCopy(d, config::kInstallOrder[i]);
        d.file->readAt(m, d.position[i], dosapi::farOf(m, copy.data()), uint16_t(copy.size()));
        if (d.file->lastError()) {
            toolkit::consoleWriteLine(m, "Error reading from " + std::string(d.exeName.view()));
            return false;
        }
    }
    return true;
}

}  // namespace

int MorinstProgram::main(pc::Machine& m, pc::dos::ProgramContext& ctx) {
    MorinstData* d = pc::dos::Instance::create<MorinstData>(m, ctx.psp);
    if (!d) return 1;
    // The order is fixed: setBlocks gives the toolkit MORINST's own blocks, and initWorkingCopies
    // then fetches its defaults from there.
    toolkit::initToolkit(m, pc::dos::Instance::heap(m));
    toolkit::setBlocks(m, blocks_);
    initWorkingCopies(m, *d);
    d->exeName = kTargetFile;
    // DOS closes the file when the program ends; without a save its date stays as it was.
    if (!readExecutable(m, *d)) return 1;
    return runMainShell(m, *d);
}

void registerMorinst(pc::Machine& m) {
    auto* reg = m.find<pc::dos::ProgramRegistry>();
    if (!reg) reg = &m.addComponent<pc::dos::ProgramRegistry>();
    // The first piece of the image's data that holds all the blocks is used; if none does, the
    // null result means there is no program to run.
    reg->addProgram(kProgramName, [](const pc::dos::ProgramImage& image) -> std::unique_ptr<pc::dos::Program> {
        config::BlockImage blocks;
        for (const std::vector<uint8_t>& data : image.data)
            if (config::findBlocks(data, blocks)) return std::make_unique<MorinstProgram>(blocks);
        return nullptr;
    });
}

}  // namespace installer
