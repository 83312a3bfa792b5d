// The blocks as a linked executable carries them: each identification string exactly once,
// the defaults right after it, and a patched copy of the file behaving differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/blocks.h"

namespace config {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes readFile(const fs::path& p) {
    // A file that cannot be opened gives an empty vector rather than an error, which is why the
    // first test asserts that the probe is not empty.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    // The stream is flushed and closed when the function returns, so the copy is complete before
    // it is run.
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

size_t occurrences(const Bytes& hay, std::string_view needle) {
    size_t n = 0;
    // Moving on by one byte after a hit means that overlapping matches count too.
    for (auto it = hay.begin(); (it = std::search(it, hay.end(), needle.begin(), needle.end())) != hay.end(); ++it) ++n;
    return n;
}

std::string run(const fs::path& exe) {
    std::string out;
    FILE* p = popen(("'" + exe.string() + "'").c_str(), "r");
    if (!p) return "cannot run";
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // A non-zero status is added to the output, so a crash spoils the comparison even when the
    // text is right. It is the raw wait status: on Linux, exit code 1 reads 256.
    const int status = pclose(p);
    if (status != 0) out += " [exit status " + std::to_string(status) + "]";
    return out;
}

// Written out here rather than taken from the block table, so a changed identification string
// fails the test.
const struct {
    BlockId id;
    const char* ident;
} kIdents[] = {{BlockId::Config, "MORVA 2.0 Config Data"}, {BlockId::Colors, "MorUI Config Data"},
               {BlockId::CalendarKeys, "mvcal keys"},      {BlockId::CalculatorKeys, "mvcalc keys"},
               {BlockId::EditorKeys, "mvbiged key array"}, {BlockId::QuickRefKeys, "mvqkref keys"},
               {BlockId::PickKeys, "mvpick keys"},         {BlockId::MenuKeys, "mvmenu key array"},
               {BlockId::HelpKeys, "mvhelp key array"},    {BlockId::EntryKeys, "mvedit keys 1.0"}};

// Every identification string once, with its length byte, and the shipped bytes after it.
void expectBlocksOnce(const Bytes& file) {
    for (const auto& id : kIdents) {
        SCOPED_TRACE(id.ident);
        const BlockInfo& b = block(id.id);
        // A failed ASSERT leaves this function at once and the remaining blocks go unchecked,
        // while a failed EXPECT lets the loop go on.
        ASSERT_EQ(b.identText(), id.ident);
        // The stored string starts with its length, 10 for "mvcal keys".
        ASSERT_EQ(b.ident[0], std::string_view(id.ident).size());
        EXPECT_EQ(occurrences(file, id.ident), 1u) << "the characters alone";
        const BlockLocation loc = locate(file, id.id);
        ASSERT_EQ(loc.count, 1u);
        // Keeps the comparison below from reading past the end of the file.
        ASSERT_LE(loc.dataOffset + b.data.size(), file.size());
        EXPECT_TRUE(std::equal(b.data.begin(), b.data.end(), file.begin() + loc.dataOffset))
            << "the shipped defaults follow the identification string";
    }
}

TEST(BlocksInBinaryTest, IdentificationStringsOccurOnceBeforeTheirBlocks) {
    const Bytes probe = readFile(CONFIG_PROBE);
    ASSERT_FALSE(probe.empty()) << CONFIG_PROBE;
    expectBlocksOnce(probe);
    // The six installable blocks in the order MORINST finds them lie in one data area.
    EXPECT_EQ(std::count_if(std::begin(kInstallOrder), std::end(kInstallOrder),
                            [](BlockId id) { return block(id).installable; }),
              6);
}

TEST(BlocksInBinaryTest, PatchedCopyBehavesDifferently) {
    const fs::path original = CONFIG_PROBE;
    EXPECT_EQ(run(original), "TabSize=8 EditorText=1E F1=31 Prompt=Alt+Tab\n");

    Bytes file = readFile(original);
    const size_t config = locate(file, BlockId::Config).dataOffset;
    const size_t colors = locate(file, BlockId::Colors).dataOffset;
    const size_t editor = locate(file, BlockId::EditorKeys).dataOffset;
    // Each offset must hold the default that the first run printed (8, 1E and 31), so the patch
    // cannot land on other bytes unnoticed.
    ASSERT_EQ(file[config + 0x70], 8);
    ASSERT_EQ(file[colors + 0], 0x1E);
    ASSERT_EQ(file[editor + 3], 31) << "the first entry binds F1: 03 00 3B 1F";
    file[config + 0x70] = 3;
    file[colors + 0] = 0x2A;
    file[editor + 3] = 99;
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the \x07 escape.
    const char prompt[] =
        "\x07"
        "Ctrl+F9";
    // Copies the length byte and seven characters but not the terminating NUL. Alt+Tab has seven
    // characters as well, so no byte beyond the old text is touched.
    std::copy(prompt, prompt + 8, file.begin() + long(config + 0x02));

    // The process id keeps test runs that overlap in time from sharing a directory.
    const fs::path dir = fs::temp_directory_path() / ("config_probe_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path patched = dir / "config_probe";
    writeFile(patched, file);
    // A newly written file has no execute permission, and without it the copy could not be
    // started.
    fs::permissions(patched, fs::perms::owner_all);
    EXPECT_EQ(run(patched), "TabSize=3 EditorText=2A F1=99 Prompt=Ctrl+F9\n");
    fs::remove_all(dir);
}

TEST(BlocksInBinaryTest, MorvaExecutableCarriesEachBlockOnce) {
    const fs::path morva = fs::path(MORVA_BIN_DIR) / "morva";
    // Skipping rather than failing lets the other tests be run before the main program exists.
    if (!fs::exists(morva)) GTEST_SKIP() << "morva is not built yet";
    expectBlocksOnce(readFile(morva));
}

}  // namespace
}  // namespace config
