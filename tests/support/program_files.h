// Program files for tests: the smallest host executable (a 64-bit ELF file) the PC's loader
// takes for a program of this system: one initialised-data section holding the program's
// identification block and the settings blocks, then the section header table.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/blocks.h"
#include "pc/dos/program_file.h"

namespace test_programs {

// `data` as the file's one writable section.
inline std::vector<uint8_t> elfWithData(const std::vector<uint8_t>& data) {
    const uint64_t dataAt = 64, tableAt = (dataAt + data.size() + 7) / 8 * 8;
    std::vector<uint8_t> f(tableAt + 2 * 64, 0);
    auto put = [&](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(f.data(), ident, sizeof ident);
    put(0x10, 2, 2);   // executable
    put(0x12, 62, 2);  // x86-64
    put(0x14, 1, 4);
    put(0x28, tableAt, 8);
    put(0x34, 64, 2);
    put(0x3A, 64, 2);  // section header size
    put(0x3C, 2, 2);   // the null section and the data
    std::memcpy(f.data() + dataAt, data.data(), data.size());
    const size_t s = tableAt + 64;
    put(s + 0x04, 1, 4);  // PROGBITS
    put(s + 0x08, 3, 8);  // writable, allocated
    put(s + 0x18, dataAt, 8);
    put(s + 0x20, data.size(), 8);
    return f;
}

template <class T>
void append(std::vector<uint8_t>& to, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    to.insert(to.end(), p, p + sizeof v);
}

// A program file identified by `id` carrying `blocks` (by default those this test was built
// with), with some other data before them as a real executable has.
inline std::vector<uint8_t> programFile(const pc::dos::ProgramIdBlock& id,
                                        const config::BlockImage& blocks = config::builtInBlocks()) {
    std::vector<uint8_t> data(40, 0x5A);
    append(data, id);
    data.resize(data.size() + 24, 0);
    append(data, blocks);
    data.resize(data.size() + 16, 0xA5);
    return elfWithData(data);
}

inline void writeFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
    std::ofstream(hostPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    chmod(hostPath.c_str(), 0755);
}

constexpr pc::dos::ProgramIdBlock kMorvaId = pc::dos::programIdBlock("MORVA");
constexpr pc::dos::ProgramIdBlock kMorinstId = pc::dos::programIdBlock("MORINST");

}  // namespace test_programs
