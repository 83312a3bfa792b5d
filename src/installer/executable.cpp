/*
 * Opens the target under its full name and looks in it for each block's identification string,
 * leaving the open file and the block offsets in MorinstData for later reads and writes.
 * findBlocks works on the file openExecutable left in d.file, so reopenExecutable runs them in
 * that order.
 */
#include "installer/executable.h"

#include "installer/patch_file.h"

namespace installer {

bool openExecutable(pc::Machine& m, MorinstData& d, std::string& why) {
    uint16_t error = 0;
    d.file = PatchFile::open(m, d.exeName.view(), CloseMode::Today, &error);
    if (d.file) return true;
    why = "Unable to open " + std::string(d.exeName.view());
    return false;
}

bool findBlocks(pc::Machine& m, MorinstData& d, std::string& why) {
    for (int i = 0; i < kInstallBlocks; ++i) {
        const config::BlockInfo& b = config::block(config::kInstallOrder[i]);
        if (!d.file->find(m, b.ident)) {
            why = "ID string (" + std::string(b.identText()) + ") not found";
            return false;
        }
        // The search stops at the start of the string, so its length is added to reach the block's
        // data.
        d.position[i] = d.file->position() + uint32_t(b.ident.size());
    }
    return true;
}

bool reopenExecutable(pc::Machine& m, MorinstData& d, std::string& why) {
    if (!openExecutable(m, d, why)) return false;
    if (findBlocks(m, d, why)) return true;
    // A null d.file tells the next save to try the reopening again before it writes.
    d.file->discard(m);
    d.file = nullptr;
    return false;
}

}  // namespace installer
