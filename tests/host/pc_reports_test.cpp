#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/boot.h"
#include "pc/drivers/ems.h"
#include "pc/host/pc_reports.h"

namespace pc::host {
namespace {

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vpc-report-XXXXXX";
        dir = mkdtemp(tmpl);
        std::ofstream(dir + "/a-very-long-name.markdown") << "twelve bytes";
        std::ofstream(dir + "/notes.txt") << "abc";
        std::filesystem::create_directory(dir + "/Sub");
        std::filesystem::permissions(dir + "/notes.txt", std::filesystem::perms::owner_read);
        std::string error;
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
    EXPECT_NE(text->find(" Directory of C:\\TMP\\VPC-RE~"), std::string::npos) << "the directory by its alias";
    EXPECT_NE(text->find("A-VERY~1.MAR            12"), std::string::npos) << "alias and size";
    EXPECT_NE(text->find("a-very-long-name.markdown\n"), std::string::npos) << "the host name behind it";
    EXPECT_NE(text->find("NOTES.TXT                3"), std::string::npos);
    EXPECT_NE(text->find("R--A\n"), std::string::npos) << "read-only, and no alias for notes.txt";
    EXPECT_NE(text->find("SUB                  <DIR>"), std::string::npos);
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
    Regs r = ahRegs(0x43);
    r.b = 5;
    m.interrupt(0x67, r);
    ASSERT_EQ(r.ah(), 0);
    std::string text = memoryReport(m);
    EXPECT_NE(text.find("256 pages of 16K, 5 in use, 251 free; 2 handles"), std::string::npos) << text;
    EXPECT_NE(text.find("COMMAND   program"), std::string::npos) << text;
}

}  // namespace
}  // namespace pc::host
