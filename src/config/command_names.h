// Command numbers with the names under which MORINST shows them, and the commands each
// installable window offers for reassignment, in the order they are listed.
#pragma once
#include <span>
#include <string_view>

#include "config/blocks.h"
#include "config/key_table.h"

namespace config {

enum class KeyWindow : uint8_t { Editor, Calculator, Calendar, QuickRef };

// The window-specific name of a command if it has one, else its general name; "" for
// numbers without a name (command 1, the character result, among them).
std::string_view commandName(Command c, KeyWindow w);
std::string_view generalCommandName(Command c);

// The rows of a window's key-assignment list; 0 marks an empty separator row.
std::span<const Command> commandList(KeyWindow w);

// The key-table block of an installable window.
constexpr BlockId keyBlock(KeyWindow w) {
    switch (w) {
    case KeyWindow::Editor: return BlockId::EditorKeys;
    case KeyWindow::Calculator: return BlockId::CalculatorKeys;
    case KeyWindow::Calendar: return BlockId::CalendarKeys;
    case KeyWindow::QuickRef: return BlockId::QuickRefKeys;
    }
    return BlockId::EditorKeys;
}

}  // namespace config
