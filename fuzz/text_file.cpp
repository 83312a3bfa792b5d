// Text files from arbitrary bytes, loaded into the editor through the PC's DOS and saved back:
// loading what was saved and saving it again gives the same bytes, whatever the input held
// (line ends of every kind, Ctrl+Z, long lines, tabs, binary bytes).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ed_fixture.h"

namespace {

using editor::test::Ed;

struct Drive {
    std::string root;
    pc::Settings settings;
    std::unique_ptr<Ed> ed;
    Drive() {
        char tmpl[] = "/tmp/fuzz-text-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root = tmpl;
        settings.drives[3].hostDir = root;
        settings.emsKb = 0;
        ed = std::make_unique<Ed>(78, 19, 0x40000, editor::opt::Initial, &settings);
        ed->ed->clearOption(editor::opt::MakeBackup);
    }
    ~Drive() {
        ed.reset();
        std::filesystem::remove_all(root);
    }
    void put(const std::string& bytes) { std::ofstream(root + "/in.txt", std::ios::binary | std::ios::trunc) << bytes; }
    std::string saved() {
        std::ifstream in(root + "/out.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Loads D:\IN.TXT, saves D:\OUT.TXT and gives the bytes written.
    std::string roundTrip(const std::string& bytes) {
        put(bytes);
        ed->script.errors.clear();
        if (!ed->ed->load(ed->m, "D:\\IN.TXT", true)) std::abort();
        if (!ed->ed->save(ed->m, "D:\\OUT.TXT")) std::abort();
        return saved();
    }
};

Drive& drive() {
    static Drive* d = new Drive();  // kept for the whole run; its directory goes at exit
    static const bool cleanup = (std::atexit([] { delete d; }), true);
    (void)cleanup;
    return *d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Drive& d = drive();
    const std::string first = d.roundTrip(std::string(reinterpret_cast<const char*>(data), size));
    const std::string second = d.roundTrip(first);
    if (second != first) {
        std::fprintf(stderr, "saving what was saved changed it: %zu bytes became %zu\n", first.size(), second.size());
        std::abort();
    }
    return 0;
}
