/*
 * Registers factories that build the shell and the key viewer in the DOS program registry.
 */
#include "pc/host/programs.h"

#include "pc/dos/program.h"
#include "pc/host/foreground.h"
#include "pc/host/key_viewer.h"

namespace pc::host {

void registerHostPrograms(Machine& m, const Settings& s) {
    auto& reg = m.component<dos::ProgramRegistry>();
    // The factories capture copies, so they do not refer back to the settings.
    std::string shell = s.shell;
    reg.add(kShellProgramFile, [shell] { return std::make_unique<ShellProgram>(shell); });
    uint8_t escape = s.escapeKey;
    reg.add(kKeyViewerFile, [escape] { return std::make_unique<KeyViewer>(escape); });
}

}  // namespace pc::host
