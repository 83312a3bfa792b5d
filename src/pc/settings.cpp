/*
 * Turns environment strings into a checked Settings value. Variables are read one after another
 * through the lookup function passed in, and the first unusable value fills the error text and
 * ends the run with nullopt, so a caller gets a complete result or none. Defaults from the
 * struct's initialisers stay where a variable is unset, while the shell, the first printer and the
 * third drive get theirs here. The row count can be checked against the adapter only once both are
 * known.
 */
#include "pc/settings.h"

#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {
bool parseUnsigned(const char* s, unsigned max, unsigned& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s, &end, 10);
    // The whole string must be consumed, so "12k" fails. strtoul accepts signs, so without the
    // last tests "-0" would pass as 0. On failure `out` keeps its old value.
    if (*end || v > max || s[0] == '-' || s[0] == '+') return false;
    out = unsigned(v);
    return true;
}

std::string bad(const char* var, const char* value, const char* why) {
    return std::string(var) + "=" + value + ": " + why;
}

// "on" or "off"; false when the value is neither.
bool parseSwitch(const char* s, bool& out) {
    // The match is exact: "ON" counts as neither and leaves `out` untouched.
    if (!std::strcmp(s, "on")) out = true;
    else if (!std::strcmp(s, "off")) out = false;
    else return false;
    return true;
}

// Prefers a pipe to lpr when an executable one is found, else a file under HOME, or under the
// current directory when HOME is unset or empty.
std::string defaultLpt1() {
    for (const char* dir : {"/usr/bin/lpr", "/bin/lpr", "/usr/local/bin/lpr"})
        if (access(dir, X_OK) == 0) return "|lpr";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/lpt1.prn";
}
}  // namespace

std::optional<Settings> Settings::fromEnvironment(std::string& error) {
    return fromEnvironment(error, [](const char* n) { return std::getenv(n); });
}

std::optional<uint8_t> parseEscapeKey(std::string_view v) {
    std::string s;
    // The cast matters: tolower is undefined for negative char values, which bytes above 0x7F can
    // be.
    for (char c : v) s += char(std::tolower(uint8_t(c)));
    if (s == "off") return uint8_t(0);
    std::string_view rest;
    if (s.rfind("ctrl-", 0) == 0) rest = std::string_view(s).substr(5);
    else if (s.rfind("ctrl+", 0) == 0) rest = std::string_view(s).substr(5);
    else if (s.rfind("^", 0) == 0) rest = std::string_view(s).substr(1);
    else return std::nullopt;
    if (rest.size() != 1) return std::nullopt;
    uint8_t c = uint8_t(std::toupper(uint8_t(rest[0])));
    if (c < 'A' || c > '_') return std::nullopt;  // Ctrl+@ (NUL) would read as off
    // The accepted 0x41 to 0x5F become 0x01 to 0x1F: "ctrl-]" leaves ']', 0x5D, which gives 0x1D.
    return uint8_t(c - 0x40);
}

