/*
 * Builds and checks the byte entries that stand for C++ handlers in PC memory, and keeps the
 * registry that turns their numbers back into functions. An entry made from a CodeRef carries its
 * check byte with it, and the registry resolves the same pair of numbers later. Program numbers
 * are indexes plus one, which leaves 0 to mean no program throughout.
 */
#include "pc/code_entry.h"

#include <cstddef>
#include <cstdio>

namespace pc {

namespace {
// 0F FF is an invalid opcode on every x86: on a PC it would trap, here the machine takes it.
constexpr uint8_t kMarker0 = 0x0F;
constexpr uint8_t kMarker1 = 0xFF;

uint8_t checkOf(const EntryBytes& e) {
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    uint8_t sum = 0x5A;
    // Adds up the bytes in front of check, modulo 256. The check byte is left out, so make() and
    // valid() get the same sum whatever it holds.
    for (size_t i = 0; i < offsetof(EntryBytes, check); ++i) sum = uint8_t(sum + b[i]);
    return sum;
}

std::string stopMessage(Far at, const uint8_t* bytes) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "the PC stopped: no code at %04X:%04X (bytes %02X %02X %02X %02X)", at.seg, at.off,
                  bytes[0], bytes[1], bytes[2], bytes[3]);
    return buf;
}
}  // namespace

EntryBytes EntryBytes::make(CodeRef code, Segment ds) {
    EntryBytes e{{kMarker0, kMarker1}, code.program, code.handler, ds.value, 0};
    e.check = checkOf(e);
    return e;
}

bool EntryBytes::valid() const {
    return marker[0] == kMarker0 && marker[1] == kMarker1 && program != 0 && check == checkOf(*this);
}

MachineStopped::MachineStopped(Far where, const uint8_t* bytes)
    : std::runtime_error(stopMessage(where, bytes)), at(where) {}

uint16_t CodeRegistry::define(std::string_view name, std::vector<Handler> handlers) {
    // A known name returns its number and the handlers passed in are dropped; add() relies on this
    // when it passes an empty table.
    for (size_t i = 0; i < programs_.size(); ++i)
        if (programs_[i].name == name) return uint16_t(i + 1);
    if (programs_.size() >= 0xFFFF) throw std::logic_error("too many programs registered");
    Program& p = programs_.emplace_back();
    p.name = std::string(name);
    for (Handler& h : handlers) p.handlers.push_back(std::move(h));
    return uint16_t(programs_.size());
}

CodeRef CodeRegistry::add(std::string_view name, Handler fn) {
    uint16_t number = define(name, {});
    Program& p = programs_[number - 1];
    if (p.handlers.size() >= 0xFFFF) throw std::logic_error("too many handlers in " + p.name);
    // Appending to a deque leaves references to its elements valid, so pointers handed out by
    // find() survive this.
    p.handlers.push_back(std::move(fn));
    return CodeRef{number, uint16_t(p.handlers.size() - 1)};
}

const Handler* CodeRegistry::find(CodeRef code) const {
    if (code.program == 0 || code.program > programs_.size()) return nullptr;
    const Program& p = programs_[code.program - 1];
    // A slot that holds an empty function counts as missing, so the caller never gets a handler
    // that would throw when called.
    if (code.handler >= p.handlers.size() || !p.handlers[code.handler]) return nullptr;
    return &p.handlers[code.handler];
}

std::string_view CodeRegistry::name(uint16_t program) const {
    if (program == 0 || program > programs_.size()) return {};
    return programs_[program - 1].name;
}

}  // namespace pc
