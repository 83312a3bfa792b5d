/*
 * Built-ins are registered as factories that make a new program object per call, while host
 * executables are reached by joining their directory's DOS form to their upper-cased name.
 */
#include "pc/host/programs.h"

#include <unistd.h>

#include <cctype>
#include <climits>

#include "pc/dos/environment.h"
#include "pc/dos/program.h"
#include "pc/host/foreground.h"
#include "pc/host/key_viewer.h"

namespace pc::host {

namespace {

std::string upper(std::string s) {
    // The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined.
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

std::string hostDirOf(const std::string& path) {
    size_t cut = path.rfind('/');
    return cut == std::string::npos || cut == 0 ? "/" : path.substr(0, cut);
}

}  // namespace

void registerHostPrograms(Machine& m, const Settings& s) {
    auto& reg = m.component<dos::ProgramRegistry>();
    std::string shell = s.shell;
    // Captures a copy, so the factory doesn't depend on `s` staying alive.
    reg.addBuiltIn(kShellProgramFile, [shell] { return std::make_unique<ShellProgram>(shell); });
    uint8_t escape = s.escapeKey;
    reg.addBuiltIn(kKeyViewerFile, [escape] { return std::make_unique<KeyViewer>(escape); });
}

std::optional<std::string> dosProgramPath(Machine& m, const std::string& hostPath) {
    // Without a slash, npos + 1 wraps to 0 and the whole string is the name; an empty path ends in
    // nullopt.
    std::string name = upper(hostPath.substr(hostPath.rfind('/') + 1));
    if (name.empty()) return std::nullopt;
    if (name.find('.') == std::string::npos) name += ".EXE";
    auto dir = dos::dosDirectoryOf(m, hostDirOf(hostPath));
    if (!dir) return std::nullopt;
    return *dir + (dir->back() == '\\' ? "" : "\\") + name;
}

std::string ownExecutable() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminator, so the length comes from n; failure gives an empty string.
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace pc::host
