/*
 * Finds and installs the one Shell through a pointer slot in the machine's data segment, right
 * behind the toolkit's data. createShell fills that slot only after the entry-key processor
 * exists, so a failed creation leaves the slot as it was and returns nullptr.
 */
#include "shell/shell.h"

#include <cstring>
#include <stdexcept>

#include "config/blocks.h"
#include "toolkit/paged_help.h"
#include "toolkit/settings.h"

namespace shell {

namespace {
Shell** slot(pc::Machine& m) {
    return reinterpret_cast<Shell**>(m.mem().ptr(pc::Far(uint16_t(kShellSlotOffset), m.dataSegment().value)));
}
}  // namespace

Shell* currentShell(pc::Machine& m) {
    Shell* sh = nullptr;
    // The bytes are copied because the slot's place in machine memory need not be aligned for a
    // host pointer. A zeroed slot reads as nullptr.
    std::memcpy(&sh, slot(m), sizeof sh);  // NOLINT(bugprone-sizeof-expression): the slot holds the pointer itself
    return sh;
}

Shell& theShell(pc::Machine& m) {
    Shell* sh = currentShell(m);
    if (!sh) throw std::logic_error("the editor shell is not installed in this data segment");
    return *sh;
}

void setCurrentShell(pc::Machine& m, Shell* sh) {
    std::memcpy(slot(m), &sh, sizeof sh);  // NOLINT(bugprone-sizeof-expression): the slot holds the pointer itself
}

Shell* createShell(pc::Machine& m) {
    Shell* sh = toolkit::make<Shell>(m);
    if (!sh) return nullptr;
    const config::BlockInfo& entry = toolkit::block(m, config::BlockId::EntryKeys);
    sh->entryKeys = toolkit::CommandProcessor::create(m, entry.data, entry.area, 0);
    if (!sh->entryKeys) {
        delete sh;
        return nullptr;
    }
    sh->entryKeys->setHelpProc(&toolkit::helpRoutine);
    sh->dirMask = config::defaultFileSpec(toolkit::configRecord(m)).view();
    setCurrentShell(m, sh);
    return sh;
}

}  // namespace shell
