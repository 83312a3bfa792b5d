#include <gtest/gtest.h>

#include "startup/command_line.h"

namespace startup {
namespace {

using Road = CommandLine::Road;

TEST(CommandLineTest, OptionsAndRoads) {
    struct Case {
        std::vector<std::string> args;
        Road road;
        bool useEms;
        bool normalAttribute;
        std::string swapPath;
        std::string invalid;
        std::string file = "";
    } cases[] = {
        {{}, Road::Resident, true, false, "C:\\", ""},
        {{"-n"}, Road::RunOnce, true, false, "C:\\", ""},
        {{"/nx"}, Road::RunOnce, true, false, "C:\\", ""},
        {{"/", "word", "n"}, Road::Resident, true, false, "C:\\", "", "word"},
        {{"/N", "notes.txt"}, Road::RunOnce, true, false, "C:\\", "", "notes.txt"},
        {{"notes.txt", "/n"}, Road::RunOnce, true, false, "C:\\", "", "notes.txt"},
        {{"/N", "/home/me/a.txt"}, Road::RunOnce, true, false, "C:\\", "", "/home/me/a.txt"},
        {{"--help"}, Road::Usage, true, false, "C:\\", ""},
        {{"/N", "-h"}, Road::Usage, true, false, "C:\\", ""},
        {{"--x"}, Road::Invalid, true, false, "C:\\", "--x"},
        {{"/N", "/X"}, Road::Invalid, true, false, "C:\\", "/X"},
        {{"/E", "/U"}, Road::Unload, false, false, "C:\\", ""},
        {{"/U", "/E"}, Road::Unload, true, false, "C:\\", ""},
        {{"/Pd:\\temp"}, Road::Resident, true, false, "D:\\TEMP\\", ""},
        {{"/P"}, Road::Resident, true, false, "\\", ""},
        {{"/p" + std::string(70, 'x')}, Road::Resident, true, false, std::string(64, 'X'), ""},
        {{"/a", "/?", "/Q"}, Road::Usage, true, true, "C:\\", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        CommandLine cl = parseCommandLine(c.args, true, "C:\\");
        EXPECT_EQ(cl.road, c.road);
        EXPECT_EQ(cl.useEms, c.useEms);
        EXPECT_EQ(cl.normalAttribute, c.normalAttribute);
        EXPECT_EQ(cl.swapPath, c.swapPath);
        EXPECT_EQ(cl.invalidArgument, c.invalid);
        EXPECT_EQ(cl.fileName, c.file);
    }
}

TEST(CommandLineTest, UsageTextLines) {
    EXPECT_EQ(usageText().substr(0, 28), "\r\nUsage: MORVA [Options]\r\n\r\n");
    EXPECT_NE(usageText().find("  /Ppathname  specify Pathname (no spaces) to use for swapping\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace startup
