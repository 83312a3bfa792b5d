// DOS names are CP437 bytes; host names are UTF-8. Every conversion between the two forms
// goes through here.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pc::dos {

// The host (UTF-8) form of a DOS name: ASCII as it is, bytes 80h-FFh as their characters.
std::string hostFormOf(std::string_view dosName);
// The DOS (CP437) form of a host name; nullopt when it is not UTF-8, or holds a character
// CP437 lacks or a control character.
std::optional<std::string> dosFormOf(std::string_view hostName);
// As dosFormOf, with '_' for each character that has no CP437 byte (for aliases and labels).
std::string dosFormOrUnderscores(std::string_view hostName);

}  // namespace pc::dos
