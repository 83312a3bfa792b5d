#include "startup/messages.h"

#include "toolkit/colors.h"
#include "toolkit/console.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace startup {

void say(pc::Machine& m, std::string_view text) { toolkit::consoleWrite(m, text); }

void sayLine(pc::Machine& m, std::string_view text) {
    toolkit::consoleWrite(m, text);
    toolkit::consoleWrite(m, "\r\n");
}

void fatalOnBottomRow(pc::Machine& m, std::string_view text) {
    toolkit::refreshScreen(m);
    uint8_t attr = toolkit::attrOf(m, toolkit::AttrPair{0x30, 0x70});
    if (!toolkit::toolkitData(m).screenTaken) {
        // Nothing full-screen is shown yet: the user reads console lines, so say it there.
        sayLine(m, text);
    }
    toolkit::writeString(m, pc::Row(toolkit::screenHeight(m)), pc::Col(1), text, attr);
}

}  // namespace startup
