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

// "on" or "off"; false when the value is neither.
bool parseSwitch(const char* s, bool& out) {
    // The match is exact: "ON" counts as neither and leaves `out` untouched.
    if (!std::strcmp(s, "on")) out = true;
    else if (!std::strcmp(s, "off")) out = false;
    else return false;
    return true;
}

std::string defaultLpt1() {
    for (const char* dir : {"/usr/bin/lpr", "/bin/lpr", "/usr/local/bin/lpr"})
        if (access(dir, X_OK) == 0) return "|lpr";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/lpt1.prn";
}

// --- the parsers: each reads one variable's value into its field; false when it cannot ---
// `index` is the variable's place in its family (VPC_LPT1 is 0, VPC_B is 1), else 0; `why`
// comes in as the table's description of the values accepted and may be made more precise.

bool readShell(Settings& s, size_t, const char* v, const char*&) {
    if (*v) s.shell = v;  // an empty value counts as unset: $SHELL then /bin/sh
    return true;
}

bool readEms(Settings& s, size_t, const char* v, const char*&) {
    return parseUnsigned(v, 32768, s.emsKb) && s.emsKb % 16 == 0;
}

bool readMouse(Settings& s, size_t, const char* v, const char*&) { return parseSwitch(v, s.mouse); }

bool readMouseState(Settings& s, size_t, const char* v, const char*&) {
    return parseUnsigned(v, 4096, s.mouseStateSize);
}

bool readPrinter(Settings& s, size_t port, const char* v, const char*&) {
    if (!*v || (v[0] == '|' && !v[1])) return false;
    s.lpt[port] = v;
    return true;
}

bool readDrive(Settings& s, size_t drive, const char* v, const char*& why) {
    std::string value = v;
    DriveMapping map;
    auto comma = value.rfind(',');
    if (comma != std::string::npos) {
        unsigned cls = 0;
        if (!parseUnsigned(value.c_str() + comma + 1, 4, cls)) {
            why = "the diskette class after ',' must be 0 to 4";
            return false;
        }
        map.diskClass = int(cls);
        value.resize(comma);
    }
    if (value.empty() || value[0] != '/') return false;
    map.hostDir = value;
    s.drives[drive] = map;
    return true;
}

bool readDos(Settings& s, size_t, const char* v, const char*&) {
    unsigned major = 0, minor = 0;
    const char* dot = std::strchr(v, '.');
    std::string maj = dot ? std::string(v, size_t(dot - v)) : std::string(v);
    if (!parseUnsigned(maj.c_str(), 9, major) || major < 2 || (dot && !parseUnsigned(dot + 1, 99, minor))) return false;
    // One minor digit is tenths: 3.1 is DOS 3.10, as DOS writes it.
    if (dot && std::strlen(dot + 1) == 1) minor *= 10;
    s.dosMajor = uint8_t(major);
    s.dosMinor = uint8_t(minor);
    return true;
}

bool readRows(Settings& s, size_t, const char* v, const char*&) {
    unsigned rows = 0;
    if (!parseUnsigned(v, 50, rows) || (rows != 25 && rows != 43 && rows != 50)) return false;
    s.rows = int(rows);
    return true;
}

bool readVideo(Settings& s, size_t, const char* v, const char*&) {
    static constexpr std::pair<const char*, VideoAdapter> kAdapters[] = {
        {"vga", VideoAdapter::Vga}, {"ega", VideoAdapter::Ega}, {"cga", VideoAdapter::Cga}, {"mda", VideoAdapter::Mda}};
    for (const auto& [name, adapter] : kAdapters)
        if (!std::strcmp(v, name)) {
            s.adapter = adapter;
            return true;
        }
    return false;
}

bool readNetware(Settings& s, size_t, const char* v, const char*&) { return parseSwitch(v, s.netwareLogin); }

bool readEscape(Settings& s, size_t, const char* v, const char*&) {
    std::optional<uint8_t> key = parseEscapeKey(v);
    if (key) s.escapeKey = *key;
    return key.has_value();
}

bool readSession(Settings& s, size_t, const char* v, const char*&) {
    s.session = v;
    return true;
}

// One variable, or a family of them (the name followed by each character of `suffixes`):
// its parser, which sets the Settings field it is named after, and the values it accepts
// (what an error names after the refused value). The README's table lists the same names.
struct Variable {
    const char* name;
    const char* suffixes;  // "" for a single variable
    bool (*read)(Settings&, size_t index, const char* value, const char*& why);
    const char* accepts;
};

