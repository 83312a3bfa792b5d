// The editor's status line on the bottom screen row.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/text_encoding.h"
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
// What a load found out about the encoding of the file `name`, as the status line tells it
// once in place of its fields (empty when there is nothing to tell), cut to 79 characters.
std::string encodingNotice(editor::Evidence evidence, std::string_view name);
// Takes a new file name from the editor when it changed, then writes the line in the
// status-line colour; right after a load, until the next command, the encoding notice.
void drawStatusLine(pc::Machine& m, Shell& sh);

}  // namespace shell
