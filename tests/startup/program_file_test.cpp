// The loader's decision on a table of files: what a file holds decides which program runs
// and with which settings; its name never does. Built copies of the real executables and
// small program files made for the case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/blocks.h"
#include "installer/morinst.h"
#include "pc/boot.h"
#include "pc/dos/exec.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "program_files.h"
#include "startup/morva.h"

namespace {

namespace fs = std::filesystem;
using pc::dos::Error;

std::vector<uint8_t> readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const std::vector<uint8_t>& builtMorva() {
    static const std::vector<uint8_t> bytes = readHostFile(std::string(MORVA_BIN_DIR) + "/morva");
    return bytes;
}

// The configuration record of a MORVA file patched in place (as MORINST writes it).
std::vector<uint8_t> patched(std::vector<uint8_t> file, const config::ConfigRecord& c) {
    config::BlockLocation at = config::locate(file, config::BlockId::Config);
    EXPECT_EQ(at.count, 1u);
    std::memcpy(file.data() + at.dataOffset, &c, sizeof c);
    return file;
}

config::ConfigRecord altQ() {
    config::ConfigRecord c = config::builtInBlocks().config;
    c.HotKey = 0x0810;  // Alt+Q
    c.HotKeyPrompt = "Alt+Q";
    c.TabSize = 4;
    return c;
}

class ProgramFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/program-file-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        pc::Settings s;
        s.drives[3].hostDir = root;
        s.emsKb = 0;
        s.mouse = false;
        pc::boot(m, s);
        startup::registerMorva(m);
        installer::registerMorinst(m);
    }
    void TearDown() override { fs::remove_all(root); }

    pc::Machine m;
    std::string root;
};

enum class Runs { Morva, Morinst, Nothing };

