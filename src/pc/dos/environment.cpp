/*
 * Reads and builds DOS environment blocks and translates host directories into DOS paths for them.
 * A block is a run of zero-terminated strings closed by an empty one; from DOS 3 on a count word
 * and the program's path follow. Both readers first find the end of the strings through
 * stringsEnd, which gives up after a fixed limit. The master environment takes its directories
 * from the file system's hook when that is set, so the hook has to be in place before the
 * environment is built.
 */
#include "pc/dos/environment.h"

#include <cctype>

#include "pc/dos/dos_data.h"
#include "pc/dos/dos_state.h"

namespace pc::dos {

namespace {
// Offset just past the empty string that ends the strings, or nullopt.
std::optional<size_t> stringsEnd(const Machine& m, Segment env) {
    uint32_t base = uint32_t(env.value) << 4;
    const uint8_t* p = m.mem().ptr(base);
    // Two zeros in a row mark the end: for "A=1" they sit at offsets 3 and 4, and the result is 5.
    for (size_t i = 1; i < kMaxEnvironment; ++i)
        if (p[i] == 0 && p[i - 1] == 0) return i + 1;
    return std::nullopt;
}

// Drive and remainder by the longest host directory a drive maps.
std::optional<std::string> fallbackDosDirectory(const Settings& s, std::string_view dir) {
    int best = -1;
    size_t bestLen = 0;
    for (int d = 0; d < 26; ++d) {
        std::string root = s.drives[size_t(d)].hostDir;
        if (root.empty()) continue;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        // The character after the root must be a slash, or "/home/me" would also claim
        // "/home/media".
        bool inside = dir == root || root == "/" ||
                      (dir.size() > root.size() && dir.substr(0, root.size()) == root && dir[root.size()] == '/');
        if (inside && (best < 0 || root.size() > bestLen)) {
            best = d;
            bestLen = root == "/" ? 0 : root.size();
        }
    }
    if (best < 0) return std::nullopt;
    std::string rest(dir.substr(bestLen));
    std::string out = std::string(1, char('A' + best)) + ":\\";
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '/') {
            // The output already ends in a backslash after the drive, so the remainder's first
            // slash adds none, and doubled slashes shrink to one: "/home/me/bin" under "/home/me"
            // on C: gives "C:\BIN".
            if (!out.empty() && out.back() != '\\') out.push_back('\\');
        } else {
            out.push_back(char(std::toupper(uint8_t(rest[i]))));
        }
    }
    // Drops a trailing backslash but leaves a bare root such as "C:\" whole.
    if (out.size() > 3 && out.back() == '\\') out.pop_back();
    return out;
}
}  // namespace

std::optional<std::vector<std::string>> environmentStrings(const Machine& m, Segment env) {
    std::vector<std::string> out;
    // Segment 0 means no environment: an empty list here, unlike the nullopt for a block whose end
    // is not found.
    if (env.value == 0) return out;
    auto end = stringsEnd(m, env);
    if (!end) return std::nullopt;
    uint32_t base = uint32_t(env.value) << 4;
    const uint8_t* p = m.mem().ptr(base);
    // Stops before the closing empty string. An empty block is two zeros, so the first pass meets
    // an empty string, which is not stored.
    for (size_t i = 0; i + 1 < *end;) {
        std::string s(reinterpret_cast<const char*>(p + i));
        i += s.size() + 1;
        if (!s.empty()) out.push_back(std::move(s));
    }
    return out;
}

std::string environmentProgramPath(const Machine& m, Segment env) {
    if (env.value == 0) return {};
    auto end = stringsEnd(m, env);
    if (!end) return {};
    Far at(uint16_t(*end), env.value);
    // The word after the strings counts what follows; zero means no program path is there.
    if (m.mem().read16(at) == 0) return {};
    return m.mem().readString(at + 2, 128);
}

std::vector<uint8_t> environmentBlock(const Machine& m, const std::vector<std::string>& strings,
                                      std::string_view programPath) {
    std::vector<uint8_t> out;
    for (const std::string& s : strings) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    // Without strings no terminator has been written yet, and stringsEnd needs two zeros to see an
    // end.
    if (strings.empty()) out.push_back(0);
    out.push_back(0);
    if (dosData(m).vars.versionMajor >= 3) {
        // The count word 1, low byte first, then the path.
        out.push_back(1);
        out.push_back(0);
        out.insert(out.end(), programPath.begin(), programPath.end());
        out.push_back(0);
    }
    return out;
}

std::optional<std::string> dosDirectoryOf(Machine& m, std::string_view hostDir) {
    if (hostDir.empty() || hostDir[0] != '/') return std::nullopt;
    DosState& st = dosState(m);
    if (st.hooks.dosPathOf) return st.hooks.dosPathOf(m, hostDir);
    // The fallback works on the text of the mappings alone: it only changes case and separators,
    // so a long host name stays long.
    return fallbackDosDirectory(st.settings, hostDir);
}

std::string dosPathList(Machine& m, std::string_view hostPath) {
    std::string out;
    size_t start = 0;
    while (start <= hostPath.size()) {
        size_t colon = hostPath.find(':', start);
        if (colon == std::string_view::npos) colon = hostPath.size();
        std::string_view dir = hostPath.substr(start, colon - start);
        // Empty or relative entries and directories that no drive reaches drop out, and the
        // semicolon is added only between entries kept.
        if (auto dos = dosDirectoryOf(m, dir)) {
            if (!out.empty()) out.push_back(';');
            out += *dos;
        }
        start = colon + 1;
    }
    return out;
}

std::vector<std::string> masterEnvironment(Machine& m) {
    std::vector<std::string> env = {"COMSPEC=C:\\COMMAND.COM", "PROMPT=$P$G"};
    env.push_back("PATH=" + dosPathList(m, dosState(m).settings.hostPath));
    // TEMP and HOME are left out when their directory has no DOS path, whereas PATH is present
    // even if empty.
    if (auto tmp = dosDirectoryOf(m, "/tmp")) env.push_back("TEMP=" + *tmp);
    if (auto home = dosDirectoryOf(m, dosState(m).settings.home)) env.push_back("HOME=" + *home);
    return env;
}

}  // namespace pc::dos
