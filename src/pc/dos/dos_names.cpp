/*
 * Converts names between three forms: what a program types, the blank-padded 11-character
 * directory form, and host names. Patterns and names are both brought to the padded form, so
 * matching is a plain comparison by position. A host name either passes as 8.3 through shortNameOf
 * or gets an alias in two steps, a stem from aliasStemOf and then a number from aliasName. Device
 * names are looked up in a fixed table, which serves both directions.
 */
#include "pc/dos/dos_names.h"

#include <cstring>

#include "pc/dos/host_names.h"

namespace pc::dos {

bool isDosNameChar(unsigned char c) {
    if (c < 0x21 || c == 0x7F) return false;
    // Bytes from 80h up pass, so accented CP437 letters are accepted; blanks and control
    // characters were refused above.
    return !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

bool hasWildcards(std::string_view s) { return s.find_first_of("?*") != std::string_view::npos; }

// Changes ASCII letters only; bytes from 80h up stay as they are, whatever the host locale.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

namespace {
// Fills `out` (n characters) from `part` as DOS's name parser does: cut at n, '*' fills the
// rest with '?'. False on a refused character.
bool fillField(std::string_view part, char* out, size_t n) {
    size_t i = 0;
    for (char ch : part) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '*') {
            while (i < n) out[i++] = '?';
            return true;
        }
        if (c != '?' && !isDosNameChar(c)) return false;
        // Characters past the field are dropped but were still checked above, so a refused one
        // fails the name even where it would be cut off.
        if (i < n) out[i++] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    while (i < n) out[i++] = ' ';
    return true;
}
}  // namespace

std::optional<FcbName> patternOf(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    size_t dot = component.find('.');
    std::string_view base = component.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    // With no second dot allowed and an empty base refused, "A.B.C" and ".TXT" have no directory
    // form, while "README." has one with a blank extension.
    if (ext.find('.') != std::string_view::npos || base.empty()) return std::nullopt;
    FcbName f;
    if (!fillField(base, f.data(), 8) || !fillField(ext, f.data() + 8, 3)) return std::nullopt;
    return f;
}

std::string nameOf(const FcbName& fcb) {
    std::string base(fcb.data(), 8), ext(fcb.data() + 8, 3);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? base : base + "." + ext;
}

bool fcbMatches(const FcbName& pattern, const FcbName& name) {
    // Only a '?' in the pattern is special. The pattern "A?" matches both "A" and "AB", since the
    // second position of "A" holds a blank.
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

std::optional<std::string> shortNameOf(std::string_view hostName) {
    if (hostName.empty() || hostName == "." || hostName == "..") return std::nullopt;
    std::optional<std::string> dos = dosFormOf(hostName);
    if (!dos) return std::nullopt;
    std::string_view name = *dos;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
    if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "name." is not "NAME"
    // This also refuses a second dot: in "a.b.c" the extension is "b.c", which fits three
    // characters, but a dot is no name character.
    for (std::string_view part : {base, ext})
        for (char ch : part)
            if (!isDosNameChar(static_cast<unsigned char>(ch))) return std::nullopt;
    return upperAscii(name);
}

namespace {
std::string aliasChars(std::string_view s, size_t max) {
    std::string out;
    for (char ch : s) {
        if (out.size() == max) break;
        unsigned char c = static_cast<unsigned char>(ch);
        // Blanks and dots are skipped without counting towards max; other refused characters
        // become '_' and do count.
        if (c == ' ' || c == '.') continue;
        out.push_back(isDosNameChar(c) ? char(c) : '_');
    }
    return upperAscii(out);
}
}  // namespace

AliasStem aliasStemOf(std::string_view host) {
    std::string dos = dosFormOrUnderscores(host);
    std::string_view hostName = dos;
    // Leading dots are skipped first, so ".bashrc" gives the base "BASHRC" and no extension. The
    // last remaining dot then splits the name: "my file.tar.gz" gives "MYFILE" and "GZ".
    size_t start = hostName.find_first_not_of('.');
    std::string_view name = start == std::string_view::npos ? std::string_view() : hostName.substr(start);
    size_t dot = name.rfind('.');
    AliasStem stem;
    stem.base = aliasChars(name.substr(0, dot), 6);
    if (dot != std::string_view::npos) stem.ext = aliasChars(name.substr(dot + 1), 3);
    // A name made up of dots or blanks leaves nothing, and the alias still needs a base.
    if (stem.base.empty()) stem.base = "_";
    return stem;
}

std::string aliasName(const AliasStem& stem, unsigned n) {
    std::string tail = "~" + std::to_string(n);
    // The number takes its room from the base: "MYFILE" with 1 gives "MYFILE~1", with 12
    // "MYFIL~12". The test for 8 keeps the unsigned subtraction from wrapping when the tail alone
    // fills the field.
    std::string base = stem.base.substr(0, tail.size() >= 8 ? 0 : 8 - tail.size()) + tail;
    return stem.ext.empty() ? base : base + "." + stem.ext;
}

namespace {
struct DeviceEntry {
    const char* name;
    DeviceId id;
};
constexpr DeviceEntry kDevices[] = {
    {"CON", DeviceId::Con},   {"NUL", DeviceId::Nul},   {"PRN", DeviceId::Prn}, {"LPT1", DeviceId::Lpt1},
    {"LPT2", DeviceId::Lpt2}, {"LPT3", DeviceId::Lpt3}, {"AUX", DeviceId::Aux}, {"EMMXXXX0", DeviceId::Ems},
};
}  // namespace

std::optional<DeviceId> deviceNamed(std::string_view component, bool emsPresent) {
    // One closing colon is dropped and then everything from the first dot, so "LPT1:" and
    // "nul.txt" both reach the table as bare names.
    if (!component.empty() && component.back() == ':') component.remove_suffix(1);
    std::string base = upperAscii(component.substr(0, component.find('.')));
    for (const DeviceEntry& d : kDevices) {
        if (base != d.name) continue;
        // Without the EMS driver its name is answered like any name that is no device.
        if (d.id == DeviceId::Ems && !emsPresent) return std::nullopt;
        return d.id;
    }
    return std::nullopt;
}

const char* deviceName(DeviceId d) {
    for (const DeviceEntry& e : kDevices)
        if (e.id == d) return e.name;
    return "";
}

}  // namespace pc::dos
