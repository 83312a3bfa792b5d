// The fixed one-key commands MORVA adds to a window's key table in memory after creating
// its command processor, in the order they are added. A stored binding on one of these keys
// has its command replaced in place.
#pragma once
#include <span>

#include "config/commands.h"
#include "config/key_table.h"
#include "config/key_words.h"

namespace config {

struct StartupKey {
    KeyWord key;
    Command command;
};

namespace startup_keys {
using namespace keys;
namespace pop = cmd::popup;
namespace win = cmd::window;
inline constexpr StartupKey kEditor[] = {
    {KeyWord::extended(F1), pop::Help},
    {KeyWord::extended(F2), cmd::Search},
    {KeyWord::extended(CtlF2), cmd::SearchAgain},
    {KeyWord::extended(AltF2), cmd::Replace},
    {KeyWord::extended(AltF3), pop::PickList},
    {KeyWord::extended(F3), pop::Calculator},
    {KeyWord::extended(F4), pop::Calendar},
    {KeyWord::extended(F5), pop::OpenFile},
    {KeyWord::extended(F9), pop::QuickRef},
    {KeyWord::extended(F10), cmd::SaveAs},
    {KeyWord::extended(ShF10), cmd::ReadNewFile},
    {KeyWord::extended(alt('X')), pop::Leave},
    {KeyWord::extended(alt('F')), pop::FileMenu},
    {KeyWord::extended(alt('B')), pop::BlockMenu},
    {KeyWord::extended(alt('S')), pop::SearchMenu},
    {KeyWord::extended(alt('M')), pop::MarkMenu},
    {KeyWord::extended(alt('U')), pop::UtilsMenu},
    {KeyWord::extended(alt('T')), pop::TabMenu},
    {KeyWord::extended(alt('R')), pop::FormatMenu},
    {KeyWord::extended(alt('C')), pop::ClipboardMenu},
    {KeyWord::extended(alt('H')), pop::HelpKey},
};
inline constexpr StartupKey kCalculator[] = {{KeyWord::extended(alt('M')), win::Move}};
inline constexpr StartupKey kCalendar[] = {{KeyWord::extended(alt('M')), win::Move}};
inline constexpr StartupKey kQuickRef[] = {
    {KeyWord::extended(alt('M')), win::Move},
    {KeyWord::extended(alt('R')), win::Resize},
    {KeyWord::extended(alt('Z')), win::Zoom},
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
