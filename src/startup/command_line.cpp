#include "startup/command_line.h"

#include <cctype>

namespace startup {

namespace {
constexpr size_t kSwapPathMax = 64;

std::string swapPathFrom(const std::string& arg) {
    std::string p;
    for (size_t i = 2; i < arg.size(); ++i) p.push_back(char(std::toupper(uint8_t(arg[i]))));
    if (p.size() > kSwapPathMax) p.resize(kSwapPathMax);
    if (p.empty() || p.back() != '\\') p.push_back('\\');
    if (p.size() > kSwapPathMax) p.resize(kSwapPathMax);
    return p;
}

bool isOption(const std::string& arg) {
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
    return arg[0] == '-' || arg.find('/', 1) == std::string::npos;
}

bool asksForUsage(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "-H"; }
}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, bool useEms, const std::string& swapPath) {
    CommandLine cl;
    cl.useEms = useEms;
    cl.swapPath = swapPath;
    for (const std::string& arg : args) {
        if (asksForUsage(arg)) {
            cl.road = CommandLine::Road::Usage;
            return cl;
        }
        if (!isOption(arg)) {
            if (cl.fileName.empty() && arg != "/" && arg != "-") cl.fileName = arg;
            continue;
        }
        switch (std::toupper(uint8_t(arg[1]))) {
        case 'N': cl.road = CommandLine::Road::RunOnce; break;
        case 'E': cl.useEms = false; break;
        case 'A': cl.normalAttribute = true; break;
        case 'P':
            cl.swapPath = swapPathFrom(arg);
            cl.swapPathGiven = true;
            break;
        case 'U': cl.road = CommandLine::Road::Unload; return cl;
        case '?': cl.road = CommandLine::Road::Usage; return cl;
        default:
            cl.road = CommandLine::Road::Invalid;
            cl.invalidArgument = arg;
            return cl;
        }
    }
    return cl;
}

const std::string& usageText() {
    static const std::string text =
        "\r\nUsage: MORVA [Options]\r\n\r\n"
        "Options are:\r\n"
        "  /N          Don't install as a TSR\r\n"
        "  /U          Unload MORVA from memory\r\n"
        "  /E          Don't use EMS\r\n"
        "  /A          use normal file attribute for swap file (instead of hidden)\r\n"
        "  /Ppathname  specify Pathname (no spaces) to use for swapping\r\n"
        "  /?          display this help screen\r\n";
    return text;
}

}  // namespace startup