// Read in this order: the first value refused is the one reported.
constexpr Variable kVariables[] = {
    {"VPC_SHELL", "", readShell, ""},
    {"VPC_EMS", "", readEms, "expected kilobytes, a multiple of 16 up to 32768"},
    {"VPC_MOUSE", "", readMouse, "expected on or off"},
    {"VPC_MOUSE_STATE", "", readMouseState, "expected a byte count up to 4096"},
    {"VPC_LPT", "123", readPrinter, "expected a file path or |command"},
    {"VPC_", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", readDrive, "expected an absolute host directory"},
    {"VPC_DOS", "", readDos, "expected a DOS version such as 5.0, 3.30 or 2.11"},
    {"VPC_ROWS", "", readRows, "expected 25, 43 or 50"},
    {"VPC_VIDEO", "", readVideo, "expected vga, ega, cga or mda"},
    {"VPC_NETWARE", "", readNetware, "expected on or off"},
    {"VPC_ESCAPE", "", readEscape, "expected ctrl-X (X a letter or one of [ \\ ] ^ _) or off"},
    {"VPC_SESSION", "", readSession, ""},
};

// 50 rows need a VGA (400 scan lines), 43 an EGA or VGA (350 lines); CGA and MDA have 25.
bool rowsFitAdapter(const Settings& s) {
    return !((s.rows == 50 && s.adapter != VideoAdapter::Vga) ||
             (s.rows == 43 && s.adapter != VideoAdapter::Vga && s.adapter != VideoAdapter::Ega));
}

std::string variableName(const Variable& v, size_t index) {
    std::string name = v.name;
    if (*v.suffixes) name += v.suffixes[index];
    return name;
}

size_t familySize(const Variable& v) { return *v.suffixes ? std::strlen(v.suffixes) : 1; }
}  // namespace

std::vector<std::string> settingVariables() {
    std::vector<std::string> names;
    for (const Variable& v : kVariables)
        for (size_t i = 0; i < familySize(v); ++i) names.push_back(variableName(v, i));
    return names;
}

std::optional<Settings> Settings::fromEnvironment(std::string& error) {
    return fromEnvironment(error, [](const char* n) { return std::getenv(n); });
}

std::optional<uint8_t> parseEscapeKey(std::string_view v) {
    std::string s;
    for (char c : v) s += char(std::tolower(uint8_t(c)));
    if (s == "off") return uint8_t(0);
    std::string_view rest;
    if (s.rfind("ctrl-", 0) == 0 || s.rfind("ctrl+", 0) == 0) rest = std::string_view(s).substr(5);
    else if (s.rfind("^", 0) == 0) rest = std::string_view(s).substr(1);
    else return std::nullopt;
    if (rest.size() != 1) return std::nullopt;
    uint8_t c = uint8_t(std::toupper(uint8_t(rest[0])));
    if (c < 'A' || c > '_') return std::nullopt;  // Ctrl+@ (NUL) would read as off
    return uint8_t(c - 0x40);
}

std::optional<Settings> Settings::fromEnvironment(std::string& error,
                                                  const std::function<const char*(const char*)>& getenv) {
    Settings s;
    for (const Variable& var : kVariables) {
        for (size_t i = 0; i < familySize(var); ++i) {
            std::string name = variableName(var, i);
            const char* v = getenv(name.c_str());
            if (!v) continue;
            const char* why = var.accepts;
            if (!var.read(s, i, v, why)) {
                error = name + "=" + v + ": " + why;
                return std::nullopt;
            }
        }
        // The rows are checked against the adapter as soon as both are known.
        if (var.read == readVideo && !rowsFitAdapter(s)) {
            error = "VPC_ROWS=" + std::to_string(s.rows) + ": not available on this VPC_VIDEO adapter";
            return std::nullopt;
        }
    }
    if (s.shell.empty()) {
        const char* sh = getenv("SHELL");
        s.shell = sh && *sh ? sh : "/bin/sh";
    }
    if (s.lpt[0].empty()) s.lpt[0] = defaultLpt1();
    if (s.drives[2].hostDir.empty()) s.drives[2].hostDir = "/";
    if (const char* v = getenv("PATH")) s.hostPath = v;
    if (const char* v = getenv("HOME")) s.home = v;
    return s;
}

}  // namespace pc
