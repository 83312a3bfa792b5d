// MORVA's command line from arbitrary bytes: arguments separated by NUL bytes. Whatever the
// arguments, a swap path is upper case and holds 1 to 64 characters, and an invalid road names
// the option that made it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "startup/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += char(data[i]);
    }
    using Road = startup::CommandLine::Road;
    const startup::CommandLine c = startup::parseCommandLine(args, true, "C:\\");
    if (c.swapPathGiven) {
        if (c.swapPath.size() > 64 || c.swapPath.empty()) std::abort();
        for (char ch : c.swapPath)
            if (ch >= 'a' && ch <= 'z') std::abort();
    }
    if (c.road == Road::Invalid && c.invalidArgument.size() < 2) std::abort();
    return 0;
}
