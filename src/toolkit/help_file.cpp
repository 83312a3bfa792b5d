// Help window: finding and opening the help file, and reading its tables and topic texts.
// Every read stays inside the file: a table or text that would run past its end is refused.
#include <algorithm>
#include <cstring>

#include "toolkit/help_index.h"
#include "toolkit/paged_help.h"
#include "toolkit/string_utils.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

namespace {
constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kInvalidDrive = 15;
constexpr uint32_t kEnvironmentLimit = 32768;
constexpr uint16_t kChunk = 0x8000;

// These errors only mean that this place has no such file, so the search goes on. openFile
// remembers any other error.
bool notThere(uint16_t e) { return e == kFileNotFound || e == kPathNotFound || e == kInvalidDrive; }

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The environment strings of the current program and, after them, its path (DOS 3+).
struct Environment {
    const pc::Memory& mem;
    uint32_t base;
    // Calls fn(string) for each variable; returns the offset just past the empty string.
    template <class Fn>
    uint32_t each(Fn fn) const {
        // Strings end in a zero byte and an empty string ends the list: for "A=1" and "B=2" the
        // offset goes 0, 4, 8 and the result is 9.
        uint32_t at = 0;
        while (at < kEnvironmentLimit) {
            const char* s = reinterpret_cast<const char*>(mem.ptr(base + at));
            size_t n = strnlen(s, kEnvironmentLimit - at);
            if (n == 0) return at + 1;
            fn(std::string_view(s, n));
            at += uint32_t(n) + 1;
        }
        // No empty string was met within the limit. programPath then fails its range check and
        // returns an empty path.
        return kEnvironmentLimit;
    }
    std::string_view programPath() const {
        uint32_t at = each([](std::string_view) {});
        // The word behind the variables counts the strings that follow. Zero means there is no
        // path; otherwise the path starts two bytes further on.
        if (at + 2 >= kEnvironmentLimit || word(mem.ptr(base + at)) == 0) return {};
        const char* s = reinterpret_cast<const char*>(mem.ptr(base + at + 2));
        return std::string_view(s, strnlen(s, kEnvironmentLimit - at - 2));
    }
};

CountedString<79> joined(std::string_view dir, std::string_view name) {
    CountedString<79> p(dir);
    // "C:\BIN" gets a backslash before the name, while "C:" does not, so the name stays relative
    // to that drive's current directory.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') p.push_back('\\');
    p.append(name);
    return p;
}
}  // namespace

bool HelpIndexList::itemText(pc::Machine&, int index, ItemText& text) {
    uint16_t topic = 0;
    CountedString<80> name;
    // List items count from 1 and index entries from 0. indexEntry clears the name first, so a
    // refused entry shows as two blanks.
    bool ok = help_->indexEntry(index - 1, topic, name);
    text = " ";
    text.append(name.view());
    text.append(" ");
    return !ok;
}

uint16_t PagedHelpWindow::tryOpen(pc::Machine& m, std::string_view path) {
    path_.set(path);
    // DOS has sharing modes only from version 3 on, so writers are kept out only there.
    uint8_t mode =
        dosapi::version(m).atLeast(3) ? uint8_t(dosapi::mode::Read | dosapi::mode::DenyWrite) : dosapi::mode::Read;
    dosapi::Result r = dosapi::open(m, dosapi::farOf(m, &path_), mode);
    if (!r.ok()) return r.error;
    // The handle and fileOpen_ change only on success, so a failed attempt leaves them as they
    // were.
    handle_ = uint16_t(r.value);
    fileOpen_ = true;
    return err::None;
}

