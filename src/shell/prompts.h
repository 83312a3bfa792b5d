// The questions the editor asks on the bottom screen row, its error display and the
// indicator of a pending two-key command.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/edwin_core.h"
#include "pc/machine.h"
#include "toolkit/command_processor.h"
#include "toolkit/counted_string.h"

namespace shell {

class Shell;

// Flags of the line prompt, as the engine passes them.
namespace pflag {
constexpr uint8_t Upper = 0x01;  // upper case, blanks around dropped (file names, search options)
constexpr uint8_t Fresh = 0x02;  // the first key typed replaces the starting text
}  // namespace pflag

// " " + prompt at column 1 of the bottom row, then a field holding `text` (at most maxLen
// characters). True unless cancelled; the bottom row is cleared afterwards.
bool linePrompt(pc::Machine& m, Shell& sh, std::string_view prompt, char* chars, uint8_t& len, int maxLen,
                uint8_t flags, uint16_t help = 0);
template <size_t N>
bool linePrompt(pc::Machine& m, Shell& sh, std::string_view prompt, toolkit::CountedString<N>& text, int maxLen,
                uint8_t flags, uint16_t help = 0) {
    return linePrompt(m, sh, prompt, text.chars, text.len, maxLen < int(N) ? maxLen : int(N), flags, help);
}

// Answers of the yes/no prompt: the editor's, which the prompt answers through its hook.
namespace answer {
constexpr uint8_t No = editor::EdwinCore::No, Yes = editor::EdwinCore::Yes, Quit = editor::EdwinCore::QuitAnswer,
                  All = editor::EdwinCore::All;
}
// One character after the prompt: Y/N, or Y/N/A/Q with " (Y/N/A/Q)" appended. Esc and Q
// give Quit.
uint8_t yesNoPrompt(pc::Machine& m, Shell& sh, std::string_view prompt, bool defaultYes, bool allowAll,
                    uint16_t help = 0);
// The line prompt with the value in decimal (at most 10 characters); a text that is not a
// number in [lowest, highest] shows "Invalid number" and asks again. Empty or cancelled:
// false.
bool numberPrompt(pc::Machine& m, Shell& sh, std::string_view prompt, int32_t& value, int32_t lowest, int32_t highest,
                  uint16_t help = 0);
// Reads a file name (at most 79 characters: a longer one shows "File name too long" and is
// not accepted, never cut). With mustNotExist an existing file needs "File exists. Overwrite
// it?"; with mustExist a missing one shows "File not found". Accepted names asked without
// mustNotExist go on the recent-files list.
bool fileNamePrompt(pc::Machine& m, Shell& sh, std::string_view prompt, bool mustNotExist, bool mustExist,
                    toolkit::CountedString<79>& name, uint16_t help = 0);
// DOS finds the name and it is neither a directory nor a volume label.
bool fileExists(pc::Machine& m, Shell& sh, std::string_view name);

// The editor window's error procedure: " " + message + ". Press any key..." on the bottom
// row, then a key. Codes that are multiples of 10000 are recorded but not shown.
void showError(pc::Machine& m, toolkit::CommandWindow* owner, uint16_t code, std::string_view message);
// The prefix display of the editor's command processor: "^K" (or "+ ") at the bottom left
// while the second key is awaited.
void showPrefix(pc::Machine& m, toolkit::CommandWindow* owner, uint16_t firstKey, bool pending);

}  // namespace shell
