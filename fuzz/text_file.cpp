// Text files from arbitrary bytes, loaded into the editor through the PC's DOS and saved back:
// loading what was saved and saving it again gives the same bytes, whatever the input held
// (line ends of every kind, Ctrl+Z, long lines, tabs, binary bytes, UTF-8 or not). A file
// that needs no change to be kept (LF line ends, none missing, no CR, Ctrl+Z, tab or lone blank,
// no line cut) comes back with its own bytes, whether UTF-8, CP437 or neither.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ed_fixture.h"
#include "editor/text_encoding.h"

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

// Whether the editor keeps `bytes` as they are: LF ends every line, nothing it changes or
// cuts is there. A UTF-8 file's lines count characters, any other's bytes.
bool keptAsItIs(const std::string& bytes) {
    if (bytes.empty() || bytes.back() != '\n' || bytes.find_first_of(std::string("\r\t\x1A", 3)) != bytes.npos)
        return false;
    bool utf8 = editor::scanEncoding(bytes) == editor::Evidence::Utf8;
    size_t start = 0;
    if (utf8 && bytes.rfind("\xEF\xBB\xBF", 0) == 0) start = 3;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        std::string_view line(bytes.data() + start, end - start);
        size_t chars = 0;
        for (unsigned char c : line) chars += !utf8 || (c & 0xC0) != 0x80;
        if (chars > 255 || line == " ") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Drive& d = drive();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string first = d.roundTrip(input);
    if (keptAsItIs(input) && first != input) {
        std::fprintf(stderr, "a file kept as it is changed: %zu bytes became %zu\n", input.size(), first.size());
        std::abort();
    }
    const std::string second = d.roundTrip(first);
    if (second != first) {
        std::fprintf(stderr, "saving what was saved changed it: %zu bytes became %zu\n", first.size(), second.size());
        std::abort();
    }
    return 0;
}
