#include "startup/morva.h"

#include <memory>
#include <sstream>

#include "config/blocks.h"
#include "config/records.h"
#include "pc/dos/instance.h"
#include "resident/install_record.h"
#include "resident/resident_part.h"
#include "startup/command_line.h"
#include "startup/messages.h"
#include "startup/morva_data.h"
#include "startup/windows.h"
#include "toolkit/colors.h"
#include "toolkit/console.h"
#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace startup {

namespace {

constexpr char kNotice[] = "Free software by the MORVA developers. Press F1 in the editor for help.";

std::vector<std::string> splitTail(const std::string& tail) {
    std::vector<std::string> args;
    std::istringstream in(tail);
    for (std::string a; in >> a;) args.push_back(a);
    return args;
}

// The configuration record goes first: it decides colours, mouse and swapping.
void applyConfiguration(pc::Machine& m, MorvaData& d) {
    const config::ConfigRecord& c = config::configRecord();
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

int unload(pc::Machine& m) {
    pc::Far record = resident::findInstalledCopy(m, kResidentName);
    if (record.isNull()) {
        sayLine(m, "MORVA not installed.");
        return 0;
    }
    // A resident copy answers, but this build has no resident kernel to ask it to leave.
    sayLine(m, "Unable to unload MORVA");
    return 0;
}

int runOnce(pc::Machine& m, MorvaData& d) {
    toolkit::clearScreen(m);
    sayLine(m, std::string(kResidentName) + " Loading");
    sayLine(m, kNotice);
    runEditorOnce(m, d);
    releaseWindows(m, d);
    return 0;
}

int goResident(pc::Machine& m, MorvaData& d) {
    if (!resident::findInstalledCopy(m, kResidentName).isNull()) {
        sayLine(m, "MORVA Already Installed");
        releaseWindows(m, d);
        return 0;
    }
    // Without a resident kernel in this build no swap medium can take the image.
    sayLine(m, "Error Going Resident");
    releaseWindows(m, d);
    return 0;
}

}  // namespace

int MorvaProgram::main(pc::Machine& m, pc::dos::ProgramContext& ctx) {
    // The resident part comes first, right after the PSP; the data segment and the heap
    // behind it form the swapped region.
    pc::dos::InstanceLayout layout;
    layout.reserveParagraphs = resident::kResidentParagraphs;
    MorvaData* d = pc::dos::Instance::create<MorvaData>(m, ctx.psp, layout);
    if (!d) return 1;
    resident::initKernelData(resident::kernelData(m, ctx.psp));
    toolkit::initToolkit(m, pc::dos::Instance::heap(m));
    applyConfiguration(m, *d);
    d->installFlag = 1;
    if (!createWindows(m, *d, ctx)) return 1;

    CommandLine cl = parseCommandLine(splitTail(ctx.commandTail), d->useEms, std::string(d->swapPath.view()));
    d->useEms = cl.useEms;
    d->swapPath = cl.swapPath;
    if (cl.normalAttribute) d->swapAttribute = 0;
    switch (cl.road) {
        case CommandLine::Road::Usage: return usage(m);
        case CommandLine::Road::Invalid:
            sayLine(m, cl.invalidArgument + " is an invalid option");
            return usage(m);
        case CommandLine::Road::Unload: return unload(m);
        case CommandLine::Road::RunOnce:
            d->installFlag = 0;
            return runOnce(m, *d);
        case CommandLine::Road::Resident: break;
    }
    return goResident(m, *d);
}

void registerMorva(pc::Machine& m) {
    auto* reg = m.find<pc::dos::ProgramRegistry>();
    if (!reg) reg = &m.addComponent<pc::dos::ProgramRegistry>();
    reg->add(kProgramFile, [] { return std::make_unique<MorvaProgram>(); });
}

}  // namespace startup
