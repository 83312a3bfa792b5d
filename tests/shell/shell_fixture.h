// MORVA's windows on a booted headless PC: a temporary host directory as drive D: (the
// current drive, holding EDIT.HLP), the program's data segment and image heap, scripted keys,
// and the screen read back from video memory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "helpc/help_compiler.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/dos/program.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "program_files.h"
#include "shell/popup.h"
#include "shell/shell.h"
#include "startup/morva.h"
#include "startup/morva_data.h"
#include "startup/windows.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"
#include "typing.h"

namespace shell::test {

constexpr uint16_t kDataSeg = 0x2000;
constexpr uint32_t kHeapBegin = 0x30000;
constexpr uint32_t kHeapEnd = 0x90000;

namespace keys {
using namespace ::test_keys;
}  // namespace keys

// The swap medium a resident test runs with: the PC's EMS and MORVA's options.
struct Medium {
    const char* name;
    unsigned emsKb;
    const char* tail;
};

// The program MORVA pops up over in resident tests: it reads keys through INT 16h until Esc.
struct WaitingProgram : pc::dos::Program {
    int main(pc::Machine& m, pc::dos::ProgramContext&) override {
        for (;;) {
            pc::Regs r = pc::ahRegs(0x00);
            m.interrupt(0x16, r);
            if (r.ax() == 0x011B) return 0;
        }
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/shell-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        pc::Settings s;
        s.drives[3].hostDir = root;
        s.emsKb = emsKb;
        s.mouse = withMouse;
        s.mouseStateSize = mouseStateSize;
        if (disketteB) s.drives[1] = pc::DriveMapping{root, 3};
        if (!disketteADir.empty()) s.drives[0] = pc::DriveMapping{root + "/" + disketteADir, 3};
        s.lpt[0] = root + "/printer.out";
        s.dosMajor = dosMajor;
        s.dosMinor = dosMajor < 3 ? 11 : 0;
        if (withHome) {
            s.home = root + "/home";
            std::filesystem::create_directory(s.home);
        }
        pc::boot(m, s);
        pc::Regs r;
        r.a = 0x0E00;
        r.d = 3;  // D: is the current drive
        m.interrupt(0x21, r);
        writeHelpFile();
    }
    void TearDown() override {
        if (data) startup::releaseWindows(m, *data);
        std::filesystem::remove_all(root);
    }

    // The program's instance: data segment, image heap and toolkit, then every window.
    void createWindows() {
        m.setDataSegment(pc::Segment(kDataSeg));
        data = new (m.mem().ptr(pc::Far(0, kDataSeg))) startup::MorvaData();
        heap = &pc::ImageHeap::create(m.mem(), kHeapBegin, kHeapEnd);
        toolkit::initToolkit(m, *heap);
        data->mouseInUse = withMouse && toolkit::initMouse(m);
        pc::dos::ProgramContext ctx;
        ASSERT_TRUE(startup::createWindows(m, *data, ctx));
        sh = data->shell;
        ASSERT_NE(sh, nullptr);
    }
    // Runs the editor's pop-up routine as each resident pop-up does, over the scripted keys.
    void popUp() { shell::popUpEditor(m, *sh); }
    // Runs the editor as the run-once road does.
    void runOnce() { startup::runEditorOnce(m, *data); }

    // MORVA known to the PC and its file D:\BIN\MORVA.EXE carrying `blocks` (out of the way of
    // the directory lists the tests read).
    void installMorva(const config::BlockImage& blocks = config::builtInBlocks()) {
        startup::registerMorva(m);
        std::filesystem::create_directories(root + "/bin");
        test_programs::writeFile(root + "/bin/MORVA.EXE", test_programs::programFile(test_programs::kMorvaId, blocks));
    }
    // D:\WAIT.EXE, the waiting program.
    void installWaitingProgram() {
        m.component<pc::dos::ProgramRegistry>().addBuiltIn("WAIT.EXE",
                                                           [] { return std::make_unique<WaitingProgram>(); });
    }
    void writeHelpFile() {
        std::ifstream in(std::string(MORVA_SOURCE_DIR) + "/help/edit.txt", std::ios::binary);
        std::stringstream src;
        src << in.rdbuf();
        std::string error;
        auto parsed = helpc::parse(src.str(), error);
        ASSERT_TRUE(parsed) << error;
        std::vector<uint8_t> bytes = helpc::compile(*parsed);
        std::ofstream(root + "/edit.hlp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(root + "/" + name, std::ios::binary) << text;
    }
    std::string readFile(const std::string& name) {
        std::ifstream in(root + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Fills text video memory (80 x 25 at B800h) as another program left it.
    void paintScreen() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                pc::Far at(uint16_t((r * 80 + c) * 2), 0xB800);
                m.mem().write8(at, uint8_t('A' + (r + c) % 26));
                m.mem().write8(at + 1, uint8_t(0x10 + (r * 3 + c) % 0x60));
            }
    }
    bool fileThere(const std::string& name) { return std::filesystem::exists(root + "/" + name); }

    // --- keys ---------------------------------------------------------------------------
    void type(std::string_view s) {
        for (char c : s) m.script().key(keys::typing(c));
    }
    void press(pc::KeyPress k, int times = 1) {
        for (int i = 0; i < times; ++i) m.script().key(k);
    }
    // Runs `check` when the script reaches this point (the program waits for the next key).
    void then(std::function<void()> check) {
        m.script().call([check](pc::Machine&) { check(); });
    }

    // --- the screen, read from video memory as the BIOS data describes it -------------
    int columns() { return pc::bda(m).columns; }
    int rows() { return pc::bda(m).rowsMinus1 + 1; }
    uint16_t cell(int row, int col) {
        pc::Far at(uint16_t(((row - 1) * columns() + (col - 1)) * 2), 0xB800);
        return uint16_t(m.mem().read8(at) | m.mem().read8(at + 1) << 8);
    }
    std::string text(int row, int from = 1, int to = 0) {
        if (to == 0) to = columns();
        std::string s;
        for (int c = from; c <= to; ++c) s += char(cell(row, c) & 0xFF);
        return s;
    }
    uint8_t attrAt(int row, int col) { return uint8_t(cell(row, col) >> 8); }
    std::string bottom() { return text(rows()); }
    // The screen as text, for failure messages.
    std::string dump() {
        std::string s;
        for (int r = 1; r <= rows(); ++r) s += text(r) + "\n";
        return s;
    }
    bool screenHas(std::string_view what) { return dump().find(what) != std::string::npos; }

    // A left click at a screen cell (1-based): press and release.
    void click(int row, int col) {
        m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), pc::button::Left});
        m.script().mouse(pc::MouseEvent{pc::Row(row - 1), pc::Col(col - 1), 0});
    }

    bool withMouse = false;  // set before SetUp runs (in the test's constructor)
    unsigned emsKb = 0;      // likewise
    unsigned mouseStateSize = 128;
    bool disketteB = false;    // B: a 1.44 MB diskette drive on the same host directory
    std::string disketteADir;  // A: a 1.44 MB diskette drive on this directory under the root
    uint8_t dosMajor = 5;      // the DOS version the PC reports (2: 2.11, 3: 3.0)
    bool withHome = false;     // the host's home directory is `home` under the root (D:\HOME)
    pc::Machine m;
    std::string root;
    startup::MorvaData* data = nullptr;
    pc::ImageHeap* heap = nullptr;
    Shell* sh = nullptr;
};

}  // namespace shell::test