uint16_t PagedHelpWindow::openFile(pc::Machine& m, std::string_view fileName) {
    uint16_t other = 0;  // the first failure that is not "not there"
    auto attempt = [&](std::string_view path) {
        if (path.empty()) return false;
        uint16_t e = tryOpen(m, path);
        // The first telling error wins: if one place gives 5 and the later ones give 2, the caller
        // gets 5.
        if (e && !notThere(e) && !other) other = e;
        return e == err::None;
    };
    // Places are tried in order: the name as given, the program's own directory, then each
    // directory of PATH.
    if (attempt(fileName)) return err::None;
    pc::Segment psp = dosapi::currentPsp(m);
    // Offset 2Ch of the program segment prefix holds the environment's segment. Shifted left by 4
    // it becomes a linear address, 1234h giving 12340h. Zero means no environment, and both
    // searches below are skipped.
    uint16_t envSeg = m.mem().read16(pc::Far(0x2C, psp.value));
    Environment env{m.mem(), uint32_t(envSeg) << 4};
    if (envSeg && dosapi::version(m).atLeast(3)) {
        std::string_view prog = env.programPath();
        if (!prog.empty() && attempt(joined(str::directoryPart(prog), fileName).view())) return err::None;
    }
    bool found = false;
    if (envSeg) {
        env.each([&](std::string_view var) {
            // each() cannot be stopped early, so found makes the remaining calls do nothing.
            // Without it a later match would open a second file over handle_.
            if (found || !var.starts_with("PATH=")) return;
            std::string_view list = var.substr(5);
            while (!found && !list.empty()) {
                size_t semi = list.find(';');
                // For "C:\DOS;;D:\T" the parts are "C:\DOS", an empty one that is skipped, and
                // "D:\T".
                std::string_view dir = list.substr(0, semi);
                list = semi == std::string_view::npos ? std::string_view() : list.substr(semi + 1);
                if (!dir.empty()) found = attempt(joined(dir, fileName).view());
            }
        });
    }
    if (found) return err::None;
    return other ? other : err::HelpNotFound;
}

uint16_t PagedHelpWindow::readHeader(pc::Machine& m) {
    // The size must be known before readBytes is used, as that checks every request against
    // fileSize_.
    dosapi::Result end = dosapi::seekEnd(m, handle_);
    if (!end.ok()) return end.error;
    fileSize_ = end.value;
    dosapi::Result s = dosapi::seek(m, handle_, 0);
    if (!s.ok()) return s.error;
    dosapi::Result r = dosapi::read(m, handle_, dosapi::farOf(m, &header_), sizeof header_);
    if (!r.ok()) return r.error;
    if (r.value < sizeof header_ || std::memcmp(header_.signature, help::kSignature, 4) != 0) return err::HelpSignature;
    return err::None;
}

uint32_t PagedHelpWindow::tableOffset() const {
    // The topic table follows the header, the name offsets, the name area and the index. With 10
    // topics, 100 name bytes and 5 index entries it starts at 34 + 20 + 100 + 10 = 164.
    return sizeof(help::HelpHeader) + 2u * header_.topicCount + header_.nameAreaSize + 2u * header_.indexCount;
}

uint16_t PagedHelpWindow::readBytes(pc::Machine& m, uint32_t offset, void* into, uint32_t count) {
    // Subtracting instead of adding offset and count keeps a huge count from wrapping round 32
    // bits and passing.
    if (offset > fileSize_ || count > fileSize_ - offset) return err::HelpBadData;
    auto* p = static_cast<uint8_t*>(into);
    while (count) {
        // A DOS read takes a 16-bit count, so 70000 bytes are read as 32768, 32768 and 4464.
        uint16_t n = uint16_t(std::min<uint32_t>(count, kChunk));
        dosapi::Result r = dosapi::seek(m, handle_, offset);
        if (r.ok()) r = dosapi::read(m, handle_, dosapi::farOf(m, p), n);
        // HelpReadBase is added to the DOS error so that the caller can tell a failed read from
        // bad data.
        if (!r.ok()) return uint16_t(err::HelpReadBase + r.error);
        if (r.value != n) return err::HelpBadData;
        offset += n, p += n, count -= n;
    }
    return err::None;
}

