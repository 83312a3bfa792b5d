// The fixed one-key commands MORVA adds to a window's key table in memory after creating
// its command processor, in the order they are added. A stored binding on one of these keys
// has its command replaced in place.
#pragma once
#include <span>

#include "config/key_table.h"

namespace config {

struct StartupKey {
    KeyWord key;
    Command command;
};

namespace startup_keys {
using K = KeyWord;
inline constexpr StartupKey kEditor[] = {
    {K::extended(0x3B), 202},  // F1
    {K::extended(0x3C), 103},  // F2
    {K::extended(0x5F), 105},  // ^F2
    {K::extended(0x69), 104},  // AltF2
    {K::extended(0x6A), 207},  // AltF3
    {K::extended(0x3D), 205},  // F3
    {K::extended(0x3E), 206},  // F4
    {K::extended(0x3F), 203},  // F5
    {K::extended(0x43), 201},  // F9
    {K::extended(0x44), 114},  // F10
    {K::extended(0x5D), 112},  // ShF10
    {K::extended(0x2D), 204},  // AltX
    {K::extended(0x21), 209},  // AltF
    {K::extended(0x30), 210},  // AltB
    {K::extended(0x1F), 211},  // AltS
    {K::extended(0x32), 212},  // AltM
    {K::extended(0x16), 213},  // AltU
    {K::extended(0x14), 214},  // AltT
    {K::extended(0x13), 215},  // AltR
    {K::extended(0x2E), 217},  // AltC
    {K::extended(0x23), 216},  // AltH
};
inline constexpr StartupKey kCalculator[] = {{K::extended(0x32), 201}};  // AltM
inline constexpr StartupKey kCalendar[] = {{K::extended(0x32), 201}};    // AltM
inline constexpr StartupKey kQuickRef[] = {
    {K::extended(0x32), 201},  // AltM
    {K::extended(0x13), 202},  // AltR
    {K::extended(0x2C), 203},  // AltZ
};
}  // namespace startup_keys

// Adds every key of `keys` in order; returns 0 or the first failing addition's error (the
// additions before it stay made).
inline int addStartupKeys(KeyTable& table, std::span<const StartupKey> keys) {
    for (const StartupKey& s : keys)
        if (int err = table.add(s.key, s.command)) return err;
    return 0;
}

}  // namespace config