TEST_F(ProgramFileTest, WhatAFileHoldsDecidesWhatRuns) {
    ASSERT_FALSE(builtMorva().empty()) << "the built morva is needed: " << MORVA_BIN_DIR;
    const std::vector<uint8_t> morva = builtMorva();
    const std::vector<uint8_t> morinst = readHostFile(std::string(MORVA_BIN_DIR) + "/morinst");
    const std::vector<uint8_t> vpc = readHostFile(std::string(MORVA_BIN_DIR) + "/vpc");
    const config::BlockImage& builtIn = config::builtInBlocks();
    std::vector<uint8_t> strayFirst;  // a MORVA whose data holds a lone ID string before its blocks
    {
        config::BlockImage other = builtIn;
        other.config = altQ();
        std::vector<uint8_t> data;
        const auto ident = config::block(config::BlockId::Config).ident;
        data.insert(data.end(), ident.begin(), ident.end());
        data.resize(data.size() + 300, 0x33);
        test_programs::append(data, test_programs::kMorvaId);
        test_programs::append(data, other);
        strayFirst = test_programs::elfWithData(data);
    }
    std::vector<uint8_t> idOnly;  // MORVA's identification and an ID string, no blocks after it
    {
        std::vector<uint8_t> data;
        test_programs::append(data, test_programs::kMorvaId);
        const auto ident = config::block(config::BlockId::Config).ident;
        data.insert(data.end(), ident.begin(), ident.end());
        data.resize(data.size() + 100, 0);
        idOnly = test_programs::elfWithData(data);
    }
    std::vector<uint8_t> blocksAsText;  // identification and blocks, but not an executable
    test_programs::append(blocksAsText, test_programs::kMorvaId);
    test_programs::append(blocksAsText, builtIn);
    std::vector<uint8_t> noName = test_programs::programFile(test_programs::kMorvaId);
    // A whole MORVA file whose section table names its data section ten times more.
    std::vector<uint8_t> overlapping = noName;
    {
        std::vector<uint8_t> dataSection(overlapping.end() - 64, overlapping.end());
        for (int i = 0; i < 10; ++i) overlapping.insert(overlapping.end(), dataSection.begin(), dataSection.end());
        overlapping[0x3C] = 12;
    }
    const std::string text = "MORVA 2.0 Config Data\r\nA text file renamed.\r\n";

    struct Case {
        const char* what;
        const char* name;
        std::vector<uint8_t> bytes;
        Runs runs;
        Error error;
        uint16_t hotKey = 0x080F;
    } cases[] = {
        {"MORVA as built", "MORVA.EXE", morva, Runs::Morva, Error::None},
        {"MORINST as built", "MORINST.EXE", morinst, Runs::Morinst, Error::None},
        {"a renamed copy of MORVA", "EDITOR.EXE", morva, Runs::Morva, Error::None},
        {"MORINST under MORVA's name", "MORVA.EXE", morinst, Runs::Morinst, Error::None},
        {"a copy patched in place", "MORVA.EXE", patched(morva, altQ()), Runs::Morva, Error::None, 0x0810},
        {"an empty file", "MORVA.EXE", {}, Runs::Nothing, Error::BadFormat},
        {"a text file named MORVA.EXE", "MORVA.EXE", std::vector<uint8_t>(text.begin(), text.end()), Runs::Nothing,
         Error::BadFormat},
        {"MORVA cut in half", "MORVA.EXE", std::vector<uint8_t>(morva.begin(), morva.begin() + long(morva.size() / 2)),
         Runs::Nothing, Error::BadFormat},
        {"MORVA short of its last byte", "MORVA.EXE", std::vector<uint8_t>(morva.begin(), morva.end() - 1),
         Runs::Nothing, Error::BadFormat},
        {"the PC itself (no program identification)", "VPC.EXE", vpc, Runs::Nothing, Error::BadFormat},
        {"a stray ID string before the blocks is passed over", "MORVA.EXE", strayFirst, Runs::Morva, Error::None,
         0x0810},
        {"an identification with an ID string but no blocks", "MORVA.EXE", idOnly, Runs::Nothing, Error::BadFormat},
        {"identification and blocks outside an executable", "MORVA.EXE", blocksAsText, Runs::Nothing, Error::BadFormat},
        {"a program file without an extension", "MORVA", noName, Runs::Morva, Error::None},
        {"a section table naming the same data again and again", "MORVA.EXE", overlapping, Runs::Nothing,
         Error::BadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string host = root + "/" + c.name;
        test_programs::writeFile(host, c.bytes);
        pc::dos::LoadedProgram p = pc::dos::loadProgram(m, std::string("D:\\") + c.name);
        EXPECT_EQ(p.error, c.error);
        auto* morvaProgram = dynamic_cast<startup::MorvaProgram*>(p.program.get());
        auto* morinstProgram = dynamic_cast<installer::MorinstProgram*>(p.program.get());
        EXPECT_EQ(morvaProgram != nullptr, c.runs == Runs::Morva);
        EXPECT_EQ(morinstProgram != nullptr, c.runs == Runs::Morinst);
        EXPECT_EQ(p.program == nullptr, c.runs == Runs::Nothing);
        if (morvaProgram) {
            EXPECT_EQ(morvaProgram->blocks().config.HotKey, c.hotKey) << "the settings of the file it was loaded from";
            EXPECT_EQ(p.fullPath, std::string("D:\\") + c.name);
        }
        fs::remove(host);
    }
}

TEST_F(ProgramFileTest, WhatIsNotThereOrCannotBeReadGivesDosErrors) {
    fs::create_directory(root + "/dir.exe");
    test_programs::writeFile(root + "/locked.exe", builtMorva());
    fs::permissions(root + "/locked.exe", fs::perms::none);
    const bool root_user = geteuid() == 0;
    struct Case {
        const char* path;
        Error error;
    } cases[] = {
        {"D:\\NOSUCH.EXE", Error::FileNotFound},
        {"D:\\NODIR\\MORVA.EXE", Error::PathNotFound},
        {"D:\\DIR.EXE", Error::AccessDenied},
        {"D:\\LOCKED.EXE", root_user ? Error::None : Error::AccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        pc::dos::LoadedProgram p = pc::dos::loadProgram(m, c.path);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.program == nullptr, c.error != Error::None);
    }
}

}  // namespace
