// MORINST on a booted headless PC: a temporary host directory as drive D: (the current
// drive) holding a MORVA.EXE made of the six blocks between filler bytes, scripted keys, the
// screen read back from video memory.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config/blocks.h"
#include "installer/morinst.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/dos/exec.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "program_files.h"
#include "typing.h"

namespace installer::test {

namespace keys {
using namespace ::test_keys;
constexpr pc::KeyPress ScrollLock{0x46, false, 0};
inline pc::KeyPress ctrl(uint8_t make) { return {make, false, pc::mods::Ctrl}; }
constexpr uint8_t kQ = 0x10, kY = 0x15, kR = 0x13, kK = 0x25, kB = 0x30, kC = 0x2E, kX = 0x2D, kN = 0x31;
}  // namespace keys

// A MORVA.EXE image: filler, then each block (identification string and data) at the
// offset given for it, in the order of config::kInstallOrder.
inline std::vector<uint8_t> exeImage(size_t size, const std::vector<size_t>& identOffsets) {
    std::vector<uint8_t> image(size, 0xAA);
    for (size_t i = 0; i < identOffsets.size() && i < 6; ++i) {
        const config::BlockInfo& b = config::block(config::kInstallOrder[i]);
        size_t at = identOffsets[i];
        std::memcpy(image.data() + at, b.ident.data(), b.ident.size());
        std::memcpy(image.data() + at + b.ident.size(), b.data.data(), b.data.size());
    }
    return image;
}
// The six blocks one after another from offset 100 in a file of 6000 bytes.
inline std::vector<uint8_t> standardImage() {
    std::vector<size_t> at;
    size_t pos = 100;
    for (config::BlockId id : config::kInstallOrder) {
        at.push_back(pos);
        pos += config::block(id).ident.size() + config::block(id).data.size() + 7;
    }
    return exeImage(pos + 200, at);
}

class InstallerTest : public ::testing::Test {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/installer-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        pc::Settings s;
        s.drives[3].hostDir = root;
        s.emsKb = 0;
        s.mouse = false;
        pc::boot(m, s);
        pc::Regs r;
        r.a = 0x0E00;
        r.d = 3;  // D: is the current drive
        m.interrupt(0x21, r);
        registerMorinst(m);
        test_programs::writeFile(root + "/MORINST.EXE", test_programs::programFile(test_programs::kMorinstId));
    }
    void TearDown() override {
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(root);
    }

    std::string exePath() const { return root + "/MORVA.EXE"; }
    void writeExe(const std::vector<uint8_t>& bytes) {
        std::ofstream(exePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        chmod(exePath().c_str(), 0755);
    }
    std::vector<uint8_t> readExe() const {
        std::ifstream in(exePath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Sets the file's modification time and returns it.
    time_t setExeTime(int year, int month, int day, int hour, int minute, int second) {
        struct tm t {};
        t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
        t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second, t.tm_isdst = -1;
        time_t when = mktime(&t);
        struct timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, exePath().c_str(), times, 0);
        return when;
    }
    time_t exeTime() const {
        struct stat st {};
        stat(exePath().c_str(), &st);
        return st.st_mtime;
    }

    int run(std::string_view path = "D:\\MORINST.EXE") {
        pc::dos::ExecResult r = pc::dos::exec(m, path, "");
        EXPECT_TRUE(r.ok()) << "DOS error " << int(r.error);
        return r.exitCode;
    }

    // --- keys ---------------------------------------------------------------------------
    void press(pc::KeyPress k, int times = 1) {
        for (int i = 0; i < times; ++i) m.script().key(k);
    }
    void type(std::string_view s) {
        for (char c : s) m.script().key(::test_keys::typing(c));
    }
    void then(std::function<void()> check) {
        m.script().call([check](pc::Machine&) { check(); });
    }
    // From the main menu: the item at this row (1 Calculator .. 9 Quit), chosen with Enter.
    void openItem(int row) {
        static const int kIndex[] = {0, 0, 1, 2, 3, -1, 4, 5, -1, 6};
        press(keys::Home);
        press(keys::Down, kIndex[row]);
        press(keys::Enter);
    }
    void quit() { openItem(9); }

    // --- the screen ---------------------------------------------------------------------
    int columns() { return pc::bda(m).columns; }
    int rows() { return pc::bda(m).rowsMinus1 + 1; }
    uint16_t cell(int row, int col) {
        pc::Far at(uint16_t(((row - 1) * columns() + (col - 1)) * 2), 0xB800);
        return uint16_t(m.mem().read8(at) | m.mem().read8(at + 1) << 8);
    }
    std::string text(int row) {
        std::string s;
        for (int c = 1; c <= columns(); ++c) s += char(cell(row, c) & 0xFF);
        return s;
    }
    std::string bottom() { return text(rows()); }
    std::string dump() {
        std::string s;
        for (int r = 1; r <= rows(); ++r) s += text(r) + "\n";
        return s;
    }
    bool screenHas(std::string_view what) { return dump().find(what) != std::string::npos; }

    pc::Machine m;
    std::string root;
};

// The data bytes of block `id` in a file image (first occurrence of its identification).
inline std::vector<uint8_t> blockIn(const std::vector<uint8_t>& file, config::BlockId id) {
    config::BlockLocation at = config::locate(file, id);
    const config::BlockInfo& b = config::block(id);
    if (at.count == 0 || at.dataOffset + b.data.size() > file.size()) return {};
    return std::vector<uint8_t>(file.begin() + long(at.dataOffset), file.begin() + long(at.dataOffset + b.data.size()));
}

}  // namespace installer::test
