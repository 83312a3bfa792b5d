// Recovery files: the editor's unsaved text written when the PC goes off with nobody to ask.
// NAME.SAV beside the file (NONAME.SAV for an unnamed text), never over an existing file
// nor through a link, one that leads nowhere included (then NAME.SA1 ... NAME.SA9,
// NAME.S10 ... NAME.S99), owner-only on the host, with the text's
// own line ends. A directory that cannot take it: the user's home directory (HOME in the
// program's environment). A write that fails leaves no file behind.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace shell {

class Shell;

constexpr int kRecoveryNames = 100;  // SAV, SA1-SA9, S10-S99

// The extension of the n-th recovery name (0: "SAV", 1: "SA1", 10: "S10"); n < kRecoveryNames.
std::string recoveryExtension(int n);
// An extension one of the recovery names takes (any case).
bool isRecoveryExtension(std::string_view ext);

// Where the recovery files of a text go: the directory part of its name as typed ("" for the
// current directory) and the base they are named after, an 8-character DOS base.
struct RecoveryStem {
    std::string directory;  // with its closing '\' (or ':'), or empty
    std::string base;
};
// `listedName` is the 8.3 name DOS lists the file under when it exists ("" otherwise): a name
// DOS cannot create ("MY NOTES.TXT") gives its alias's base, any other is cut to 8 characters.
RecoveryStem recoveryStem(std::string_view textName, std::string_view listedName);
// The text's name has characters DOS cannot create: the stem needs the listed name.
bool needsListedName(std::string_view textName);

struct RecoveryResult {
    enum class Status : uint8_t { Written, WrittenInHome, NotWritten };
    Status status = Status::NotWritten;
    std::string file;            // the DOS name written
    uint16_t error = 0;          // why the file's own directory (or, NotWritten, home too) refused
    bool homeReachable = false;  // HOME names a DOS directory
};
// Writes the shell's text to its recovery file. Every DOS call is a plain file call: nothing
// is drawn and nothing waits for a key (a disk's critical error is answered Fail, DOS 3+).
RecoveryResult writeRecoveryFile(pc::Machine& m, Shell& sh);

// The line the PC writes on the terminal after it goes off, for a text named `textName`, saying
// which copy's text it is ("MORVA (run once): ...", "MORVA (resident): ..."): a session can
// have both, each with its own NONAME.
std::string recoveryReport(const RecoveryResult& r, std::string_view textName, bool runOnce);

// The recovery files in the current directory, as DOS lists them (sorted).
std::vector<std::string> recoveryFilesHere(pc::Machine& m, Shell& sh);
// The console line about them; empty when there are none.
std::string recoveryFilesLine(const std::vector<std::string>& files);

}  // namespace shell
