// A headless PC with a temporary host directory mapped as drive D:, for the DOS file
// function tests; calls go through INT 21h from the command interpreter's process.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/boot.h"
#include "pc/dos/kernel.h"
#include "pc/dos/process.h"
#include "pc/machine.h"

namespace pc::dos::test {

class DosFilesTest : public ::testing::Test {
protected:
    static constexpr uint16_t kBuf = 0x6000;  // the test's buffers, far above the arena's blocks

    void SetUp() override {
        char tmpl[] = "/tmp/dosfiles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        boot(m, settings());
        psp_ = currentPsp(m).value;
        ASSERT_NE(psp_, 0);
        Regs r = ahRegs(0x0E);
        r.d = 3;  // D:
        dos(r);
    }
    void TearDown() override {
        std::filesystem::remove_all(root_);
        std::filesystem::remove_all(root_ + "-outside");  // a test's directory beside the drive
    }

    // The drives the PC boots with: D: is the temporary directory.
    virtual Settings settings() {
        Settings s;
        s.drives[3].hostDir = root_;
        s.emsKb = 0;
        return s;
    }

    Regs dos(Regs r) {
        m.interrupt(0x21, r);
        return r;
    }
    Far dta() const { return currentDta(m); }

    // Calls a function that takes a path in DS:DX.
    Regs withPath(uint8_t ah, const std::string& path, uint8_t al = 0, uint16_t cx = 0) {
        m.mem().writeString(Far(0x100, kBuf), path);
        Regs r = ahRegs(ah, al);
        r.ds = kBuf;
        r.d = 0x100;
        r.c = cx;
        return dos(r);
    }

    // Error code of a failed call, 0 when it succeeded.
    static uint16_t err(const Regs& r) { return r.cf() ? r.ax() : 0; }

    uint16_t open(const std::string& path, uint8_t mode = 0) {
        Regs r = withPath(0x3D, path, mode);
        EXPECT_FALSE(r.cf()) << path << " error " << r.ax();
        return r.ax();
    }
    uint16_t create(const std::string& path, uint16_t attrs = 0) {
        Regs r = withPath(0x3C, path, 0, attrs);
        EXPECT_FALSE(r.cf()) << path << " error " << r.ax();
        return r.ax();
    }
    Regs write(uint16_t h, const std::string& data) {
        m.mem().writeString(Far(0x400, kBuf), data, false);
        Regs r = ahRegs(0x40);
        r.b = h;
        r.c = uint16_t(data.size());
        r.ds = kBuf;
        r.d = 0x400;
        return dos(r);
    }
    std::string read(uint16_t h, uint16_t n, uint16_t* error = nullptr) {
        Regs r = ahRegs(0x3F);
        r.b = h;
        r.c = n;
        r.ds = kBuf;
        r.d = 0x400;
        r = dos(r);
        if (error) *error = err(r);
        if (r.cf()) return "";
        std::string s(r.ax(), '\0');
        m.mem().copyOut(Far(0x400, kBuf).linear(), s.data(), s.size());
        return s;
    }
    uint16_t close(uint16_t h) {
        Regs r = ahRegs(0x3E);
        r.b = h;
        return err(dos(r));
    }

    std::string host(const std::string& rel) const { return root_ + "/" + rel; }
    void hostFile(const std::string& rel, const std::string& content = "x") {
        std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
        std::ofstream(host(rel), std::ios::binary) << content;
    }
    std::string hostContent(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool hostExists(const std::string& rel) const {
        struct stat st;
        return lstat(host(rel).c_str(), &st) == 0;
    }

    Machine m;
    std::string root_;
    uint16_t psp_ = 0;  // the command interpreter's PSP, the current process
};

}  // namespace pc::dos::test
