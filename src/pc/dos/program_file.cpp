#include "pc/dos/program_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pc::dos {

namespace {

#pragma pack(push, 1)
// The parts of an ELF file header and section header the loader reads (64-bit).
struct ElfHeader {
    uint8_t ident[16];  // 7F 'E' 'L' 'F', class, data, version, ...
    uint16_t type;
    uint16_t machine;
    uint32_t version;
    uint64_t entry;
    uint64_t programHeaders;
    uint64_t sectionHeaders;  // file offset of the section header table
    uint32_t flags;
    uint16_t headerSize;
    uint16_t programHeaderSize;
    uint16_t programHeaderCount;
    uint16_t sectionHeaderSize;
    uint16_t sectionHeaderCount;
    uint16_t sectionNames;
};
struct ElfSection {
    uint32_t name;
    uint32_t type;
    uint64_t flags;
    uint64_t address;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
    uint32_t info;
    uint64_t alignment;
    uint64_t entrySize;
};
#pragma pack(pop)
static_assert(sizeof(ElfHeader) == 64);
static_assert(offsetof(ElfHeader, sectionHeaders) == 0x28);
static_assert(offsetof(ElfHeader, sectionHeaderSize) == 0x3A);
static_assert(offsetof(ElfHeader, sectionHeaderCount) == 0x3C);
static_assert(sizeof(ElfSection) == 64);
static_assert(offsetof(ElfSection, flags) == 0x08);
static_assert(offsetof(ElfSection, offset) == 0x18);
static_assert(offsetof(ElfSection, size) == 0x20);

constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint8_t kElf64 = 2, kLittleEndian = 1;
constexpr uint32_t kProgBits = 1, kNoBits = 8;
constexpr uint64_t kWritable = 1, kAllocated = 2;
// Section tables larger than this are not a program's (a program has a few dozen sections).
constexpr uint16_t kMaxSections = 4096;

bool readExactly(int fd, uint64_t offset, void* to, size_t n) {
    auto* p = static_cast<uint8_t*>(to);
    while (n > 0) {
        ssize_t got = pread(fd, p, n, off_t(offset));
        if (got <= 0) return false;
        p += got;
        offset += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

std::array<uint8_t, 12> marker() {
    std::array<uint8_t, 12> m{};
    // Through a volatile read the compiler cannot fold the inverted bytes back into a
    // constant holding the marker itself.
    const volatile uint8_t* inverted = detail::kMarkerInverted;
    for (size_t i = 0; i < m.size(); ++i) m[i] = uint8_t(~inverted[i]);
    return m;
}

bool validBlock(const ProgramIdBlock& b) {
    if (b.name[0] == '\0') return false;
    bool ended = false;
    for (size_t i = 0; i < sizeof b.name; ++i) {
        const uint8_t c = uint8_t(b.name[i]);
        if (b.check[i] != uint8_t(~c)) return false;
        if (c == 0) ended = true;
        else if (ended || c < 0x21 || c > 0x7E || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

}  // namespace

FileFormat formatOf(std::span<const uint8_t> head) {
    if (head.size() >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M')))
        return FileFormat::DosExecutable;
    if (head.size() >= 6 && std::equal(kElfMagic, kElfMagic + 4, head.begin()) && head[4] == kElf64 &&
        head[5] == kLittleEndian)
        return FileFormat::HostProgram;
    return FileFormat::Unknown;
}

FileFormat fileFormat(int fd) {
    uint8_t head[8] = {};
    ssize_t n = pread(fd, head, sizeof head, 0);
    return n > 0 ? formatOf(std::span<const uint8_t>(head, size_t(n))) : FileFormat::Unknown;
}

std::string identifiedProgram(std::span<const uint8_t> data) {
    const std::array<uint8_t, 12> m = marker();
    auto it = data.begin();
    while ((it = std::search(it, data.end(), m.begin(), m.end())) != data.end()) {
        if (size_t(data.end() - it) < sizeof(ProgramIdBlock)) break;
        ProgramIdBlock b;
        std::memcpy(&b, &*it, sizeof b);
        if (validBlock(b)) return std::string(b.name, strnlen(b.name, sizeof b.name));
        ++it;
    }
    return {};
}

Error readProgramImage(int fd, ProgramImage& out) {
    struct stat st;
    if (fstat(fd, &st) != 0) return Error::ReadFault;
    const auto fileSize = uint64_t(st.st_size);
    ElfHeader h;
    if (fileSize < sizeof h) return Error::BadFormat;
    if (!readExactly(fd, 0, &h, sizeof h)) return Error::ReadFault;
    if (formatOf(std::span<const uint8_t>(h.ident, sizeof h.ident)) != FileFormat::HostProgram) return Error::BadFormat;
    // The section header table is the last part of the file: a copy cut short loses it.
    const uint64_t count = h.sectionHeaderCount;
    if (h.sectionHeaderSize != sizeof(ElfSection) || count == 0 || count > kMaxSections ||
        h.sectionHeaders > fileSize || count * sizeof(ElfSection) > fileSize - h.sectionHeaders)
        return Error::BadFormat;
    std::vector<ElfSection> sections(count);
    if (!readExactly(fd, h.sectionHeaders, sections.data(), count * sizeof(ElfSection))) return Error::ReadFault;
    ProgramImage image;
    uint64_t taken = 0;
    for (const ElfSection& s : sections) {
        if (s.type == kNoBits) continue;
        if (s.offset > fileSize || s.size > fileSize - s.offset) return Error::BadFormat;
        if (s.type != kProgBits || (s.flags & (kWritable | kAllocated)) != (kWritable | kAllocated) || s.size == 0)
            continue;
        // Sections of a real file do not overlap: a table naming the same bytes again and again
        // would make the loader read far more than the file holds.
        taken += s.size;
        if (taken > fileSize) return Error::BadFormat;
        std::vector<uint8_t> bytes(s.size);
        if (!readExactly(fd, s.offset, bytes.data(), bytes.size())) return Error::ReadFault;
        if (image.name.empty()) image.name = identifiedProgram(bytes);
        image.data.push_back(std::move(bytes));
    }
    if (image.name.empty()) return Error::BadFormat;
    out = std::move(image);
    return Error::None;
}

}  // namespace pc::dos
