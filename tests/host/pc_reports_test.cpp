/*
 * Boots a PC in each test and checks the text that directoryReport and memoryReport give for it.
 * The fixture fills a temporary host directory before the boot, so the directory tests know which
 * names, attributes and sizes to expect. The memory tests first change what is allocated, through
 * an interrupt or by running small programs built from lambdas, then look for the matching lines.
 * Reports are searched for fragments, not compared whole.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "pc/boot.h"
#include "pc/dos/arena.h"
#include "pc/dos/exec.h"
#include "pc/dos/process.h"
#include "pc/dos/program.h"
#include "pc/drivers/ems.h"
#include "pc/host/pc_reports.h"

namespace pc::host {
namespace {

// Adapts a lambda to dos::Program, so a test can run its own code as a DOS program and pass
// results out through captured variables.
class Runs : public dos::Program {
public:
    explicit Runs(std::function<int(Machine&, dos::ProgramContext&)> body) : body_(std::move(body)) {}
    int main(Machine& m, dos::ProgramContext& ctx) override { return body_(m, ctx); }

private:
    std::function<int(Machine&, dos::ProgramContext&)> body_;
};

// The report line of the memory block whose header is at `header`.
std::string blockLine(const std::string& report, unsigned header) {
    // The spaces and the "h" around the four hex digits keep the search from matching the same
    // digits elsewhere. A block that isn't listed gives an empty string, so the caller's check
    // fails and nothing throws.
    char seg[16];
    std::snprintf(seg, sizeof seg, "  %04Xh  ", header);
    auto at = report.find(seg);
    if (at == std::string::npos) return "";
    return report.substr(at, report.find('\n', at) - at);
}

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/vpc-report-XXXXXX";
        dir = mkdtemp(tmpl);
        std::ofstream(dir + "/a-very-long-name.markdown") << "twelve bytes";
        std::ofstream(dir + "/notes.txt") << "abc";
        std::filesystem::create_directory(dir + "/Sub");
        std::filesystem::permissions(dir + "/notes.txt", std::filesystem::perms::owner_read);
        std::string error;
        // The lookup finds no variable, so the settings don't depend on the environment the tests
        // run in.
        auto s = Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; });
        ASSERT_TRUE(s) << error;
        boot(m, *s);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    Machine m;
    std::string dir;
};

TEST_F(ReportsTest, DirectoryShowsNamesAliasesAttributesAndSizes) {
    std::string error;
    auto text = directoryReport(m, dir, error);
    ASSERT_TRUE(text) << error;
    SCOPED_TRACE(*text);
    // The check stops at the tilde, as the digit after it may depend on what else is in /tmp.
    EXPECT_NE(text->find(" Directory of C:\\TMP\\VPC-RE~"), std::string::npos) << "the directory by its alias";
    EXPECT_NE(text->find("A-VERY~1.MAR            12"), std::string::npos) << "alias and size";
    EXPECT_NE(text->find("a-very-long-name.markdown\n"), std::string::npos) << "the host name behind it";
    EXPECT_NE(text->find("NOTES.TXT                3"), std::string::npos);
    EXPECT_NE(text->find("R--A\n"), std::string::npos) << "read-only, and no alias for notes.txt";
    EXPECT_NE(text->find("SUB                  <DIR>"), std::string::npos);
    // 12 + 3 bytes; the subdirectory is not counted as a file.
    EXPECT_NE(text->find("2 file(s)             15 bytes"), std::string::npos);

    auto pattern = directoryReport(m, dir + "/*.MAR", error);
    ASSERT_TRUE(pattern) << error;
    EXPECT_EQ(pattern->find("NOTES.TXT"), std::string::npos) << *pattern;
}

TEST_F(ReportsTest, DirectoryThatDosCannotListIsAnError) {
    std::string error;
    EXPECT_FALSE(directoryReport(m, dir + "/missing/*.*", error));
    EXPECT_NE(error.find("path not found"), std::string::npos) << error;
    EXPECT_FALSE(directoryReport(m, "Q:\\", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ReportsTest, MemoryReportCountsEmsPagesInUse) {
    // EMS function 43h allocates BX pages under a new handle: 5 of 256 leaves 251.
    Regs r = ahRegs(0x43);
    r.b = 5;
    m.interrupt(0x67, r);
    ASSERT_EQ(r.ah(), 0);
    std::string text = memoryReport(m);
    EXPECT_NE(text.find("256 pages of 16K, 5 in use, 251 free; 2 handles"), std::string::npos) << text;
    EXPECT_NE(text.find("COMMAND   program"), std::string::npos) << text;
}

TEST_F(ReportsTest, ResidentProgramListedWithTheParagraphsItKeptAndTheNextOneAboveIt) {
    Segment keeper, second;
    std::string whileSecondRuns;
    auto& programs = m.component<dos::ProgramRegistry>();
    programs.addBuiltIn("KEEPER.EXE", [&] {
        return std::make_unique<Runs>([&](Machine& mm, dos::ProgramContext& ctx) {
            keeper = ctx.psp;
            Regs r = ahRegs(0x31);
            // DX counts 16-byte paragraphs: 80h * 16 = 2,048.
            r.d = 0x80;  // 2,048 bytes, PSP included
            mm.interrupt(0x21, r);
            return 1;
        });
    });
    programs.addBuiltIn("SECOND.EXE", [&] {
        return std::make_unique<Runs>([&](Machine& mm, dos::ProgramContext& ctx) {
            second = ctx.psp;
            // Taken while the program still runs, since its memory is freed once it ends.
            whileSecondRuns = memoryReport(mm);
            return 0;
        });
    });
    const std::string before = memoryReport(m);
    ASSERT_TRUE(dos::exec(m, "C:\\KEEPER.EXE", "").ok());
    ASSERT_TRUE(dos::exec(m, "C:\\SECOND.EXE", "").ok());

    SCOPED_TRACE(whileSecondRuns);
    // A block's header lies one paragraph below the PSP, hence the - 1.
    const std::string line = blockLine(whileSecondRuns, keeper.value - 1u);
    EXPECT_NE(line.find("     2,048  KEEPER    program"), std::string::npos) << line;
    EXPECT_GT(second.value, keeper.value + 0x80) << "the second program lies above the resident one";
    EXPECT_NE(blockLine(whileSecondRuns, second.value - 1u).find("SECOND    program"), std::string::npos);

    const std::string after = memoryReport(m);
    EXPECT_NE(blockLine(after, keeper.value - 1u).find("     2,048  KEEPER    program"), std::string::npos) << after;
    EXPECT_EQ(after.find("SECOND"), std::string::npos) << "the second program's memory is free again";
    // The largest program shrank by what the resident program kept: its block, its
    // environment and their two headers (DOS joins the freed blocks when it next allocates).
    auto largest = [](const std::string& report) {
        // Keeps digits only, up to the bracket, so "2,048" reads as 2048. Without the label no
        // digits are gathered and stoul throws, failing the test.
        auto at = report.find("Largest program:");
        std::string digits;
        for (size_t i = at; i < report.size() && report[i] != '('; ++i)
            if (std::isdigit(uint8_t(report[i]))) digits += report[i];
        return std::stoul(digits);
    };
    // Sizes are in paragraphs. An environment of 10h, for example, would make the difference (128
    // + 1 + 16 + 1) * 16 = 2,336 bytes.
    const uint32_t env = dos::arenaHeader(m, Segment(dos::pspAt(m, keeper).environment)).size;
    EXPECT_EQ(largest(before) - largest(after), (0x80u + 1u + env + 1u) * 16u) << before << after;
}

}  // namespace
}  // namespace pc::host
