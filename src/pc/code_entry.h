// Code entries: the machine's C++ handlers placed in PC memory as bytes. An entry at an
// address is a trap opcode the machine recognises, the handler it runs (a program's number and
// the handler's number in that program's table) and the data segment the handler runs with.
// The bytes are all there is: copying them away and back carries the entry, overwriting them
// destroys it, freeing the memory leaves it until the memory is reused.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/regs.h"
#include "pc/types.h"

namespace pc {

class Machine;
using Handler = std::function<void(Machine&, Regs&)>;

// A handler of a program's table: the code an entry runs.
struct CodeRef {
    uint16_t program = 0;  // 1.. as the machine's registry numbered it
    uint16_t handler = 0;  // index in the program's table
    constexpr bool operator==(const CodeRef&) const = default;
};

constexpr uint8_t kIretByte = 0xCF;

#pragma pack(push, 1)
// The bytes of an entry. The check byte keeps stray data that happens to start with the
// marker from passing for code.
struct EntryBytes {
    uint8_t marker[2];
    uint16_t program;
    uint16_t handler;
    uint16_t ds;
    uint8_t check;

    static EntryBytes make(CodeRef code, Segment ds);
    bool valid() const;
    CodeRef code() const { return CodeRef{program, handler}; }
};
#pragma pack(pop)
static_assert(sizeof(EntryBytes) == 9);

// Thrown through everything when control reaches bytes that are neither an entry nor an IRET:
// the PC stops, as it would crash, with a message naming the address.
struct MachineStopped : std::runtime_error {
    MachineStopped(Far at, const uint8_t* bytes);
    Far at;
};

// The handler tables of the programs that run on one machine. A program's table is its code,
// shared by all its instances; it is registered once under the program's name and keeps its
// number for the machine's lifetime. Handlers never move once registered (a handler may
// register more while it runs).
class CodeRegistry {
public:
    // Registers `handlers` as program `name`'s table and returns the program's number. A name
    // registered before keeps its first table; `handlers` must then be the same code.
    uint16_t define(std::string_view name, std::vector<Handler> handlers);
    // Appends a handler to program `name`'s table, registering the program when it is new
    // (a test program builds its code as it goes).
    CodeRef add(std::string_view name, Handler fn);
    // The handler `code` names, or null when no program registered one there.
    const Handler* find(CodeRef code) const;
    // The name a program was registered under ("" for an unknown number).
    std::string_view name(uint16_t program) const;

private:
    struct Program {
        std::string name;
        std::deque<Handler> handlers;
    };
    std::deque<Program> programs_;  // program number = index + 1
};

}  // namespace pc
