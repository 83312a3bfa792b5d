// The help text against the program: every key that the editor's topics name is bound, in
// the editor's key table with the keys the shell adds, to a command that does something.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/blocks.h"
#include "config/key_table.h"
#include "config/startup_keys.h"

namespace shell::test {
namespace {

std::string helpSource() {
    std::FILE* f = std::fopen(MORVA_SOURCE_DIR "/help/edit.txt", "rb");
    std::string text;
    if (!f) return text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

// The key names of "{2:...}" marks in each topic.
std::map<int, std::vector<std::string>> keyMarksByTopic(const std::string& src) {
    std::map<int, std::vector<std::string>> out;
    int topic = 0;
    std::istringstream lines(src);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("@topic ", 0) == 0) {
            topic = std::stoi(line.substr(7));
            continue;
        }
        for (size_t at = line.find("{2:"); at != std::string::npos; at = line.find("{2:", at)) {
            size_t end = line.find('}', at);
            out[topic].push_back(line.substr(at + 3, end - at - 3));
            at = end;
        }
    }
    return out;
}

// The bytes one named key puts in a key table.
std::optional<std::vector<uint8_t>> keyBytes(const std::string& name) {
    static const std::map<std::string, uint8_t> extended = {
        {"Left", 0x4B},      {"Right", 0x4D},      {"Up", 0x48},       {"Down", 0x50},      {"Home", 0x47},
        {"End", 0x4F},       {"PgUp", 0x49},       {"PgDn", 0x51},     {"Ins", 0x52},       {"Del", 0x53},
        {"Ctrl+Left", 0x73}, {"Ctrl+Right", 0x74}, {"Ctrl+End", 0x75}, {"Ctrl+PgDn", 0x76}, {"Ctrl+Home", 0x77},
        {"Ctrl+PgUp", 0x84}, {"Ctrl+F2", 0x5F},    {"Alt+F2", 0x69},   {"Alt+F3", 0x6A},    {"Shift+F10", 0x5D},
        {"Alt+F", 0x21},     {"Alt+B", 0x30},      {"Alt+S", 0x1F},    {"Alt+M", 0x32},     {"Alt+U", 0x16},
        {"Alt+T", 0x14},     {"Alt+R", 0x13},      {"Alt+C", 0x2E},    {"Alt+H", 0x23},     {"Alt+X", 0x2D},
    };
    static const std::map<std::string, uint8_t> characters = {{"BkSp", 0x08}, {"Tab", 0x09}, {"Enter", 0x0D}};
    if (auto e = extended.find(name); e != extended.end()) return std::vector<uint8_t>{0x00, e->second};
    if (auto c = characters.find(name); c != characters.end()) return std::vector<uint8_t>{c->second};
    if (name.size() == 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9')
        return std::vector<uint8_t>{0x00, uint8_t(0x3B + name[1] - '1')};
    if (name == "F10") return std::vector<uint8_t>{0x00, 0x44};
    if (name.size() == 6 && name.rfind("Ctrl+", 0) == 0 && std::isupper(uint8_t(name[5])))
        return std::vector<uint8_t>{uint8_t(name[5] - 0x40)};
    if (name.size() == 1 && std::isdigit(uint8_t(name[0]))) return std::vector<uint8_t>{uint8_t(name[0])};
    return std::nullopt;
}

// Commands the editor's loop reads and passes over: a key bound to one of them does nothing.
bool doesNothing(uint8_t c) {
    return c == 0 || c == 7 || c == 27 || c == 31 || c == 33 || (c >= 38 && c <= 59) || c == 83 || c == 97 ||
           c == 106 || c == 107 || c == 111 || c == 115 || (c >= 119 && c <= 199);
}

TEST(HelpText, EveryEditorKeyItNamesDoesSomething) {
    const config::BlockInfo& b = config::block(config::BlockId::EditorKeys);
    std::vector<uint8_t> bytes(b.data.begin(), b.data.end());
    config::KeyTable table(bytes, b.area);
    ASSERT_EQ(config::addStartupKeys(table, config::startup_keys::kEditor), 0);

    std::map<int, std::vector<std::string>> marks = keyMarksByTopic(helpSource());
    ASSERT_FALSE(marks.empty());
    int checked = 0;
    // The editor's topics; help, the lists and the utilities have keys of their own.
    for (int topic : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}) {
        for (const std::string& mark : marks[topic]) {
            if (mark == "Esc") continue;  // cancels questions and menus, not an editor command
            std::vector<uint8_t> keys;
            std::istringstream names(mark);
            for (std::string name; names >> name;) {
                std::optional<std::vector<uint8_t>> k = keyBytes(name);
                ASSERT_TRUE(k) << "topic " << topic << ": unknown key name " << name;
                keys.insert(keys.end(), k->begin(), k->end());
            }
            config::KeyTableView::Lookup r = table.lookup(keys);
            EXPECT_FALSE(r.pending) << "topic " << topic << ": " << mark << " is only the start of a command";
            EXPECT_NE(r.command, config::kNoCommand) << "topic " << topic << ": " << mark << " is not bound";
            EXPECT_FALSE(doesNothing(r.command))
                << "topic " << topic << ": " << mark << " runs command " << int(r.command) << ", which does nothing";
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace shell::test
