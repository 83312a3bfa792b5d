// A headless machine whose C: drive is a fresh temporary host directory (removed at the
// end), for components that read files and directories through DOS.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit_fixture.h"

namespace toolkit::test {

class DosTest : public ToolkitTest {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/toolkit-dos-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        settings.drives[2].hostDir = root;
        prepare();
        bootWith(settings);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Adjust `settings` and the tree before the machine boots.
    virtual void prepare() {}

    void makeDir(const std::string& rel) { std::filesystem::create_directories(root + "/" + rel); }
    void writeFile(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::ofstream f(root + "/" + rel, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void writeFile(const std::string& rel, const std::string& text) {
        writeFile(rel, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Gives the current program an environment of its own (strings, then the program path)
    // at a free spot of conventional memory.
    void setEnvironment(const std::vector<std::string>& vars, const std::string& programPath) {
        constexpr uint16_t kEnvSeg = 0x9000;
        uint32_t at = uint32_t(kEnvSeg) << 4;
        for (const std::string& v : vars) {
            m.mem().writeString(pc::Far(uint16_t(at - (uint32_t(kEnvSeg) << 4)), kEnvSeg), v);
            at += uint32_t(v.size()) + 1;
        }
        m.mem().write8(pc::Far(uint16_t(at - (uint32_t(kEnvSeg) << 4)), kEnvSeg), 0);
        ++at;
        pc::Far countAt(uint16_t(at - (uint32_t(kEnvSeg) << 4)), kEnvSeg);
        m.mem().write16(countAt, 1);
        m.mem().writeString(countAt + 2, programPath);
        pc::Regs r = pc::ahRegs(0x62);
        m.interrupt(0x21, r);
        m.mem().write16(pc::Far(0x2C, r.bx()), kEnvSeg);
    }

    pc::Settings settings{};
    std::string root;
};

}  // namespace toolkit::test
