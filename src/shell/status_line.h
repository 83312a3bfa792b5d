// The editor's status line on the bottom screen row.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace shell {

class Shell;

// What the status line shows.
struct StatusFields {
    std::string_view name;  // the shown name, up to 12 characters
    int32_t line = 1;
    int32_t column = 1;
    int32_t freeKb = 0;  // (free heap - 2048) / 1024
    bool insert = true;
    bool smartTabs = false;
    bool autoIndent = false;
    bool wordWrap = false;
    bool modified = false;
};

// The 79 characters of the status line: the template with every field filled in.
std::string statusLineText(const StatusFields& f);
// Takes a new file name from the editor when it changed, then writes the line in the
// status-line colour.
void drawStatusLine(pc::Machine& m, Shell& sh);

}  // namespace shell
