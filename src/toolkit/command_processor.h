// The command processor: turns keystrokes (and mouse buttons) into command numbers through
// one packed key table held in its own fixed area of the image heap.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "config/commands.h"
#include "config/key_table.h"
#include "pc/image_heap.h"
#include "pc/machine.h"

namespace toolkit {

class CommandWindow;

// The command numbers, shared with the key tables.
namespace cmd = config::cmd;

using HelpProc = void (*)(pc::Machine&, CommandWindow* owner, uint16_t helpIndex);
using ErrorProc = void (*)(pc::Machine&, CommandWindow* owner, uint16_t code, std::string_view message);
// Called with the first key of a sequence while the processor waits for the rest
// (pending true), and again with pending false when the sequence is complete or failed.
using PrefixProc = void (*)(pc::Machine&, CommandWindow* owner, uint16_t firstKey, bool pending);

struct Command {
    uint8_t command = cmd::None;
    uint16_t key = 0;  // key word of the last key read (0 for a streamed command)
    uint8_t ch = 0;    // its character
};

class CommandProcessor : public pc::ImageObject {
public:
    static constexpr int kStreamSize = 16;
    static constexpr int kMaxKeyBytes = 6;

    // Copies `table` (entries up to its 0x00 terminator) into an area of `areaSize` bytes
    // for entries, followed by the terminator. nullptr with *error = 8 when memory is short,
    // 12051 when the entries do not fit the area.
    static CommandProcessor* create(pc::Machine& m, std::span<const uint8_t> table, uint16_t areaSize, uint16_t options,
                                    uint16_t* error = nullptr);
    ~CommandProcessor();

    // Binds one or two keystrokes (key words) to a command. An identical sequence gets its
    // command replaced in place (command 0 disables the entry); a sequence that is a prefix
    // of an entry or the reverse gives 12050, a full area 12051, another length 18501.
    uint16_t addCommand(uint16_t key, uint8_t command);
    uint16_t addCommand(uint16_t key1, uint16_t key2, uint8_t command);
    uint16_t addSequence(std::span<const uint16_t> keys, uint8_t command);

    // Reads the next command: a streamed one if any, else keys until a sequence matches or
    // fails. An unbound single printable key (0x20-0x7E, 0x80-0xFF) is command 1.
    Command getCommand(pc::Machine& m, CommandWindow* owner);
    // Looks up a complete key sequence without reading anything (0 when it does not match).
    uint8_t lookup(std::span<const uint16_t> keys) const;
    // A command is streamed or a key (or, with mouse commands on, a mouse event) is waiting.
    bool keyWaiting(pc::Machine& m) const;

    uint16_t options() const { return options_; }
    void setOptions(uint16_t o) { options_ = o; }
    void setOption(uint16_t bits, bool on) { options_ = on ? uint16_t(options_ | bits) : uint16_t(options_ & ~bits); }

    void setHelpProc(HelpProc p) { help_ = p; }
    HelpProc helpProc() const { return help_; }
    // Calls the help procedure with the owner's help index (nothing when none is set).
    void help(pc::Machine& m, CommandWindow* owner);
    void setErrorProc(ErrorProc p) { error_ = p; }
    ErrorProc errorProc() const { return error_; }
    void setPrefixProc(PrefixProc p) { prefix_ = p; }
    PrefixProc prefixProc() const { return prefix_; }

    // The command stream: commands handed out before any key is read, first in first out.
    bool pushCommand(uint8_t command, uint16_t key = 0, uint8_t ch = 0);
    void clearStream() { streamCount_ = 0; }
    int streamCount() const { return streamCount_; }

    // The packed entries followed by the terminator.
    std::span<const uint8_t> table() const;
    uint16_t areaSize() const { return areaSize_; }
    uint16_t bytesUsed() const;  // entry bytes, terminator excluded

private:
    CommandProcessor() = default;
    uint8_t* area_ = nullptr;  // areaSize_ + 1 bytes in the image heap
    uint16_t areaSize_ = 0;
    uint16_t options_ = 0;
    HelpProc help_ = nullptr;
    ErrorProc error_ = nullptr;
    PrefixProc prefix_ = nullptr;
    Command stream_[kStreamSize] = {};
    uint8_t streamHead_ = 0;
    uint8_t streamCount_ = 0;
};

}  // namespace toolkit
