// Toolkit error codes. The class of a code is code / 10000: 0 fatal-class (stays pending on
// the window until read), 1 error, 2 warning, 3 the help index of a prompt.
#pragma once
#include <cstdint>

namespace toolkit {

namespace err {
constexpr uint16_t None = 0;
constexpr uint16_t NoMemory = 8;              // the image heap cannot satisfy a request
constexpr uint16_t ScreenTooSmall = 8301;     // a window does not fit on the screen
constexpr uint16_t KeyConflict = 12050;       // new key sequence is a prefix of an entry or the reverse
constexpr uint16_t KeyTableFull = 12051;      // no room left in the key table's area
constexpr uint16_t NotResizable = 18107;      // resize or zoom of a window without option 0x0100
constexpr uint16_t BadKeySequence = 18501;    // only one or two keystrokes can be added
constexpr uint16_t BadMenuItem = 18601;       // menu opened at an item it does not hold
constexpr uint16_t NoSelectableItem = 18602;  // a pick list or menu whose items are all protected
constexpr uint16_t NotAChoice = 18603;        // a key that chooses nothing in a menu or field
}  // namespace err

enum class ErrorClass : uint8_t { Fatal = 0, Error = 1, Warning = 2, HelpIndex = 3 };

constexpr ErrorClass errorClass(uint16_t code) { return ErrorClass(code / 10000 > 3 ? 1 : code / 10000); }
constexpr bool isPendingClass(uint16_t code) { return code != 0 && code < 10000; }

}  // namespace toolkit