uint16_t PagedHelpWindow::loadTopic(pc::Machine& m, uint16_t topic) {
    // Cleared first, so that a failed load leaves an empty text instead of the previous topic's
    // length.
    textLen_ = 0;
    // Topics count from 1 and entries take 6 bytes, so topic 3 lies 12 bytes into the table.
    if (uint16_t e = readBytes(m, tableOffset() + 6u * (topic - 1u), &entry_, sizeof entry_)) return e;
    if (entry_.offset == help::kNoText) return err::NoSuchTopic;
    const uint16_t size = header_.bufferSize, length = entry_.packedLength;
    // The length must be checked against the buffer before the subtraction below, or packed would
    // point in front of text_.
    if (length > size || entry_.offset > fileSize_ || length > fileSize_ - entry_.offset) return err::HelpBadData;
    // The packed bytes go to the end of the buffer and expand towards them from its start. With a
    // buffer of 1000 and 400 packed bytes they sit at 600 to 999.
    uint8_t* packed = text_ + (size - length);
    if (uint16_t e = readBytes(m, entry_.offset, packed, length)) return e;
    auto n = help::expand(std::span<const uint8_t>(packed, length), header_.expansion, std::span<uint8_t>(text_, size));
    if (!n) return err::HelpBadData;
    textLen_ = uint16_t(*n);
    return err::None;
}

void PagedHelpWindow::loadName(pc::Machine& m, uint16_t topic) {
    // Every early return below leaves the name empty, so a missing or damaged name does not stop
    // the topic from being shown.
    name_.clear();
    if (readBytes(m, sizeof(help::HelpHeader) + 2u * (topic - 1u), nameBytes_, 2)) return;
    uint16_t offset = word(nameBytes_);
    if (offset == help::kNoName || offset >= header_.nameAreaSize) return;
    uint32_t at = sizeof(help::HelpHeader) + 2u * header_.topicCount + offset;
    if (readBytes(m, at, nameBytes_, 1)) return;
    // The low seven bits hold the complement of the length: FAh gives 5. The length is at most
    // 127, so nameBytes_ needs 128 bytes with the length byte.
    size_t len = size_t(~nameBytes_[0] & 0x7F);
    if (offset + 1u + len > header_.nameAreaSize || readBytes(m, at + 1, nameBytes_ + 1, uint32_t(len))) return;
    if (auto name = help::decodeName(std::span<const uint8_t>(nameBytes_, len + 1), 0)) name_.assign(*name);
}

uint16_t PagedHelpWindow::loadIndexTables(pc::Machine& m) {
    releaseIndexTables();
    // Name offsets, name area and index lie next to each other in the file and are read as one
    // block in that order.
    uint32_t size = 2u * header_.topicCount + header_.nameAreaSize + 2u * header_.indexCount;
    // At least one byte is requested, so empty tables still give a block and a null pointer means
    // only that memory is short.
    tables_ = static_cast<uint8_t*>(imageHeap(m).allocateTagged(std::max<uint32_t>(size, 1)));
    if (!tables_) return err::NoMemory;
    if (uint16_t e = readBytes(m, sizeof(help::HelpHeader), tables_, size)) {
        releaseIndexTables();
        return e;
    }
    return err::None;
}

void PagedHelpWindow::releaseIndexTables() {
    pc::ImageHeap::releaseTagged(tables_);
    // indexEntry takes a null pointer as "no tables" and refuses, so the pointer must not outlive
    // the block.
    tables_ = nullptr;
}

bool PagedHelpWindow::indexEntry(int k, uint16_t& topic, CountedString<80>& name) const {
    name.clear();
    topic = 0;
    if (!tables_ || k < 0 || k >= header_.indexCount) return false;
    const uint32_t T = header_.topicCount, N = header_.nameAreaSize;
    // With 10 topics, 100 name bytes and k = 2, the topic number is read at 20 + 100 + 4 = 124.
    topic = word(tables_ + 2 * T + N + 2u * uint32_t(k));
    if (topic < 1 || topic > T) return false;
    uint16_t offset = word(tables_ + 2u * (topic - 1u));
    // A topic without a readable name still counts as valid; its name just stays empty.
    if (offset != help::kNoName)
        if (auto n = help::decodeName(std::span<const uint8_t>(tables_ + 2 * T, N), offset)) name.assign(*n);
    return true;
}

}  // namespace toolkit
