// The VPC_ settings: the defaults the README gives, and every value the PC cannot use named
// with its variable.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "pc/settings.h"

namespace pc {
namespace {

using Env = std::map<std::string, std::string>;

// Reads settings from the map instead of the process environment, so variables set on the test
// machine don't matter.
std::optional<Settings> read(const Env& env, std::string& error) {
    return Settings::fromEnvironment(error, [&](const char* name) -> const char* {
        auto it = env.find(name);
        // Null means unset, while a variable set to nothing gives "", which is how the cases below
        // can have an empty VPC_EMS refused. The pointer goes into the map's own string, so it
        // holds only while env lives.
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(SettingsTest, DefaultsAsTheReadmeGivesThem) {
    std::string error;
    auto s = read({{"SHELL", "/bin/bash"}}, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->shell, "/bin/bash");
    EXPECT_EQ(s->emsKb, 4096u);
    EXPECT_TRUE(s->mouse);
    EXPECT_EQ(s->mouseStateSize, 128u);
    EXPECT_FALSE(s->lpt[0].empty()) << "LPT1 prints somewhere by default";
    EXPECT_TRUE(s->lpt[1].empty());
    EXPECT_TRUE(s->lpt[2].empty());
    for (int d = 0; d < 26; ++d) {
        SCOPED_TRACE(char('A' + d));
        // Index 2 is drive C, the only one of the 26 letters with a directory by default.
        EXPECT_EQ(s->drives[size_t(d)].hostDir, d == 2 ? "/" : "");
    }
    EXPECT_EQ(s->dosMajor, 5);
    EXPECT_EQ(s->dosMinor, 0);
    EXPECT_EQ(s->rows, 25);
    EXPECT_EQ(s->adapter, VideoAdapter::Vga);
    EXPECT_FALSE(s->netwareLogin);
    EXPECT_TRUE(s->session.empty());

    s = read({}, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->shell, "/bin/sh") << "no VPC_SHELL and no SHELL";
    // Both are set here, so this checks the order: VPC_SHELL wins over SHELL.
    s = read({{"SHELL", "/bin/bash"}, {"VPC_SHELL", "/bin/dash"}}, error);
    EXPECT_EQ(s->shell, "/bin/dash");
}

TEST(SettingsTest, UsableValuesAreTaken) {
    std::string error;
    auto s = read({{"VPC_EMS", "0"},
                   {"VPC_MOUSE", "off"},
                   {"VPC_MOUSE_STATE", "4096"},
                   {"VPC_LPT2", "|cat > /dev/null"},
                   {"VPC_LPT3", "/tmp/lpt3.prn"},
                   {"VPC_A", "/tmp/floppy,3"},
                   {"VPC_C", "/home"},
                   {"VPC_NETWARE", "on"},
                   {"VPC_DOS", "3.30"},
                   {"VPC_ROWS", "43"},
                   {"VPC_VIDEO", "ega"}},
                  error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->emsKb, 0u);
    EXPECT_FALSE(s->mouse);
    EXPECT_EQ(s->mouseStateSize, 4096u);
    EXPECT_EQ(s->lpt[1], "|cat > /dev/null");
    EXPECT_EQ(s->lpt[2], "/tmp/lpt3.prn");
    EXPECT_EQ(s->drives[0].hostDir, "/tmp/floppy");
    // The value is split at the comma: "/tmp/floppy,3" gives the directory and class 3. VPC_C has
    // no such suffix and gets -1.
    EXPECT_EQ(s->drives[0].diskClass, 3);
    EXPECT_EQ(s->drives[2].hostDir, "/home");
    EXPECT_EQ(s->drives[2].diskClass, -1);
    EXPECT_TRUE(s->netwareLogin);
    // 43 rows are accepted together with ega; the next test has 50 rows refused with it.
    EXPECT_EQ(s->rows, 43);
}

TEST(SettingsTest, AValueThePcCannotUseIsNamedWithItsVariable) {
    const struct {
        const char* var;
        const char* value;
    } cases[] = {
        {"VPC_EMS", "lots"},
        {"VPC_EMS", "100"},
        {"VPC_EMS", "32784"},
        {"VPC_EMS", "-16"},
        {"VPC_EMS", ""},
        {"VPC_MOUSE", "yes"},
        {"VPC_MOUSE", "ON"},
        {"VPC_MOUSE_STATE", "4097"},
        {"VPC_MOUSE_STATE", "12k"},
        {"VPC_LPT1", ""},
        {"VPC_LPT2", "|"},
        {"VPC_A", "floppy"},
        {"VPC_A", "/tmp/f,5"},
        {"VPC_B", "/tmp/f,x"},
        {"VPC_D", ""},
        {"VPC_Z", ",1"},
        {"VPC_DOS", "1.0"},
        {"VPC_DOS", "five"},
        {"VPC_DOS", "5.100"},
        {"VPC_ROWS", "30"},
        {"VPC_ROWS", "25x"},
        {"VPC_VIDEO", "hercules"},
        {"VPC_NETWARE", "1"},
    };
    // Each case sets one variable and nothing else. An empty environment is accepted, as the
    // defaults test shows, so the refusal comes from that value.
    for (const auto& c : cases) {
        std::string named = std::string(c.var) + "=" + c.value;
        SCOPED_TRACE(named);
        std::string error;
        EXPECT_FALSE(read({{c.var, c.value}}, error));
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with, say, "VPC_EMS=100:".
        EXPECT_EQ(error.rfind(named + ":", 0), 0u) << error;
        // The 2 covers the colon and one more character. For "VPC_EMS=100", 11 characters, the
        // message needs at least 14.
        EXPECT_GT(error.size(), named.size() + 2) << "and says what it expected";
    }
    std::string error;
    // Here the combination is refused, so the message must name both variables, in whatever order.
    EXPECT_FALSE(read({{"VPC_ROWS", "50"}, {"VPC_VIDEO", "ega"}}, error));
    EXPECT_NE(error.find("VPC_ROWS=50"), std::string::npos) << error;
    EXPECT_NE(error.find("VPC_VIDEO"), std::string::npos) << error;
}

// The variable names in the first column of the README's settings table; "`VPC_A` ...
// `VPC_Z`" stands for the letters between.
std::set<std::string> readmeVariables() {
    // If the file can't be opened the loop never runs and the set stays empty; the test below then
    // reports every variable as missing from the README.
    std::ifstream in(std::string(MORVA_SOURCE_DIR) + "/README.md");
    std::set<std::string> names;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        // The section's heading starts with "## " too, so it must be tested first, or the else
        // branch would see it as the next section. The match is exact: a reworded heading leaves
        // the set empty.
        if (line == "## Settings of the virtual PC") inTable = true;
        else if (inTable && line.rfind("## ", 0) == 0) break;
        if (!inTable || line.rfind("| `", 0) != 0) continue;
        // The search starts at 1 to step over the opening bar, so only the first cell is kept and
        // variables mentioned in other columns don't count.
        std::string first = line.substr(1, line.find('|', 1) - 1);
        std::smatch range;
        if (std::regex_search(first, range, std::regex("`VPC_([A-Z])` \\.\\.\\. `VPC_([A-Z])`"))) {
            // A row from A to Z adds 26 names, both ends included. The continue then skips the
            // single-name search for that row.
            for (char c = range[1].str()[0]; c <= range[2].str()[0]; ++c) names.insert(std::string("VPC_") + c);
            continue;
        }
        // The iterator keeps a pointer to the regex, so it has to be a named object that outlives
        // the loop. A cell may hold several names, and each is added.
        const std::regex name("`(VPC_[A-Z0-9_]+)`");
        for (std::sregex_iterator it(first.begin(), first.end(), name), end; it != end; ++it) names.insert((*it)[1]);
    }
    return names;
}

TEST(SettingsTest, ReadmeListsExactlyTheVariablesRead) {
    std::vector<std::string> read = settingVariables();
    std::set<std::string> table(read.begin(), read.end());
    // The set merges duplicates, so a name listed twice makes it smaller than the vector.
    EXPECT_EQ(table.size(), read.size()) << "a variable is read twice";
    std::set<std::string> readme = readmeVariables();
    // The sets are compared in both directions name by name, so a failure lists each stray
    // variable and the side it is missing from.
    for (const std::string& n : table) EXPECT_TRUE(readme.count(n)) << n << " is read but not in the README";
    for (const std::string& n : readme) EXPECT_TRUE(table.count(n)) << n << " is in the README but not read";
}

}  // namespace
}  // namespace pc
