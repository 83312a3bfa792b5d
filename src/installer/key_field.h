// The key-field window of the key-assignment editor: one row in which the user types a key
// sequence for one command. The mode follows the keyboard's Scroll Lock: off, the keys of
// the window's own table act (accept, cancel, clear, delete, restore, switch mode); on
// (Literal), every key goes into the sequence.
#pragma once
#include <cstdint>

#include "installer/key_set.h"
#include "toolkit/command_window.h"

namespace installer {

constexpr uint8_t kScrollLockBit = 0x10;  // of the BIOS keyboard flags at 0040:0017

class KeyFieldWindow : public toolkit::CommandWindow {
public:
    // The window on screen row 12, columns 9 to 72, with its own command processor.
    static KeyFieldWindow* create(pc::Machine& m);
    ~KeyFieldWindow() override;

    // Edits the record's sequence until accepted or cancelled, then stores it: the record is
    // marked modified (its conflict mark cleared) when it differs from the sequence it held.
    void edit(pc::Machine& m, KeyRecord& record);

    // Adds one keystroke to a sequence as the window does; false (nothing added) when the
    // sequence has no room for it.
    static bool addKey(pc::CountedString<kMaxSequenceBytes>& seq, uint16_t key);
    // Removes the last keystroke's bytes.
    static void deleteKey(pc::CountedString<kMaxSequenceBytes>& seq);

private:
    struct Read {
        bool key = false;  // false: Scroll Lock changed before a key came
        uint8_t command = 0;
        uint16_t keyWord = 0;
    };
    Read read(pc::Machine& m);
    void show(pc::Machine& m, const pc::CountedString<kMaxSequenceBytes>& seq);
    toolkit::CommandProcessor* own_ = nullptr;
};

}  // namespace installer
