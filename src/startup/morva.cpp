#include "startup/morva.h"

#include <memory>
#include <sstream>

#include "config/blocks.h"
#include "config/records.h"
#include "pc/dos/instance.h"
#include "resident/kernel.h"
#include "resident/residency.h"
#include "resident/resident_part.h"
#include "startup/command_line.h"
#include "startup/messages.h"
#include "startup/morva_data.h"
#include "startup/power_off_hook.h"
#include "startup/resident_road.h"
#include "startup/windows.h"
#include "toolkit/colors.h"
#include "toolkit/console.h"
#include "toolkit/mouse.h"
#include "toolkit/settings.h"
#include "toolkit/toolkit_data.h"

namespace startup {

namespace {

std::vector<std::string> splitTail(const std::string& tail) {
    std::vector<std::string> args;
    std::istringstream in(tail);
    for (std::string a; in >> a;) args.push_back(a);
    return args;
}

// The configuration record goes first: it decides colours, mouse and swapping.
void applyConfiguration(pc::Machine& m, MorvaData& d) {
    const config::ConfigRecord& c = toolkit::configRecord(m);
    d.useEms = c.UseEms != 0;
    d.swapPath = c.SwapPath.view();
    toolkit::setColorChoice(m, c.ColorChoice);
    // A mouse is used when a driver answers its reset and the configuration allows it.
    d.mouseInUse = c.UseMouse && toolkit::initMouse(m);
    toolkit::enableMouse(m, d.mouseInUse);
}

int usage(pc::Machine& m) {
    say(m, usageText());
    return 0;
}

int runOnce(pc::Machine& m, MorvaData& d) {
    // Said before the screen is cleared: on a live PC the line then stays on the terminal as
    // plain text (the editor's screen goes when it ends).
    announceRecoveryFiles(m, d);
    toolkit::clearScreen(m);
    sayLine(m, std::string(kResidentName) + " Loading");
    sayLine(m, kNotice);
    runEditorOnce(m, d);
    releaseWindows(m, d);
    return 0;
}

// The file named on the command line is the one the first pop-up loads. A name longer than
// the editor keeps is refused rather than cut to the name of some other file.
bool startWith(pc::Machine& m, MorvaData& d, const std::string& name) {
    if (name.size() > d.shell->startupName.capacity()) {
        sayLine(m, name + " is too long a file name");
        return false;
    }
    d.shell->startupName = name;
    return true;
}

// Start-up after the kernel started: windows, command line and the roads. Returns the exit
// code of every road that ends here.
int roads(pc::Machine& m, MorvaData& d, pc::dos::ProgramContext& ctx) {
    d.installFlag = 1;
    if (!createWindows(m, d, ctx)) return 1;
    CommandLine cl = parseCommandLine(splitTail(ctx.commandTail), d.useEms, std::string(d.swapPath.view()));
    d.useEms = cl.useEms;
    d.swapPath = cl.swapPath;
    if (cl.normalAttribute) d.swapAttribute = 0;
    if (!cl.fileName.empty() && !startWith(m, d, cl.fileName)) return 1;
    switch (cl.road) {
    case CommandLine::Road::Usage: return usage(m);
    case CommandLine::Road::Invalid: sayLine(m, cl.invalidArgument + " is an invalid option"); return usage(m);
    case CommandLine::Road::Unload: return unloadRoad(m, ctx);
    case CommandLine::Road::RunOnce: d.installFlag = 0; return runOnce(m, d);
    case CommandLine::Road::Resident: break;
    }
    int rc = residentRoad(m, d, ctx);
    releaseWindows(m, d);
    return rc;
}

// Every end that does not stay resident: the mouse driver calls no handler of the program's
// any more, and the kernel's handlers go.
void endWithoutStaying(pc::Machine& m, pc::Segment psp) {
    toolkit::removeMouseHandler(m);
    resident::exitProcedure(m, psp);
}

}  // namespace

int MorvaProgram::main(pc::Machine& m, pc::dos::ProgramContext& ctx) {
    // The resident part comes first, right after the PSP; the data segment and the heap
    // behind it form the swapped region.
    pc::dos::InstanceLayout layout;
    layout.reserveParagraphs = resident::kResidentParagraphs;
    MorvaData* d = pc::dos::Instance::create<MorvaData>(m, ctx.psp, layout);
    if (!d) return 1;
    resident::KernelData& kd = resident::kernelData(m, ctx.psp);
    resident::initKernelData(kd);
    toolkit::initToolkit(m, pc::dos::Instance::heap(m));
    toolkit::setBlocks(m, blocks_);
    applyConfiguration(m, *d);
    kd.swapMessageSwitch = toolkit::configRecord(m).ShowSwapMessage ? 1 : 0;
    // The kernel's handlers are in from here on, in every mode; the exit procedure takes them
    // out again whenever the program ends without staying resident.
    int rc = 1;
    try {
        if (resident::startKernel(m, ctx.psp)) {
            rc = roads(m, *d, ctx);
        } else {
            sayLine(m, "Unable to install TSR manager");
        }
    } catch (const pc::dos::TerminateResident&) { throw; } catch (const pc::dos::ProgramHalt&) {
        endWithoutStaying(m, ctx.psp);
        throw;
    }
    endWithoutStaying(m, ctx.psp);
    return rc;
}

void registerMorva(pc::Machine& m) {
    auto* reg = m.find<pc::dos::ProgramRegistry>();
    if (!reg) reg = &m.addComponent<pc::dos::ProgramRegistry>();
    reg->addProgram(kProgramName, [](const pc::dos::ProgramImage& image) -> std::unique_ptr<pc::dos::Program> {
        config::BlockImage blocks;
        for (const std::vector<uint8_t>& data : image.data)
            if (config::findBlocks(data, blocks)) return std::make_unique<MorvaProgram>(blocks);
        return nullptr;
    });
}

}  // namespace startup
