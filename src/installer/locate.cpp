/*
 * Finds a program file by building candidate paths and asking DOS to open each one. The current
 * directory is tried first, then, from DOS 3 on, the directory this program was started from, then
 * the PATH directories in order; the first that opens wins. The environment, reached through the
 * PSP, supplies both the program's own path and PATH.
 */
#include "installer/locate.h"

#include <vector>

#include "dosapi/dos_calls.h"
#include "pc/dos/environment.h"
#include "toolkit/toolkit_data.h"

namespace installer {

namespace dos = ::dosapi;

namespace {

// Whether DOS opens `path` for reading (the file is there and may be read).
bool exists(pc::Machine& m, std::string_view path) {
    // DOS reads the path from PC memory, hence the heap copy, which is released before the result
    // is examined so that no return leaks it. If the heap is full the file counts as absent.
    pc::ImageHeap& heap = toolkit::imageHeap(m);
    auto* z = static_cast<dos::PathZ*>(heap.allocate(sizeof(dos::PathZ)));
    if (!z) return false;
    z->set(path);
    dos::Result r = dos::open(m, dos::farOf(m, z), dos::mode::Read);
    heap.release(z, sizeof(dos::PathZ));
    if (!r.ok()) return false;
    dos::close(m, uint16_t(r.value));
    return true;
}

// "C:\DIR\" for the current drive and directory.
std::string currentDirectory(pc::Machine& m) {
    std::string dir(1, char('A' + dos::currentDrive(m)));
    dir += ":\\";
    pc::ImageHeap& heap = toolkit::imageHeap(m);
    // DOS returns up to 64 bytes without drive or leading backslash. In the root that is an empty
    // string and the result stays "C:\"; for TOOLS it becomes "C:\TOOLS\".
    auto* buf = static_cast<char*>(heap.allocate(65));
    if (!buf) return dir;
    buf[0] = 0;
    if (dos::currentDirectory(m, 0, dos::farOf(m, buf)).ok()) {
        buf[64] = 0;
        std::string sub(buf);
        if (!sub.empty()) dir += sub + "\\";
    }
    heap.release(buf, 65);
    return dir;
}

std::string withBackslash(std::string dir) {
    // A bare "D:" is left alone, because a backslash would turn the drive's current directory into
    // its root.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
    return dir;
}

// The word at offset 2Ch of the PSP is the segment of the program's environment.
pc::Segment environmentOf(pc::Machine& m) {
    pc::Segment psp = dos::currentPsp(m);
    return pc::Segment(m.mem().read16(pc::Far(0x2C, psp.value)));
}

std::string pathVariable(pc::Machine& m, pc::Segment env) {
    auto strings = pc::dos::environmentStrings(m, env);
    if (!strings) return {};
    for (const std::string& s : *strings)
        if (s.size() >= 5 && s.compare(0, 5, "PATH=") == 0) return s.substr(5);
    return {};
}

}  // namespace

std::vector<std::string> pathDirectories(std::string_view path) {
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        // The last directory has no semicolon after it. "C:\DOS;;D:" gives "C:\DOS\" and "D:"; the
        // empty middle part is skipped, and `start` = 11 then ends the loop.
        if (end == std::string_view::npos) end = path.size();
        if (end > start) dirs.push_back(withBackslash(std::string(path.substr(start, end - start))));
        start = end + 1;
    }
    return dirs;
}

std::optional<std::string> locateExecutable(pc::Machine& m, std::string_view name) {
    if (exists(m, name)) return currentDirectory(m) + std::string(name);
    pc::Segment env = environmentOf(m);
    // Earlier DOS versions do not store the program's path after the environment strings.
    if (dos::version(m).atLeast(3)) {
        std::string own = pc::dos::environmentProgramPath(m, env);
        size_t cut = own.find_last_of("\\:");
        if (cut != std::string::npos) {
            std::string candidate = own.substr(0, cut + 1) + std::string(name);
            if (exists(m, candidate)) return candidate;
        }
    }
    for (const std::string& dir : pathDirectories(pathVariable(m, env))) {
        std::string candidate = dir + std::string(name);
        if (exists(m, candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace installer
