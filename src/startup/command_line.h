// MORVA's command line: options, the usage text and the invalid-option message.
#pragma once
#include <string>
#include <vector>

namespace startup {

struct CommandLine {
    enum class Road { Resident, RunOnce, Unload, Usage, Invalid };
    Road road = Road::Resident;
    bool useEms = true;            // cleared by /E
    bool normalAttribute = false;  // /A: swap files with the normal attribute
    bool swapPathGiven = false;
    std::string swapPath;         // /P: upper case, ends in '\', at most 64 characters
    std::string invalidArgument;  // the argument that made the road Invalid
    std::string fileName;         // the first word that is not an option: the text to open
};

// Examines the arguments left to right. /U, /?, -h, --help and an invalid option end the
// examination. A word without a leading '/' or '-', or one that starts with '/' and holds a
// further '/' (a path such as /home/me/notes.txt, which DOS reads as \HOME\ME\NOTES.TXT),
// names the file to open; later words are ignored. `useEms` and `swapPath` start from the
// configuration.
CommandLine parseCommandLine(const std::vector<std::string>& args, bool useEms, const std::string& swapPath);

// The usage text exactly as it is written to the console.
const std::string& usageText();

}  // namespace startup
