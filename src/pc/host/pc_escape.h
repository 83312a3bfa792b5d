// The PC escape key: keys no terminal sends (Scroll Lock, Num Lock, Caps Lock, Ctrl+Break,
// Print Screen, Pause, SysRq, Ctrl+Alt+Del) are typed as the escape key (VPC_ESCAPE,
// Ctrl+] unless set otherwise) followed by a letter; the escape key twice sends it once.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"

namespace pc::host {

constexpr uint8_t kDefaultEscapeKey = 0x1D;  // Ctrl+]

struct PcEscapeKey {
    char letter;
    const char* name;
    std::vector<uint8_t> scanBytes;  // what a PC keyboard sends for a press and release
};
// The keys, in the order `vpc keys` and the README list them.
std::span<const PcEscapeKey> pcEscapeKeys();

// "Ctrl+]" for 0x1D; "off" for 0.
std::string escapeKeyName(uint8_t escape);
// The lines `vpc keys` prints about the escape key.
std::string pcEscapeHelp(uint8_t escape);

class PcEscape {
public:
    explicit PcEscape(uint8_t escape = kDefaultEscapeKey) { setKey(escape); }
    void setKey(uint8_t escape);

    enum class Action : uint8_t {
        Pass,     // not part of an escape: give the key to the PC
        Swallow,  // the escape key, or a letter that names no key: nothing for the PC
        Scan,     // the PC gets `scan`
        Escape,   // the escape key itself, typed twice: give the PC the escape key
    };
    // One decoded key from the terminal.
    Action take(const KeyPress& key, std::vector<uint8_t>& scan);
    bool armed() const { return armed_; }
    // The escape key as the PC gets it when it is sent on.
    const KeyPress& escapePress() const { return escapeKey_; }

private:
    bool isEscape(const KeyPress& k) const;
    uint8_t escape_ = 0;
    KeyPress escapeKey_{};
    bool armed_ = false;
};

}  // namespace pc::host
