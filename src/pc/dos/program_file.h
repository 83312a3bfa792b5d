// What a file holds, as EXEC sees it: the kind of program file its first bytes make it, and
// for a program of this system (a host executable) the identification block and the
// initialised data it carries. A file's name never decides what it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/kernel.h"

namespace pc::dos {

// The identification block a program of this system carries in its initialised data: a
// marker, the program's name, and the name again with every bit inverted, so that a text
// that merely mentions a marker and a name is never taken for one. The marker's bytes occur
// in a file only inside such blocks: code never spells them out (see programMarker()).
#pragma pack(push, 1)
struct ProgramIdBlock {
    uint8_t marker[12];
    char name[12];      // upper case, NUL padded
    uint8_t check[12];  // each byte of `name` inverted
};
#pragma pack(pop)
static_assert(sizeof(ProgramIdBlock) == 36);
static_assert(offsetof(ProgramIdBlock, name) == 12);
static_assert(offsetof(ProgramIdBlock, check) == 24);

namespace detail {
// The marker with every bit inverted: the only form in which code holds it.
constexpr uint8_t kMarkerInverted[12] = {0x48, 0xAF, 0xBC, 0xD2, 0xAF, 0xAD, 0xB0, 0xB8, 0xAD, 0xBE, 0xB2, 0x48};
}  // namespace detail

// The block for the program called `name` (at most 12 characters), built at compile time.
template <size_t N>
consteval ProgramIdBlock programIdBlock(const char (&name)[N]) {
    static_assert(N - 1 <= 12, "a program name has at most 12 characters");
    ProgramIdBlock b{};
    for (size_t i = 0; i < 12; ++i) {
        b.marker[i] = uint8_t(~detail::kMarkerInverted[i]);
        b.name[i] = i + 1 < N ? name[i] : '\0';
        b.check[i] = uint8_t(~uint8_t(b.name[i]));
    }
    return b;
}

// What the first bytes of a file make it. Only HostProgram runs today; a DOS executable (an
// MZ header) and an image without any header (a .COM program) are where the loader of real
// DOS programs plugs in.
enum class FileFormat : uint8_t {
    Unknown,        // nothing EXEC runs: error 11
    HostProgram,    // a host executable (64-bit little-endian ELF) of this system's programs
    DosExecutable,  // "MZ" or "ZM": a DOS .EXE
};
FileFormat formatOf(std::span<const uint8_t> head);
// The format of the file open on `fd`, from its first bytes.
FileFormat fileFormat(int fd);

// What a program's loader reads of its file: the program named by the file's identification
// block and the file's initialised data, section by section (programs find their settings
// there). Only whole files give one: a file cut short, or without a valid identification
// block in its initialised data, does not.
struct ProgramImage {
    std::string name;
    std::vector<std::vector<uint8_t>> data;
};

// Reads the host program file open on `fd`: Error::None with `out` filled, or BadFormat
// when the file is not a whole one with an identification block (ReadFault on a read error).
Error readProgramImage(int fd, ProgramImage& out);

// The first valid identification block in `data`: its program name; empty when none.
std::string identifiedProgram(std::span<const uint8_t> data);

}  // namespace pc::dos