std::optional<Settings> Settings::fromEnvironment(std::string& error,
                                                  const std::function<const char*(const char*)>& getenv) {
    Settings s;
    // An empty value counts as unset here and falls through to the next choice; an empty VPC_EMS
    // or VPC_MOUSE is an error.
    if (const char* v = getenv("VPC_SHELL"); v && *v) s.shell = v;
    else if (const char* sh = getenv("SHELL"); sh && *sh) s.shell = sh;
    else s.shell = "/bin/sh";

    if (const char* v = getenv("VPC_EMS")) {
        // The parse must run first, since the remainder test reads what it stored: 0 and 4096
        // pass, 100 leaves 4 and fails.
        if (!parseUnsigned(v, 32768, s.emsKb) || s.emsKb % 16) {
            error = bad("VPC_EMS", v, "expected kilobytes, a multiple of 16 up to 32768");
            return std::nullopt;
        }
    }
    if (const char* v = getenv("VPC_MOUSE"); v && !parseSwitch(v, s.mouse)) {
        error = bad("VPC_MOUSE", v, "expected on or off");
        return std::nullopt;
    }
    if (const char* v = getenv("VPC_MOUSE_STATE")) {
        if (!parseUnsigned(v, 4096, s.mouseStateSize)) {
            error = bad("VPC_MOUSE_STATE", v, "expected a byte count up to 4096");
            return std::nullopt;
        }
    }
    for (int i = 0; i < 3; ++i) {
        std::string var = "VPC_LPT" + std::to_string(i + 1);
        if (const char* v = getenv(var.c_str())) {
            // A lone "|" is refused because no command follows it.
            if (!*v || (v[0] == '|' && !v[1])) {
                error = bad(var.c_str(), v, "expected a file path or |command");
                return std::nullopt;
            }
            s.lpt[size_t(i)] = v;
        }
    }
    if (s.lpt[0].empty()) s.lpt[0] = defaultLpt1();

    for (int d = 0; d < 26; ++d) {
        std::string var = std::string("VPC_") + char('A' + d);
        const char* v = getenv(var.c_str());
        if (!v) continue;
        std::string value = v;
        DriveMapping map;
        // The last comma splits off the class, so "/a,b,1" is directory "/a,b" with class 1. A
        // directory containing a comma therefore needs a class after it: "/a,b" alone fails on
        // "b".
        auto comma = value.rfind(',');
        if (comma != std::string::npos) {
            unsigned cls = 0;
            if (!parseUnsigned(value.c_str() + comma + 1, 4, cls)) {
                error = bad(var.c_str(), v, "the diskette class after ',' must be 0 to 4");
                return std::nullopt;
            }
            map.diskClass = int(cls);
            // Cut only after the class has been parsed from the same buffer. A value such as ",2"
            // becomes empty here and fails the directory check.
            value.resize(comma);
        }
        if (value.empty() || value[0] != '/') {
            error = bad(var.c_str(), v, "expected an absolute host directory");
            return std::nullopt;
        }
        map.hostDir = value;
        s.drives[size_t(d)] = map;
    }
    // Index 2 is C:, which exists in every successful result.
    if (s.drives[2].hostDir.empty()) s.drives[2].hostDir = "/";

    if (const char* v = getenv("VPC_DOS")) {
        unsigned major = 0, minor = 0;
        const char* dot = std::strchr(v, '.');
        std::string maj = dot ? std::string(v, size_t(dot - v)) : std::string(v);
        // Without a dot the minor stays 0, so "5" means 5.0. "3." fails because its minor is
        // empty, and "3.3.1" because of the second dot.
        if (!parseUnsigned(maj.c_str(), 9, major) || major < 2 || (dot && !parseUnsigned(dot + 1, 99, minor))) {
            error = bad("VPC_DOS", v, "expected a DOS version such as 5.0, 3.30 or 2.11");
            return std::nullopt;
        }
        // One minor digit is tenths: 3.1 is DOS 3.10, as DOS writes it.
        if (dot && std::strlen(dot + 1) == 1) minor *= 10;
        s.dosMajor = uint8_t(major);
        s.dosMinor = uint8_t(minor);
    }
    if (const char* v = getenv("VPC_ROWS")) {
        unsigned rows = 0;
        if (!parseUnsigned(v, 50, rows) || (rows != 25 && rows != 43 && rows != 50)) {
            error = bad("VPC_ROWS", v, "expected 25, 43 or 50");
            return std::nullopt;
        }
        s.rows = int(rows);
    }
    if (const char* v = getenv("VPC_VIDEO")) {
        if (!std::strcmp(v, "vga")) s.adapter = VideoAdapter::Vga;
        else if (!std::strcmp(v, "ega")) s.adapter = VideoAdapter::Ega;
        else if (!std::strcmp(v, "cga")) s.adapter = VideoAdapter::Cga;
        else if (!std::strcmp(v, "mda")) s.adapter = VideoAdapter::Mda;
        else {
            error = bad("VPC_VIDEO", v, "expected vga, ega, cga or mda");
            return std::nullopt;
        }
    }
    // 50 rows need a VGA (400 scan lines), 43 an EGA or VGA (350 lines); CGA and MDA have 25.
    if ((s.rows == 50 && s.adapter != VideoAdapter::Vga) ||
        (s.rows == 43 && s.adapter != VideoAdapter::Vga && s.adapter != VideoAdapter::Ega)) {
        error = "VPC_ROWS=" + std::to_string(s.rows) + ": not available on this VPC_VIDEO adapter";
        return std::nullopt;
    }
    if (const char* v = getenv("VPC_NETWARE"); v && !parseSwitch(v, s.netwareLogin)) {
        error = bad("VPC_NETWARE", v, "expected on or off");
        return std::nullopt;
    }
    if (const char* v = getenv("VPC_ESCAPE")) {
        std::optional<uint8_t> key = parseEscapeKey(v);
        // Tests for presence, not for a non-zero key: "off" gives a present 0.
        if (!key) {
            error = bad("VPC_ESCAPE", v, "expected ctrl-X (X a letter or one of [ \\ ] ^ _) or off");
            return std::nullopt;
        }
        s.escapeKey = *key;
    }
    // These three are taken as they stand, empty strings included, and cannot make the read fail.
    if (const char* v = getenv("VPC_SESSION")) s.session = v;
    if (const char* v = getenv("PATH")) s.hostPath = v;
    if (const char* v = getenv("HOME")) s.home = v;
    return s;
}

}  // namespace pc
