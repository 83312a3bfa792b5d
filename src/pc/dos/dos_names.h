// DOS file names: 8.3 directory-entry form, wildcard patterns, device names and the
// NAME~n.EXT aliases under which host names that do not fit 8.3 are listed.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pc::dos {

// A name as a directory entry holds it: 8 base and 3 extension characters, blank-padded.
using FcbName = std::array<char, 11>;

// Characters DOS accepts in a name component (not counting the dot and the wildcards).
bool isDosNameChar(unsigned char c);
bool hasWildcards(std::string_view s);
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

// Directory-entry form of a DOS name component given by a program ("*.TXT", "README.",
// "A?C"): base and extension cut to 8 and 3 characters as DOS does, '*' filling with '?'.
// nullopt when the component holds a character DOS refuses or more than one dot.
std::optional<FcbName> patternOf(std::string_view component);
// "NAME.EXT" (no dot when the extension is blank) from directory-entry form.
std::string nameOf(const FcbName& fcb);
// DOS wildcard match: '?' matches any character, including the blank padding.
bool fcbMatches(const FcbName& pattern, const FcbName& name);

// The upper-case 8.3 name of a host name that already is one ("readme.txt" -> "README.TXT"),
// in CP437 ("naïve.txt" -> "NA\x8BVE.TXT").
std::optional<std::string> shortNameOf(std::string_view hostName);
// Base (at most 6 characters) and extension of the alias of a host name that is not 8.3.
struct AliasStem {
    std::string base;
    std::string ext;
};
AliasStem aliasStemOf(std::string_view hostName);
// "BASE~n.EXT", the base cut so that the whole fits 8 characters.
std::string aliasName(const AliasStem& stem, unsigned n);

// Character devices that DOS finds by name in any directory, with or without extension.
enum class DeviceId : uint8_t { Con, Nul, Prn, Lpt1, Lpt2, Lpt3, Aux, Ems };
// The device a final path component names ("CON", "nul.txt", "LPT1:"), if any.
std::optional<DeviceId> deviceNamed(std::string_view component, bool emsPresent);
const char* deviceName(DeviceId d);

}  // namespace pc::dos
