// An editor over real host files: a temporary host directory as drive D: (no EMS, LPT2 a file
// in it), and helpers that put and read files there by their host names.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ed_fixture.h"
#include "pc/settings.h"

namespace editor::test {

class HostFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/edfiles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        settings.drives[3].hostDir = root;
        settings.emsKb = 0;
        settings.lpt[1] = root + "/printer.out";
    }
    void TearDown() override {
        e.reset();
        // A test may have left the directory without write permission.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(root);
    }
    Ed& ed(uint32_t heapBytes = 0x40000, uint32_t options = opt::Initial | opt::WordWrap) {
        e = std::make_unique<Ed>(78, 19, heapBytes, options, &settings);
        return *e;
    }

    std::string host(const std::string& rel) const { return root + "/" + rel; }
    void put(const std::string& rel, const std::string& content) {
        std::ofstream(host(rel), std::ios::binary) << content;
    }
    std::string get(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string root;
    pc::Settings settings;
    std::unique_ptr<Ed> e;
};

}  // namespace editor::test
